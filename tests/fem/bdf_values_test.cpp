#include "fem/bdf_values.h"

#include <gtest/gtest.h>

#include <algorithm>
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
