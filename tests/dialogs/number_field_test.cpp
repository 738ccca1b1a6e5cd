// Numbers typed into fields: finite numbers in range are read, anything else is refused with a
// warning that names the field and leaves the value as it was.
#include "dialogs/number_field.h"

#include "scripted_host.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cfloat>

TEST(NumberField, TableOfTexts)
{
    struct Row {
        const char* text;
        double low;
        double high;
        bool read;
        float value;         // when read
        const char* refusal; // the message text after the field name, when refused
    };
    const Row rows[] = {
        {"1.5", -FLT_MAX, FLT_MAX, true, 1.5f, ""},
        {" 2 ", -FLT_MAX, FLT_MAX, true, 2.0f, ""},
        {"-1e-3", -FLT_MAX, FLT_MAX, true, -0.001f, ""},
        {"3.4e38", -FLT_MAX, FLT_MAX, true, 3.4e38f, ""},
        {"abc", -FLT_MAX, FLT_MAX, false, 0, "\"abc\" is not a finite number"},
        {"", -FLT_MAX, FLT_MAX, false, 0, "\"\" is not a finite number"},
        {"1,5", -FLT_MAX, FLT_MAX, false, 0, "\"1,5\" is not a finite number"},
        {"nan", -FLT_MAX, FLT_MAX, false, 0, "\"nan\" is not a finite number"},
        {"inf", -FLT_MAX, FLT_MAX, false, 0, "\"inf\" is not a finite number"},
        {"-inf", -FLT_MAX, FLT_MAX, false, 0, "\"-inf\" is not a finite number"},
        {"1e39", -FLT_MAX, FLT_MAX, false, 0, "\"1e39\" is not a finite number"},
        {"-1e39", -FLT_MAX, FLT_MAX, false, 0, "\"-1e39\" is not a finite number"},
        {"0", 0.0, FLT_MAX, true, 0.0f, ""},
        {"-1", 0.0, FLT_MAX, false, 0, "\"-1\" is not a finite number of at least 0"},
        {"5", 1.0, 4.0, false, 0, "\"5\" is not a finite number from 1 to 4"},
        {"4", 1.0, 4.0, true, 4.0f, ""},
        {"7", -FLT_MAX, 6.5, false, 0, "\"7\" is not a finite number of at most 6.5"},
    };
    zlScriptedHost host;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        host.messages.clear();
        float value = 42.0f;
        EXPECT_EQ(zlReadNumber(row.text, "Width, mm", value, row.low, row.high), row.read);
        if (row.read) {
            EXPECT_EQ(value, row.value);
            EXPECT_TRUE(host.messages.isEmpty());
        } else {
            EXPECT_EQ(value, 42.0f);
            ASSERT_EQ(host.messages.size(), 1);
            EXPECT_EQ(host.messages.at(0).title, QString("Invalid number"));
            EXPECT_EQ(host.messages.at(0).text,
                      QString("\"Width, mm\": ") + row.refusal + "; nothing was changed.");
        }
        // The quiet form answers the same and says nothing.
        float quiet = 42.0f;
        host.messages.clear();
        EXPECT_EQ(zlParseNumber(row.text, quiet, row.low, row.high), row.read);
        EXPECT_TRUE(host.messages.isEmpty());
    }
}

// Tree cells read the user's locale first: a German "1,5" is 1.5 there, and "1.5" still reads.
TEST(NumberField, UserLocaleFirst)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    float value = 0.0f;
    EXPECT_TRUE(zlParseNumber("1,5", value, -FLT_MAX, FLT_MAX, zlNUMBER_USER_FIRST));
    EXPECT_EQ(value, 1.5f);
    EXPECT_TRUE(zlParseNumber("2.5", value, -FLT_MAX, FLT_MAX, zlNUMBER_USER_FIRST));
    EXPECT_EQ(value, 2.5f);
    EXPECT_FALSE(zlParseNumber("1,5", value)); // dialog fields read the C locale
    QLocale::setDefault(before);
}
