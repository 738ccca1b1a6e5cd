// Number scanning in text: integers, key-value pairs, number forms, the numbers refused.
#include "foundation/text_fields.h"
#include "foundation/text_scan.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cstring>
#include <string>

// Offsets in the sample: the digits 42 stand at 3 and 4, the comma at 5, the 7 at 6, then the
// terminating zero.
TEST(TextScan, IntegersAndPositions)
{
    const QByteArray bytes("  =42,7");
    const char* text = bytes.constData();
    // The fields and the scan pointer come from the same bytes, because a refusal finds its line
    // number from a place in that text.
    zlTextFields fields(QStringLiteral("f"), bytes);
    int value = -1;
    const char* pos = zlTextScan::nextInt(text, fields, "a", value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(pos, text + 5); // at the comma
    // The scan resumes on the comma itself and passes over it as a leading separator, so the
    // caller never has to step past it.
    pos = zlTextScan::nextInt(pos, fields, "b", value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(*pos, '\0');
    EXPECT_EQ(pos, text + std::strlen(text));
}

// The equals sign ends the key and is left unread; the next call skips it before the value, as it
// skips the CR LF before the next key.
TEST(TextScan, KeyThenValue)
{
    const QByteArray bytes("numFixtures=12\r\ntype=FASTENER");
    const char* text = bytes.constData();
    zlTextFields fields(QStringLiteral("f"), bytes);
    char key[64];
    int n = 0;
    const char* pos = zlTextScan::nextToken(text, key, sizeof key);
    EXPECT_STREQ(key, "numFixtures");
    pos = zlTextScan::nextInt(pos, fields, "numFixtures", n);
    EXPECT_EQ(n, 12);
    pos = zlTextScan::nextToken(pos, key, sizeof key);
    EXPECT_STREQ(key, "type");
}

// Each token whole, as an integer and as a float: the value, or the words of its refusal.
TEST(TextScan, NumberCases)
{
    struct Case {
        const char* text;
        int asInt;
        // Doubles as the switch for the checks below: null expects the end of the token and no
        // words, anything else a null position and a refusal.
        const char* intWords; // null: taken
        float asFloat;
        const char* floatWords;
    };
    const char* const notWhole = "is not a whole number";
    const char* const beyondInt = "is beyond the range of a 32-bit integer";
    const char* const beyondFloat = "is beyond the range of a float";
    const char* const notFinite = "is not a finite number";
    const Case cases[] = {
        {"3.5", 0, notWhole, 3.5f, nullptr},
        {"1e3", 0, notWhole, 1000.0f, nullptr},
        {"-17", -17, nullptr, -17.0f, nullptr},
        {"+1.5", 0, notWhole, 1.5f, nullptr},
        {"abc", 0, notWhole, 0.0f, "is not a number"},
        {"1e39", 0, notWhole, 0.0f, beyondFloat},
        {"1e999", 0, notWhole, 0.0f, beyondFloat},
        {"-1e999", 0, notWhole, 0.0f, beyondFloat},
        {"nan", 0, notWhole, 0.0f, notFinite},
        {"inf", 0, notWhole, 0.0f, notFinite},
        {"-inf", 0, notWhole, 0.0f, notFinite},
        {"1e-50", 0, notWhole, 0.0f, nullptr}, // too small for a float: 0
        // Read whole, not from its first 15 digits.
        {"12345678901234567890", 0, beyondInt, 1.2345678901234567e19f, nullptr},
        {"2147483647", 2147483647, nullptr, 2147483647.0f, nullptr},
        {"-2147483648", INT_MIN, nullptr, -2147483648.0f, nullptr},
        {"2147483648", 0, beyondInt, 2147483648.0f, nullptr},
        {"", 0, "is missing", 0.0f, "is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray bytes(c.text);
        const char* end = bytes.constData() + bytes.size();
        // Builds the full refusal. The empty token has nothing to quote, so it gets its own
        // sentence and the words passed in are not used.
        auto words = [&](const char* said) {
            return std::strlen(c.text) == 0 ? QStringLiteral("line 1 of \"f\", field v: it is missing")
                                            : QStringLiteral("line 1 of \"f\", field v: \"%1\" %2")
                                                  .arg(c.text, QString::fromLatin1(said));
        };
        // Each scan gets its own fields, since the first refusal is kept: "3.5" refused as an
        // integer would otherwise leave its words in the float check.
        zlTextFields forInt(QStringLiteral("f"), bytes);
        // Starts at -1, which no case expects, so a refused scan is seen to set the value to 0 and
        // not merely leave it alone.
        int i = -1;
        const char* pos = zlTextScan::nextInt(bytes.constData(), forInt, "v", i);
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(pos, c.intWords ? nullptr : end);
        EXPECT_EQ(forInt.why(), c.intWords ? words(c.intWords) : QString());
        zlTextFields forFloat(QStringLiteral("f"), bytes);
        float f = -1.0f;
        pos = zlTextScan::nextFloat(bytes.constData(), forFloat, "v", f);
        EXPECT_FLOAT_EQ(f, c.asFloat);
        EXPECT_EQ(pos, c.floatWords ? nullptr : end);
        EXPECT_EQ(forFloat.why(), c.floatWords ? words(c.floatWords) : QString());
    }
}

// "1,5" is two numbers, 1 and 5, and not one and a half.
TEST(TextScan, FloatStopsAtComma)
{
    const QByteArray bytes("1,5");
    zlTextFields fields(QStringLiteral("f"), bytes);
    float f = 0;
    const char* pos = zlTextScan::nextFloat(bytes.constData(), fields, "v", f);
    EXPECT_FLOAT_EQ(f, 1.0f);
    char rest[8];
    zlTextScan::nextToken(pos, rest, sizeof rest);
    EXPECT_STREQ(rest, "5");
}

TEST(TextScan, Vectors)
{
    const QByteArray bytes("normal=0, -0.5, 1e1\r\n");
    const char* text = bytes.constData();
    zlTextFields fields(QStringLiteral("f"), bytes);
    char key[16];
    zlV3d v;
    const char* pos = zlTextScan::nextToken(text, key, sizeof key);
    // Three floats are read in turn, the comma and the space between them skipped as one run of
    // separators. The last, 1e1, fills offsets 16 to 18, so the scan stops on the CR at 19.
    pos = zlTextScan::nextV3d(pos, fields, "normal", v);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, -0.5f);
    EXPECT_FLOAT_EQ(v.z, 10.0f);
    EXPECT_EQ(pos, text + 19);
}

TEST(TextScan, SeparatorsOnlyAndOrdinaryCharacters)
{
    const char* text = " \t\r\n,= ";
    // Filled beforehand, so that the empty token below must have been written by the call.
    char token[8] = "x";
    const char* pos = zlTextScan::nextToken(text, token, sizeof token);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(*pos, '\0');
    // A number that is not there is refused.
    const QByteArray bytes(text);
    zlTextFields fields(QStringLiteral("f"), bytes);
    int value = 5;
    EXPECT_EQ(zlTextScan::nextInt(bytes.constData(), fields, "n", value), nullptr);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(fields.why(), QStringLiteral("line 2 of \"f\", field n: it is missing"));

    // Semicolons and quotes do not end a token; the space does.
    const char* quoted = "a;\"b\" c";
    pos = zlTextScan::nextToken(quoted, token, sizeof token);
    EXPECT_STREQ(token, "a;\"b\"");
}

// Five bytes hold four characters and the terminating zero. The position still moves past all ten
// letters to the space, so a following call would start at "next" and not at the cut-off "efghij".
TEST(TextScan, LongTokenIsCutButConsumed)
{
    const char* text = "abcdefghij next";
    char token[5];
    const char* pos = zlTextScan::nextToken(text, token, sizeof token);
    EXPECT_STREQ(token, "abcd");
    EXPECT_EQ(pos, text + 10);
}

// Under a German locale (the toolkit's default and, where the system has it, the C library's
// numeric category) numbers still read in the C locale: the point is the decimal point and the
// comma stays a separator.
TEST(TextScan, NumbersIgnoreTheUserLocale)
{
    // Holds the default locale in force now, so it has to be made before setDefault.
    const QLocale previous;
    // Copied into a string, because a later setlocale call may overwrite the text its result
    // points to.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // An unknown name returns null and changes nothing, so the first one the system has wins; with
    // none, only the toolkit's default is German.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
    struct Case {
        const char* text;
        float value;
    };
    // Read the German way, "1.000" would be one thousand.
    const Case cases[] = {{"0.125", 0.125f}, {"1.000", 1.0f}, {"-2.5e-3", -0.0025f}};
    for (const Case& c : cases) {
        const QByteArray bytes(c.text);
        zlTextFields fields(QStringLiteral("f"), bytes);
        float f = -1.0f;
        EXPECT_NE(zlTextScan::nextFloat(bytes.constData(), fields, "v", f), nullptr) << c.text;
        EXPECT_FLOAT_EQ(f, c.value) << c.text;
    }
    // A thousands separator of the user's locale makes no number of a file.
    const QByteArray thousands("1.234.567");
    zlTextFields refused(QStringLiteral("f"), thousands);
    float f = -1.0f;
    // The point is no separator, so the whole of "1.234.567" is one token and no number, instead
    // of 1.234 with a rest.
    EXPECT_EQ(zlTextScan::nextFloat(thousands.constData(), refused, "v", f), nullptr);
    // The comma separates two numbers.
    const QByteArray comma("0,5");
    zlTextFields fields(QStringLiteral("f"), comma);
    const char* pos = zlTextScan::nextFloat(comma.constData(), fields, "v", f);
    EXPECT_FLOAT_EQ(f, 0.0f);
    EXPECT_NE(zlTextScan::nextFloat(pos, fields, "v", f), nullptr);
    EXPECT_FLOAT_EQ(f, 5.0f);
    // Both settings hold for the whole process and would reach later tests. The checks above are
    // EXPECT, not ASSERT, so a failed one still gets here.
    QLocale::setDefault(previous);
    std::setlocale(LC_NUMERIC, numeric.c_str());
}
