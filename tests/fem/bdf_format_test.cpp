// Formatting of bulk-data fields: reals in eight columns, non-finite values, continuations.
#include "fem/bdf_format.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Hands writeReal8 an empty buffer, so the result is exactly what one call appends. Trailing
// blanks stay in it, and the comparisons below check the column width along with the digits.
QString real8(float x)
{
    QByteArray b;
    zlBdfFormat::writeReal8(b, x);
    return QString::fromLatin1(b);
}

} // namespace

TEST(BdfFormat, Real8FixedAndExponentForms)
{
    struct Case {
        float x;
        const char* text;
    };
    // The fixed form has four decimals, so 4.9e-5 rounds to 0.0000 and 5.1e-5 to 0.0001; small
    // reals do not change to the exponent form. Large ones change when the point would fall
    // outside the eight columns: -999999. still fits, while -1234567. would need nine and becomes
    // -1.234+6.
    const Case cases[] = {
        {3.0f, "3.0000  "},        {0.5f, "0.5000  "},        {-0.5f, "-0.5000 "},
        {123.456f, "123.4560"},    {1234567.0f, "1234567."}, // point at position 7: fixed form kept, cut to 8
        {9999999.0f, "9999999."},  {-999999.0f, "-999999."},  {-12345.678f, "-12345.6"}, // cut, not rounded
        {12345678.0f, "1.2346+7"},                            // exponent form, e and exponent zero dropped
        {-1234567.0f, "-1.234+6"},                            // two mantissa digits give way
        {-9999999.0f, "-1.000+7"}, {99999999.0f, "1.0000+8"}, // the float is 1e8
        {1.5e10f, "1.500+10"},                                // two-digit exponent keeps both digits
        {-1.5e10f, "-1.50+10"},    {1.0e20f, "1.000+20"},     {1.0e-6f, "0.0000  "},
        {4.9e-5f, "0.0000  "},     {5.1e-5f, "0.0001  "},     {0.0f, "0.0000  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(real8(c.x), QString(c.text)) << c.x;
}

TEST(BdfFormat, Real8OfNonFiniteIsNoNumber)
{
    EXPECT_EQ(real8(std::numeric_limits<float>::quiet_NaN()), QString("NaN     "));
    EXPECT_EQ(real8(std::numeric_limits<float>::infinity()), QString("Inf     "));
    EXPECT_EQ(real8(-std::numeric_limits<float>::infinity()), QString("-Inf    "));
}

TEST(BdfFormat, OtherFields)
{
    const auto text = [](void (*write)(QByteArray&, float), float x) {
        QByteArray b;
        write(b, x);
        return QString::fromLatin1(b);
    };
    EXPECT_EQ(text(zlBdfFormat::writeReal16, 1.5f), QString("1.500000e+00    "));
    EXPECT_EQ(text(zlBdfFormat::writeReal16, -2.5e-7f), QString("-2.500000e-07   "));
    EXPECT_EQ(text(zlBdfFormat::writeReal16, 2.1e11f), QString("2.100000e+11    "));
    // realNoE drops only the letter: 2.100000e+11 becomes 2.100000+11, and an exponent below ten
    // keeps its zero, as in 2.500000-01. Nothing is padded here.
    EXPECT_EQ(zlBdfFormat::realNoE(2.1e11f), QString("2.100000+11"));
    EXPECT_EQ(zlBdfFormat::realNoE(0.25f), QString("2.500000-01"));
    EXPECT_EQ(zlBdfFormat::realNoE(-3.0f), QString("-3.000000+00"));

    EXPECT_EQ(text(zlBdfFormat::writeReal8OrBlank, 1.0e-5f), QString(8, ' '));
    EXPECT_EQ(text(zlBdfFormat::writeReal8OrBlank, -1.0e-5f), QString(8, ' '));
    // The blank test looks at the value, not at its text: 2.0e-5 is written although it comes out
    // as 0.0000, while 1.0e-5 of either sign leaves the field blank.
    EXPECT_EQ(text(zlBdfFormat::writeReal8OrBlank, 2.0e-5f), QString("0.0000  "));
    EXPECT_EQ(text(zlBdfFormat::writeReal8OrBlank, 2.5f), QString("2.5000  "));

    const auto int8 = [](int v) {
        QByteArray b;
        zlBdfFormat::writeInt8(b, v);
        return QString::fromLatin1(b);
    };
    EXPECT_EQ(int8(0), QString(8, ' '));
    EXPECT_EQ(int8(-1), QString(8, ' '));
    EXPECT_EQ(int8(42), QString("42      "));
    EXPECT_EQ(int8(123456789), QString("123456789")); // widens, never cut
}

TEST(BdfFormat, ContinuationStartsAfterTheFieldThatFillsTheLine)
{
    struct Case {
        int counter;
        int startCount;
        const char* text;
        int counterAfter;
    };
    // At counter 7 the field fills the line: a line break follows, then eight blanks per start
    // count, but at least eight, and the counter restarts at the start count. Start count 4 gives
    // 32 blanks and a counter of 4; 0 and 1 both give eight blanks.
    const Case cases[] = {
        {3, 2, "5       ", 4},
        {6, 0, "5       ", 7},
        {7, 2, "5       \r\n                ", 2},
        {7, 0, "5       \r\n        ", 0},
        {7, 1, "5       \r\n        ", 1},
        {7, 4, "5       \r\n                                ", 4},
    };
    for (const Case& c : cases) {
        QByteArray ints, reals;
        int k = c.counter;
        zlBdfFormat::writeIntCont(ints, 5, c.startCount, k);
        EXPECT_EQ(QString::fromLatin1(ints), QString(c.text)) << c.counter << " " << c.startCount;
        EXPECT_EQ(k, c.counterAfter);
        k = c.counter;
        zlBdfFormat::writeRealCont(reals, 5.0f, c.startCount, k);
        EXPECT_EQ(QString::fromLatin1(reals), QString(c.text).replace(0, 8, "5.0000  "));
        EXPECT_EQ(k, c.counterAfter);
    }
}
