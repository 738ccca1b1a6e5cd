// Bulk-data fields: their text forms and setters of other kinds.
#include "fem/bdf_field.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(BdfField, TextForms)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case reals[] = {
        {5.0f, "5."},       {-3.0f, "-3."},        {0.25f, "0.25"},        {1.0e6f, "1e+06"},
        {1.0e-5f, "1e-05"}, {0.0f, "0."},          {123456.0f, "123456."}, {1234567.0f, "1.23457e+06"},
        {-999999.0f, ""},   {-1.5e-3f, "-0.0015"},
    };
    for (const Case& c : reals) {
        zlBdfFieldFloat f;
        f.setFloat(c.value);
        EXPECT_EQ(f.toText(), QString(c.text)) << c.value;
    }

    zlBdfFieldInt i;
    for (auto c : {std::make_pair(-999999, ""), std::make_pair(0, "0"), std::make_pair(-5, "-5"),
                   std::make_pair(123, "123")}) {
        i.setInt(c.first);
        EXPECT_EQ(i.toText(), QString(c.second));
    }

    zlBdfFieldUnion u;
    EXPECT_EQ(u.toText(), QString()); // keyword 0
    u.setValueKind(zlBdfFieldUnion::ValueInt);
    u.setInt(-999999);
    EXPECT_EQ(u.toText(), QString("-999999")); // no blank test in a mixed field
    u.setValueKind(zlBdfFieldUnion::ValueFloat);
    u.setFloat(-999999.0f);
    EXPECT_EQ(u.toText(), QString("-999999."));
    u.setFloat(2.5f);
    EXPECT_EQ(u.floatValue(), 2.5f);
    EXPECT_EQ(u.toText(), QString("2.5"));
    u.setValueKind(zlBdfFieldUnion::ValueKeyword);
    for (auto c : {std::make_pair(0, ""), std::make_pair(4, "THRU"), std::make_pair(7, "Bad PTR"),
                   std::make_pair(-1, "Bad PTR")}) {
        u.setKeyword(c.first);
        EXPECT_EQ(u.toText(), QString(c.second));
    }
    u.setValueKind(9);
    EXPECT_EQ(u.toText(), QString());
}

// "%g" keeps six significant digits; a value exactly halfway between two such texts is rounded
// away from zero, as the toolkit's formatting does (the C library's printf would round to even).
// The 8-bit form of the card text gives the same characters as the text form, for every value.
TEST(BdfField, RealsHalfwayBetweenTwoTextsRoundAwayFromZero)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case reals[] = {
        {1152.375f, "1152.38"},
        {1234.125f, "1234.13"},
        {-1234.125f, "-1234.13"},
        {-98765.25f, "-98765.3"},
        {123456.5f, "123457."},
        {-999999.5f, "-1e+06"},
        {0.1015625f, "0.101563"},
        {0.01953125f, "0.0195313"},
        {-0.0009765625f, "-0.000976563"},
        {1234565.0f, "1.23457e+06"},
        {-1234565.0f, "-1.23457e+06"},
        {12345650.0f, "1.23457e+07"},
        // Close to a half but not on it.
        {1234.12512f, "1234.13"},
        {1234.12488f, "1234.12"},
    };
    for (const Case& c : reals) {
        SCOPED_TRACE(c.text);
        zlBdfFieldFloat f;
        f.setFloat(c.value);
        EXPECT_EQ(f.toText(), QString(c.text));
        zlBdfFieldUnion u;
        u.setValueKind(zlBdfFieldUnion::ValueFloat);
        u.setFloat(c.value);
        EXPECT_EQ(u.toText(), QString(c.text));
        char buffer[32];
        const int n = zlBdfRealChars(c.value, buffer);
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), std::string(c.text));
    }
    // Non-finite values have no bulk-data form; they keep the toolkit's words, with the point.
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c :
         {Case{inf, "inf."}, Case{-inf, "-inf."}, Case{std::numeric_limits<float>::quiet_NaN(), "nan."}}) {
        char buffer[32];
        const int n = zlBdfRealChars(c.value, buffer);
        ASSERT_GE(n, 0) << c.text;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), std::string(c.text));
        EXPECT_EQ(zlBdfRealText(c.value), QString(c.text));
    }
}

TEST(BdfField, SettersOfOtherKindsChangeNothing)
{
    zlBdfFieldInt i;
    i.setInt(4);
    i.setFloat(2.5f);
    i.setText("9");
    EXPECT_EQ(i.value, 4);

    zlBdfFieldFloat r;
    r.setFloat(1.5f);
    r.setText("7");
    r.setInt(7);
    EXPECT_EQ(r.value, 1.5f);

    zlBdfFieldString s;
    s.setText("123");
    s.setInt(5);
    s.setFloat(5.0f);
    EXPECT_EQ(s.toText(), QString("123"));

    // The value kind is not changed by setInt: a keyword field then names keyword 12.
    zlBdfFieldUnion u;
    u.setKeyword(2);
    EXPECT_EQ(u.toText(), QString("YES"));
    u.setInt(12);
    EXPECT_EQ(u.valueKind, zlBdfFieldUnion::ValueKeyword);
    EXPECT_EQ(u.toText(), QString("Bad PTR"));

    EXPECT_EQ(i.kind, zlBdfField::KindInt);
    EXPECT_EQ(r.kind, zlBdfField::KindFloat);
    EXPECT_EQ(s.kind, zlBdfField::KindString);
    EXPECT_EQ(u.kind, zlBdfField::KindUnion);
}
