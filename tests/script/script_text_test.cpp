// Literal text of script statements: numbers, name tables, flat and nested literals, quoting.
#include "script/script_text.h"

#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QVector>
#include <random>

namespace
{

// Checks the text form of single values and lists in script statements: floats, names for codes,
// vectors, matrices and quoted strings. A writer joins its items with the separator inside
// Name(...) and may add quotes; the script engine removes quotes and escapes again, and a reader
// finds the name and splits the items. Expected texts written by hand fix the writers, malformed
// texts fix the readers and what they leave in their output, and random values tie both together.
// Most cases stand in tables, with one row per text and a marker value that shows whether the
// output was touched.
const QString& sep = zlScriptSeparator;

std::string str(const QString& s)
{
    return s.toStdString();
}

// What the script engine hands a function for a string literal of a statement.
QString engineString(const QString& literal)
{
    // A new engine for each call, so no definition or exception carries over from an earlier
    // literal.
    QScriptEngine engine;
    const QScriptValue v = engine.evaluate(literal);
    // A literal that does not parse would otherwise pass on, since the error object also turns
    // into a string.
    EXPECT_FALSE(engine.hasUncaughtException()) << str(literal);
    return v.toString();
}

// Sixteen different values in a row, from start to start + 15, so a swapped, lost or repeated
// element shows up in a comparison.
zlMatrix4f countingMatrix(float start)
{
    zlMatrix4f m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = start + float(i);
    return m;
}

} // namespace

TEST(ScriptText, SeparatorIsCommaBlank)
{
    // The expected texts in these tests spell the separator out, so changing it breaks them as
    // well.
    EXPECT_EQ(zlScriptSeparator, QString(", "));
}

TEST(ScriptText, FloatsInSixDigitGeneralNotation)
{
    // Expected texts follow the C printf "%.6g" rule worked out by hand.
    const struct {
        // Six significant digits turn 1234567 into 1.23457e+06 and round 999999.5 up to 1e+06. The
        // exponent form starts below 0.0001, which is why 0.00001 is written as 1e-05.
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {100.0f, "100"},
        {1234567.0f, "1.23457e+06"},
        {0.00001f, "1e-05"},
        {0.0001f, "0.0001"},
        {123456.0f, "123456"},
        {999999.5f, "1e+06"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {3.4e38f, "3.4e+38"},
        {1.0f / 3.0f, "0.333333"},
        {2.0f / 3.0f, "0.666667"},
        {-0.000123456f, "-0.000123456"},
        {1e-30f, "1e-30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(zlScriptText::floatText(c.value)), c.text) << c.value;
}

TEST(ScriptText, NameTables)
{
    using namespace zlScriptText;
    // One code is looked up in three tables with different ranges: 0 to 5 for fixtures, 1 to 3 for
    // geometry and 0 to 4 for selection modes. The rows -1 and 6 lie outside all three.
    const struct {
        int code;
        const char* fixture;
        const char* geometry;
        const char* mode;
    } cases[] = {
        {-1, "Fixture type undefined", "Undefined geometry type", "Scene selection mode undefined"},
        {0, "FIXTURE_RIVET", "Undefined geometry type", "SELECTION_MODE_SINGLE"},
        {1, "FIXTURE_FASTENER", "1D", "SELECTION_MODE_HOLE_GROUP"},
        {2, "FIXTURE_CLAMP", "2D", "SELECTION_MODE_FFE_GROUP"},
        {3, "FIXTURE_PROBE", "3D", "SELECTION_MODE_PROBE_GROUP"},
        {4, "FIXTURE_DRILL", "Undefined geometry type", "SELECTION_MODE_CLAMP_GROUP"},
        {5, "FIXTURE_HOLE", "Undefined geometry type", "Scene selection mode undefined"},
        {6, "Fixture type undefined", "Undefined geometry type", "Scene selection mode undefined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(fixtureTypeName(c.code)), c.fixture) << c.code;
        EXPECT_EQ(str(quotedFixtureTypeName(c.code)), std::string("\"") + c.fixture + "\"") << c.code;
        EXPECT_EQ(str(geometryTypeName(c.code)), c.geometry) << c.code;
        EXPECT_EQ(str(selectionModeName(c.code)), c.mode) << c.code;
        EXPECT_EQ(str(quotedSelectionModeName(c.code)), std::string("\"") + c.mode + "\"") << c.code;
    }

    // Reading back: codes 0..5 and 0..3 and 0..4 come back; the undefined names give -1 and 0.
    for (int code = -1; code <= 6; ++code) {
        const int fixture = code >= 0 && code <= 5 ? code : -1;
        EXPECT_EQ(fixtureTypeIndex(fixtureTypeName(code)), fixture) << code;
        EXPECT_EQ(unquotedFixtureTypeIndex(quotedFixtureTypeName(code)), fixture) << code;
        // An unknown mode name reads as 0, which is also the code of SELECTION_MODE_SINGLE, so the
        // result alone does not tell the two apart. Fixture names avoid this by giving -1.
        EXPECT_EQ(selectionModeIndex(selectionModeName(code)), code >= 0 && code <= 4 ? code : 0) << code;
        EXPECT_EQ(geometryTypeIndex(geometryTypeName(code)), code >= 0 && code <= 3 ? code : 0) << code;
    }
    // Exact, case-sensitive, untrimmed comparison.
    EXPECT_EQ(geometryTypeIndex("2d"), 0);
    EXPECT_EQ(geometryTypeIndex("2D"), 2);
    EXPECT_EQ(fixtureTypeIndex("fixture_rivet"), -1);
    EXPECT_EQ(fixtureTypeIndex("FIXTURE_PROBE "), -1);
    EXPECT_EQ(fixtureTypeIndex("\"FIXTURE_PROBE\""), -1);
    // The unquoting reader removes quotes inside the name as well as around it, so this text still
    // gives code 3.
    EXPECT_EQ(unquotedFixtureTypeIndex("\"FIXTURE_\"PROBE\""), 3);
    EXPECT_EQ(selectionModeIndex("SELECTION_MODE_single"), 0);
}

TEST(ScriptText, Writers)
{
    using namespace zlScriptText;
    // The two integer writers differ for negative values: writeIntList gives -1,
    // writeQuotedIntList gives the unsigned form 4294967295.
    const QVector<int> minusOneFive = {-1, 5};
    const QVector<zlV3d> points = {zlV3d(1, 2, 3), zlV3d(-0.5f, 0, 1e6f)};
    // Elements 12 and 13 are changed, so their place in the expected text shows that a matrix is
    // written in storage order.
    zlMatrix4f shifted;
    shifted.m[12] = 10.0f;
    shifted.m[13] = -2.5f;
    // An empty list keeps its name and parentheses. The last row uses another separator to show
    // that the argument is used and not a fixed comma and blank.
    const struct {
        QString written;
        const char* expected;
    } cases[] = {
        {writeVector3(sep, zlV3d(1, 2.5f, 0), "Normal", true), "\"Normal(1, 2.5, 0)\""},
        {writeVector3(sep, zlV3d(1, 2.5f, 0), "Normal", false), "Normal(1, 2.5, 0)"},
        {writeIntList(sep, minusOneFive, "Indices", false), "Indices(-1, 5)"},
        {writeIntList(sep, minusOneFive, "Indices", true), "\"Indices(-1, 5)\""},
        {writeQuotedIntList(sep, minusOneFive, "HoleIndices"), "\"HoleIndices(4294967295, 5)\""},
        {writeIntList(sep, {}, "Indices", false), "Indices()"},
        {writeQuotedIntList(sep, {}, "Indices"), "\"Indices()\""},
        {writeBoolList(sep, {true, false, true}, "Flags"), "\"Flags(true, false, true)\""},
        {writeVector3List(sep, points, "StartPositions", false),
         "StartPositions(Vector3(1, 2, 3), Vector3(-0.5, 0, 1e+06))"},
        {writePointList(sep, points, "P", "E", true), "\"P(E(1, 2, 3), E(-0.5, 0, 1e+06))\""},
        {writeVector3List(sep, {}, "EndPositions", true), "\"EndPositions()\""},
        {writeMatrix4(sep, shifted, "M"), "M(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, -2.5, 0, 1)"},
        {writeMatrix4List(sep, {zlMatrix4f(), shifted}, "Orientations"),
         "Orientations(Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "
         "Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, -2.5, 0, 1))"},
        {writeMatrixList(sep, {}, "Orientations", "Matrix4"), "Orientations()"},
        {writeVector3(QStringLiteral(";"), zlV3d(1, 2, 3), "V", false), "V(1;2;3)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(c.written), c.expected);
}

TEST(ScriptText, Vector3Reader)
{
    const zlV3d untouched(9, 9, 9);
    // The reader needs exactly three items but does not insist on numbers: an item such as x, or
    // 1e39 beyond the float range, reads as 0. "1,2" without a blank is one item, which leaves too
    // few in one row and just enough in "1,5, 2, 3". Empty items are dropped before counting.
    const struct {
        const char* text;
        bool unquote;
        bool ok;
        zlV3d expected;
    } cases[] = {
        {"\"Normal(1, 2.5, 0)\"", true, true, zlV3d(1, 2.5f, 0)},
        // Without unquoting the quotes stay on the first and last items, which read as 0.
        {"\"Normal(1, 2.5, 0)\"", false, true, zlV3d(0, 2.5f, 0)},
        {"Normal(1, 2, 3, 4)", false, false, untouched},
        {"Normal(1, 2, 3))", false, false, untouched},
        {"Normal((1, 2, 3)", false, true, zlV3d(0, 2, 3)},
        {"Normal(1,2, 3)", false, false, untouched},
        {"Normal(", false, false, untouched},
        {"Normal(1, 2, 3)Normal(", false, false, untouched},
        {"normal(1, 2, 3)", false, false, untouched},
        {"Normal(1, x, 3)", false, true, zlV3d(1, 0, 3)},
        {"Normal(1.500, -2e-3, 1e+06)", false, true, zlV3d(1.5f, -0.002f, 1e6f)},
        {"Normal(1,5, 2, 3)", false, true, zlV3d(0, 2, 3)},
        {"Normal(1e39, 2, 3)", false, true, zlV3d(0, 2, 3)},
        {"Normal(, , 1, 2, 3)", false, true, zlV3d(1, 2, 3)},
    };
    for (const auto& c : cases) {
        // Each row starts from the marker, so a refused text is seen to leave the vector as it
        // was.
        zlV3d v = untouched;
        EXPECT_EQ(zlScriptText::readVector3(sep, c.text, "Normal", v, c.unquote), c.ok) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }
}

TEST(ScriptText, FlatListReaders)
{
    const QVector<int> untouched = {7, 7};
    // Both 4294967295 and -1 read as -1, so the forms of both integer writers are accepted. A
    // number beyond 32 bits reads as 0, and so does the single item "1,2". A refused text leaves
    // the old list in place.
    const struct {
        const char* text;
        bool ok;
        QVector<int> expected;
    } ints[] = {
        {"\"Indices(4294967295, 5)\"", true, {-1, 5}},
        {"Indices(-1, 5)", true, {-1, 5}},
        {"Indices()", true, {}},
        {"\"Indices()\"", true, {}},
        {"Indices(1,2)", true, {0}},
        {"Indices(a, 3)", true, {0, 3}},
        {"Indices(99999999999, -2147483648, 2147483647)", true, {0, INT_MIN, INT_MAX}},
        {"Indices(1, 2", false, untouched},
        {"Indices(", false, untouched},
        {"Index(1, 2)", false, untouched},
        {"Indices(1, (2))", false, untouched},
    };
    for (const auto& c : ints) {
        QVector<int> list = untouched;
        EXPECT_EQ(zlScriptText::readIntList(sep, c.text, "Indices", list), c.ok) << c.text;
        EXPECT_EQ(list, c.expected) << c.text;
    }

    QVector<bool> flags = {true};
    // Just the exact word true counts: "True", "true" with a trailing blank and "1" read as false
    // without an error. The old entry is replaced, not added to.
    EXPECT_TRUE(zlScriptText::readBoolList(sep, "\"Flags(True, true, true , false, 1)\"", "Flags", flags));
    EXPECT_EQ(flags, QVector<bool>({false, true, false, false, false}));
    EXPECT_FALSE(zlScriptText::readBoolList(sep, "Flags(true", "Flags", flags));
    EXPECT_EQ(flags, QVector<bool>({false, true, false, false, false}));

    zlMatrix4f m = countingMatrix(100);
    const zlMatrix4f before = m;
    // The matrix reader never removes quotes and needs exactly sixteen items.
    EXPECT_FALSE(zlScriptText::readMatrix4(sep, "M(1, 2, 3)", "M", m));
    // The quotes stay on the first and last items, which therefore read as 0 while the second
    // gives its number. The count of sixteen is still right, so the result is true.
    EXPECT_TRUE(zlScriptText::readMatrix4(sep, "\"M(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)\"",
                                          "M", m));
    EXPECT_EQ(m.m[0], 0.0f);
    EXPECT_EQ(m.m[1], 2.0f);
    EXPECT_EQ(m.m[15], 0.0f);
    m = before;
    EXPECT_TRUE(
        zlScriptText::readMatrix4(sep, zlScriptText::writeMatrix4(sep, countingMatrix(-3), "M"), "M", m));
    EXPECT_EQ(m, countingMatrix(-3));
}

TEST(ScriptText, PointListReader)
{
    const QVector<zlV3d> untouched = {zlV3d(9, 9, 9)};
    // A bad outer record leaves the list alone, but a bad point inside a good one does not: the
    // list already has its new size and holds origins from that point on. A caller has to check
    // the result before using the list.
    const struct {
        const char* text;
        bool ok;
        QVector<zlV3d> expected;
    } cases[] = {
        {"Points(Vector3(1, 2, 3), Vector3(4, 5, 6))", true, {zlV3d(1, 2, 3), zlV3d(4, 5, 6)}},
        {"\"Points(Vector3(1, 2, 3))\"", true, {zlV3d(1, 2, 3)}},
        // A bad second point: the first kept, the second and every later one the origin.
        {"Points(Vector3(1, 2, 3), Vector3(4, 5), Vector3(7, 8, 9))",
         false,
         {zlV3d(1, 2, 3), zlV3d(0, 0, 0), zlV3d(0, 0, 0)}},
        // The empty list empties the output.
        {"Points()", true, {}},
        {"\"Points()\"", true, {}},
        {"Points(", false, untouched},
        {"Points(x", false, untouched},
        // The one closing parenthesis is taken as the list's, so the point lacks its own.
        {"Points(Vector3(1, 2, 3)", false, {zlV3d(0, 0, 0)}},
        {"Points(Vector3(1, 2, 3))Points(", false, untouched},
    };
    for (const auto& c : cases) {
        // Starts with one marker point, so an emptied list and an untouched one can be told apart.
        QVector<zlV3d> list = untouched;
        EXPECT_EQ(zlScriptText::readPointList(sep, c.text, "Points", "Vector3", list), c.ok) << c.text;
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST(ScriptText, MatrixListReader)
{
    const QVector<zlMatrix4f> three = {countingMatrix(0), countingMatrix(16), countingMatrix(-8)};
    QVector<zlMatrix4f> list;
    EXPECT_TRUE(zlScriptText::readMatrixList(sep, zlScriptText::writeMatrix4List(sep, three, "Orientations"),
                                             "Orientations", "Matrix4", list));
    EXPECT_EQ(list, three);

    // The second element has fifteen numbers: identity for it and the third.
    const QString bad = "Orientations(Matrix4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), "
                        "Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), " +
                        zlScriptText::writeMatrix4(sep, countingMatrix(3), "Matrix4") + ")";
    EXPECT_FALSE(zlScriptText::readMatrixList(sep, bad, "Orientations", "Matrix4", list));
    // The first matrix is kept and the third stays identity although its own text is good, since
    // reading stops at the first failure.
    EXPECT_EQ(list, QVector<zlMatrix4f>({countingMatrix(0), zlMatrix4f(), zlMatrix4f()}));

    EXPECT_TRUE(zlScriptText::readMatrixList(sep, "Orientations()", "Orientations", "Matrix4", list));
    EXPECT_TRUE(list.isEmpty());
    list = three;
    // The matrix-list reader keeps quotes, so a quoted list is malformed at its end.
    EXPECT_FALSE(zlScriptText::readMatrixList(
        sep, "\"Orientations(" + zlScriptText::writeMatrix4(sep, countingMatrix(1), "Matrix4") + ")\"",
        "Orientations", "Matrix4", list));
}

TEST(ScriptText, RoundTripOfSixDigitValues)
{
    // Values k / 4 with |k| < 40000 have at most six significant digits and are exact floats,
    // so writing and reading restores them; longer values come back rounded to six digits.
    std::mt19937 random(36);
    std::uniform_int_distribution<int> quarter(-39999, 39999);
    std::uniform_int_distribution<int> index(-1000, 1000);
    for (int round = 0; round < 50; ++round) {
        // The sizes run from 0 to 4 points and, below, 0 to 6 indices, so empty lists are part of
        // the round trip. As 5 and 7 share no factor, the 50 rounds meet each pairing of sizes.
        QVector<zlV3d> points(round % 5);
        for (zlV3d& p : points)
            p = zlV3d(quarter(random) / 4.0f, quarter(random) / 4.0f, quarter(random) / 4.0f);
        QVector<int> indices(round % 7);
        for (int& i : indices)
            i = index(random);
        QVector<zlV3d> points2;
        QVector<int> indices2;
        // Quotes are added in even rounds, and the list readers take both forms without being told
        // which one they get.
        const QString pointText =
            zlScriptText::writeVector3List(sep, points, "StartPositions", round % 2 == 0);
        ASSERT_TRUE(zlScriptText::readPointList(sep, pointText, "StartPositions", "Vector3", points2));
        EXPECT_EQ(points2, points);
        const QString indexText = zlScriptText::writeIntList(sep, indices, "PartIndices", round % 2 == 0);
        ASSERT_TRUE(zlScriptText::readIntList(sep, indexText, "PartIndices", indices2));
        EXPECT_EQ(indices2, indices);
    }
    zlV3d v;
    ASSERT_TRUE(zlScriptText::readVector3(
        sep, zlScriptText::writeVector3(sep, zlV3d(1234567, 0.1f, 3.14159274f), "V", true), "V", v, true));
    // 1234567 is written as 1.23457e+06 and returns as 1234570, and the third value keeps 3.14159.
    // The short text of 0.1 leads back to the same float.
    EXPECT_EQ(v, zlV3d(1234570.0f, 0.1f, 3.14159f));
}

TEST(ScriptText, QuotedTextsReachTheFunctionUnchanged)
{
    // The texts hold characters that would end or change a string literal: quotes, backslashes,
    // line breaks and the separators U+2028 and U+2029. The character beyond the basic plane takes
    // two UTF-16 units in a QString, and both have to come back.
    const QString texts[] = {
        "plain name",
        "C:\\work\\p\\wing.zlt",
        "a \"quoted\" word",
        "two\r\nlines\nand\rmore",
        "ends with a backslash \\",
        QString::fromLatin1("Latin-1 \xe9\xfc\xdf"),
        QString("line") + QChar(0x2028) + "separator" + QChar(0x2029),
        // A folder outside Latin-1, a character beyond the basic plane among them.
        QString::fromUtf8(
            "/home/\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd/\xe6\x8e\xa5\xe5\x90\x88 \xf0\x9f\x94\xa9.zlt"),
        "",
    };
    for (const QString& t : texts) {
        const QString quoted = zlScriptText::quoteText(t);
        // The journal writes Latin-1: the text must survive that conversion unchanged.
        EXPECT_EQ(QString::fromLatin1(quoted.toLatin1()), quoted);
        EXPECT_EQ(str(engineString(quoted)), str(t));
    }
    // U+0418 lies outside Latin-1 and becomes a six-character escape, while U+00E9 stays as it is.
    // The expected text shows the latter as two bytes because toStdString gives UTF-8.
    EXPECT_EQ(str(zlScriptText::quoteText(QString(QChar(0x418)) + QChar(0xe9))), "\"\\u0418\xc3\xa9\"");
    // Texts without those characters are only put between quotes.
    EXPECT_EQ(str(zlScriptText::quoteText("Normal(1, 2.5, 0)")), "\"Normal(1, 2.5, 0)\"");
    // A quoted literal reaches its reader as the unquoted literal.
    EXPECT_EQ(str(engineString(zlScriptText::writeQuotedIntList(sep, {3, -1}, "HoleIndices"))),
              "HoleIndices(3, 4294967295)");
}

TEST(ScriptText, SortIndexList)
{
    // The list is sorted in place by signed value and keeps its duplicate 3. INT_MIN is included
    // because a comparison by subtraction would overflow on it.
    QVector<int> list = {3, -1, 3, 0, INT_MIN, 2};
    zlScriptText::sortIndexList(list);
    EXPECT_EQ(list, QVector<int>({INT_MIN, -1, 0, 2, 3, 3}));
}
