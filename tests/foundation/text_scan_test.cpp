// Number scanning in text: integers, key-value pairs, number forms.
#include "foundation/text_scan.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cstring>
#include <string>

TEST(TextScan, IntegersAndPositions)
{
    const char* text = "  =42,7";
    int value = -1;
    const char* pos = zlTextScan::nextInt(text, value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(pos, text + 5); // at the comma
    pos = zlTextScan::nextInt(pos, value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(*pos, '\0');
    EXPECT_EQ(pos, text + std::strlen(text));
}

TEST(TextScan, KeyThenValue)
{
    const char* text = "numFixtures=12\r\ntype=FASTENER";
    char key[64];
    int n = 0;
    const char* pos = zlTextScan::nextToken(text, key, sizeof key);
    EXPECT_STREQ(key, "numFixtures");
    pos = zlTextScan::nextInt(pos, n);
    EXPECT_EQ(n, 12);
    pos = zlTextScan::nextToken(pos, key, sizeof key);
    EXPECT_STREQ(key, "type");
}

TEST(TextScan, NumberCases)
{
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    };
    const Case cases[] = {
        {"3.5", 0, 3.5f},
        {"1e3", 0, 1000.0f},
        {"-17", -17, -17.0f},
        {"abc", 0, 0.0f},
        {"1e39", 0, 0.0f},                 // outside the float range
        {"12345678901234567890", 0, 0.0f}, // 15 digits kept: out of int range; as float 1.23456789012345e14
        {"2147483647", 2147483647, 2147483647.0f},
        {"2147483648", 0, 2147483648.0f},
        {"", 0, 0.0f},
    };
    for (const Case& c : cases) {
        int i = -1;
        float f = -1.0f;
        const char* end = c.text + std::strlen(c.text);
        EXPECT_EQ(zlTextScan::nextInt(c.text, i), end) << c.text;
        EXPECT_EQ(i, c.asInt) << c.text;
        zlTextScan::nextFloat(c.text, f);
        if (std::strcmp(c.text, "12345678901234567890") == 0)
            EXPECT_FLOAT_EQ(f, 123456789012345.0f);
        else
            EXPECT_FLOAT_EQ(f, c.asFloat) << c.text;
    }
}

TEST(TextScan, FloatStopsAtComma)
{
    const char* text = "1,5";
    float f = 0;
    const char* pos = zlTextScan::nextFloat(text, f);
    EXPECT_FLOAT_EQ(f, 1.0f);
    char rest[8];
    zlTextScan::nextToken(pos, rest, sizeof rest);
    EXPECT_STREQ(rest, "5");
}

TEST(TextScan, Vectors)
{
    const char* text = "normal=0, -0.5, 1e1\r\n";
    char key[16];
    zlV3d v;
    const char* pos = zlTextScan::nextToken(text, key, sizeof key);
    pos = zlTextScan::nextV3d(pos, v);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, -0.5f);
    EXPECT_FLOAT_EQ(v.z, 10.0f);
    EXPECT_EQ(pos, text + 19);
}

TEST(TextScan, SeparatorsOnlyAndOrdinaryCharacters)
{
    const char* text = " \t\r\n,= ";
    char token[8] = "x";
    const char* pos = zlTextScan::nextToken(text, token, sizeof token);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(*pos, '\0');
    int value = 5;
    EXPECT_EQ(*zlTextScan::nextInt(text, value), '\0');
    EXPECT_EQ(value, 0);

    const char* quoted = "a;\"b\" c";
    pos = zlTextScan::nextToken(quoted, token, sizeof token);
    EXPECT_STREQ(token, "a;\"b\"");
}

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
    const QLocale previous;
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name))
            break;
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {{"0.125", 0.125f}, {"1.000", 1.0f}, {"-2.5e-3", -0.0025f}, {"1.234.567", 0.0f}};
    for (const Case& c : cases) {
        float f = -1.0f;
        zlTextScan::nextFloat(c.text, f);
        EXPECT_FLOAT_EQ(f, c.value) << c.text;
    }
    float f = -1.0f;
    const char* pos = zlTextScan::nextFloat("0,5", f);
    EXPECT_FLOAT_EQ(f, 0.0f);
    zlTextScan::nextFloat(pos, f);
    EXPECT_FLOAT_EQ(f, 5.0f);
    QLocale::setDefault(previous);
    std::setlocale(LC_NUMERIC, numeric.c_str());
}
