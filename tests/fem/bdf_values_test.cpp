// Values read from bulk data: reals, keyword texts and ranges, id search, quick reads.
#include "fem/bdf_values.h"

#include "fem/bdf_field.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

TEST(BdfValues, NastranReals)
{
    struct Case {
        const char* text;
        float value;
        bool error;
        bool converted;
    };
    const Case cases[] = {
        {"1.5-3", 1.5e-3f, false, true}, // implicit exponent
        {"-.25+2", -25.0f, false, true}, // leading sign, implicit positive exponent
        {"7.", 7.0f, false, true},       {"1.0E+3", 1000.0f, false, true}, {"  -2.+4 ", -2.0e4f, false, true},
        {"3", 3.0f, false, true},        {"1.5e-3", 1.5e-3f, false, true}, {"+5.", 5.0f, false, true},
        {"1.5 -3", 0.0f, true, false},                                  // blank inside
        {"1.2.3", 0.0f, true, false},                                   // second point
        {"1.5D-3", 0.0f, true, false},                                  // Fortran exponent letter
        {"1,5", 0.0f, true, false},      {"1.E5E3", 0.0f, true, false}, // second exponent
        {"1.E5.", 0.0f, true, false},                                   // point after the exponent
        {"E5", 0.0f, false, false}, // passes the character rules, is no number
        {"1.0E5-3", 0.0f, false, false}, {"", 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool error = !c.error, converted = !c.converted;
        EXPECT_EQ(zlBdfParseReal(QString::fromLatin1(c.text), error, &converted), c.value);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(converted, c.converted);
        float value = -1.0f;
        EXPECT_EQ(zlBdfReadReal(QString::fromLatin1(c.text), value), c.converted);
        if (c.converted) {
            EXPECT_EQ(value, c.value);
        }
    }
    bool error = false;
    EXPECT_EQ(zlBdfParseReal(QString::fromUtf8("1.5\u20ac"), error), 0.0f);
    EXPECT_TRUE(error);
}

TEST(BdfValues, KeywordTextsAndRanges)
{
    EXPECT_EQ(zlBdfKeywordText(0), QString());
    EXPECT_EQ(zlBdfKeywordText(2), QString("YES"));
    EXPECT_EQ(zlBdfKeywordText(4), QString("THRU"));
    EXPECT_EQ(zlBdfKeywordText(5), QString("Bad PTR"));
    EXPECT_EQ(zlBdfKeywordText(-1), QString("Bad PTR"));

    EXPECT_TRUE(zlBdfRangeIsValid(10, 20));
    EXPECT_TRUE(zlBdfRangeIsValid(5, 5));
    EXPECT_TRUE(zlBdfRangeIsValid(1, int(zlBdfMaxRangeSize)));
    EXPECT_FALSE(zlBdfRangeIsValid(1, int(zlBdfMaxRangeSize) + 1));
    EXPECT_FALSE(zlBdfRangeIsValid(20, 10));
    EXPECT_FALSE(zlBdfRangeIsValid(0, 10));
    EXPECT_FALSE(zlBdfRangeIsValid(1, 2147483647));
}

// The search must agree with std::lower_bound on sorted tables, absent ids and duplicates
// included, and never read past the table's end.
TEST(BdfValues, IdSearchAgreesWithLowerBound)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        const int n = int(random() % 40);
        // One extra entry behind the table with a matching id: reading it would be a fault.
        zlBdfIdTable table(size_t(n) + 1);
        for (int i = 0; i < n; ++i)
            table[i].id = int(random() % 60) - 10;
        std::sort(table.begin(), table.begin() + n,
                  [](const zlBdfIdPair& a, const zlBdfIdPair& b) { return a.id < b.id; });
        for (int i = 0; i < n; ++i)
            table[i].index = 1000 + i;
        table[n] = {1000, 7};
        for (int id = -12; id <= 52; ++id) {
            const auto it = std::lower_bound(table.begin(), table.begin() + n, id,
                                             [](const zlBdfIdPair& e, int v) { return e.id < v; });
            const int found = zlBdfFindIndex(id, table.data(), n);
            if (it == table.begin() + n || it->id != id) {
                EXPECT_EQ(found, 0) << "id " << id;
            } else {
                ASSERT_GE(found, 1001);
                ASSERT_LE(found, 1000 + n);
                EXPECT_EQ(table[found - 1001].id, id); // one of the equal entries
            }
        }
        EXPECT_EQ(zlBdfFindIndex(1000, table.data(), n), 0);
    }
    EXPECT_EQ(zlBdfFindIndex(5, nullptr, 3), 0);
    const zlBdfIdTable one = {{5, 0}};
    EXPECT_EQ(zlBdfFindIndex(5, one.data(), 0), 0);
    EXPECT_EQ(zlBdfFindIndex(5, one), 1);
    EXPECT_EQ(zlBdfFindIndex(6, one), 0);
}

namespace
{

// A field text of number-like pieces: signs, digits with leading zeros, points, exponent
// letters (also the Fortran "D"), implicit exponents, blanks and stray characters, with long
// digit runs and exponents near and beyond the single precision range.
QString numberLikeText(std::mt19937& random)
{
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    auto digits = [&](int count) {
        QString d;
        for (int i = 0; i < count; ++i)
            d += QChar('0' + pick(10));
        return d;
    };
    const char* const signs[] = {"", "", "", "-", "+"};
    const char* const exponents[] = {"", "", "E", "e", "E+", "E-", "e-", "+", "-", "D", "E+-", "--"};
    const char* const strays[] = {" ", "  ", "x", ".", ",", "\t", "\u00a0"};
    QString text = signs[pick(5)];
    const int shape = pick(4);
    if (shape == 0) {
        text += digits(pick(12));
    } else {
        text += digits(pick(shape == 3 ? 45 : 8));
        text += '.';
        text += digits(pick(shape == 3 ? 45 : 8));
    }
    const int e = pick(12);
    text += exponents[e];
    if (e != 0 && e != 1)
        text += digits(pick(5));
    if (pick(12) == 0)
        text.insert(pick(text.size() + 1), QString::fromUtf8(strays[pick(7)]));
    return text;
}

} // namespace

// The quick reads of the common integer and real forms give what the toolkit's conversion
// gives for every text: values bit for bit, the error and the converted flag.
TEST(BdfValues, QuickReadsAgreeWithTheToolkit)
{
    std::mt19937 random(2024);
    QStringList texts = {"3.4028235+38",
                         "3.4028236+38",
                         "3.40282357+38",
                         "-3.4028235E38",
                         "1.4-45",
                         "7.-46",
                         "7.1-46",
                         "1.17549435-38",
                         "0.0",
                         "-0.",
                         "+.5",
                         "-.5e+3",
                         "00000001.5",
                         "1.5E+003",
                         "1.5-0003",
                         "2147483647",
                         "-2147483648",
                         "2147483648",
                         "0000000000007",
                         "-0",
                         "+7",
                         "1e999",
                         "1e-999",
                         ".",
                         "-",
                         "+",
                         "E",
                         "1.e",
                         " 1.5",
                         "1.5 ",
                         "1.5\u00a0"};
    for (int i = 0; i < 200000; ++i)
        texts.append(numberLikeText(random));
    int quickReals = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        bool error = true, converted = false, errorRef = false, convertedRef = true;
        const float value = zlBdfParseReal(text, error, &converted);
        const float reference = zlBdfParseRealGeneral(text, errorRef, &convertedRef);
        uint32_t bits = 0, bitsRef = 0;
        std::memcpy(&bits, &value, 4);
        std::memcpy(&bitsRef, &reference, 4);
        ASSERT_EQ(bits, bitsRef);
        ASSERT_EQ(error, errorRef);
        ASSERT_EQ(converted, convertedRef);
        quickReals += converted ? 1 : 0;

        bool ok = false;
        const int integerRef = text.toInt(&ok, 10);
        int integer = -12345;
        ASSERT_EQ(zlBdfReadInt(text, integer), ok);
        ASSERT_EQ(integer, ok ? integerRef : -12345);
    }
    // The generated texts are mostly numbers, so both paths are exercised.
    EXPECT_GT(quickReals, 50000);
}

// The real text is "%g" of the toolkit's formatting, with a point appended to whole numbers.
TEST(BdfValues, RealTextAgreesWithTheToolkit)
{
    std::mt19937 random(77);
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.5f,
                                 100000.0f,
                                 999999.0f,
                                 1000000.0f,
                                 1e-4f,
                                 9.99999e-5f,
                                 1e-5f,
                                 123456.5f,
                                 3.4028235e38f,
                                 1.4e-45f,
                                 1.1754944e-38f,
                                 -999999.0f,
                                 1234565.0f,
                                 -1234565.0f,
                                 12345.25f,
                                 0.1234565f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 100000; ++i) {
        const uint32_t bits = uint32_t(random());
        float v = 0.0f;
        std::memcpy(&v, &bits, 4);
        values.push_back(v);
        values.push_back(float(int(random() % 2000001) - 1000000) *
                         std::pow(10.0f, float(int(random() % 13) - 8)));
    }
    for (const float v : values) {
        QString reference = QString::asprintf("%g", double(v));
        if (!reference.contains('.') && !reference.contains('e'))
            reference += '.';
        ASSERT_EQ(zlBdfRealText(v), reference) << "value " << v;
    }
}
