// Best-fit data: the pattern and measurement readers with their format errors by line number,
// and the conversion of a source listing into a measurement file.
#include "best_fit_test_scene.h"
#include "foundation/outside_path.h"
#include "initgap/best_fit_files.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace
{

// Works on its own copy of the list, so the caller's lines stay as they were. The line number
// counts from 1, as the readers' results do, and must lie between 1 and the size: number 5 changes
// index 4. A case can therefore name the changed line and the expected error with the same number.
QStringList replaced(QStringList lines, int lineNumber, const QString& text)
{
    lines[lineNumber - 1] = text;
    return lines;
}

// The tests below count on the layout of these 14 lines: 1 part, 2 best-fit count, 4-7 best-fit
// rows, 8 additional count, 10 additional row, 11-12 best-fit quadrangle, 13-14 additional
// quadrangle. A change of the shared lines moves the line numbers and indexes used here.
QStringList pattern()
{
    return zlBestFitPatternLines();
}

} // namespace

TEST(BestFitPattern, ReadsPointsQuadranglesAndCounts)
{
    zlBestFitTestScene t;
    // The flag and one measurement are set beforehand because on a new scene the checks for a
    // cleared state could pass even if the reader cleared nothing.
    t.scene.bestFitLoaded = true;
    t.scene.bestFitMeasurements.append(zlBestFitPoint());
    ASSERT_EQ(t.readPattern(), 0);
    EXPECT_FALSE(t.scene.bestFitLoaded) << "cleared before reading";
    EXPECT_TRUE(t.scene.bestFitMeasurements.isEmpty());
    EXPECT_TRUE(t.scene.bestFitPoints.isEmpty()) << "the working list is filled by restoring";
    EXPECT_EQ(t.scene.slotParts, QVector<int>({7}));
    EXPECT_EQ(t.scene.numStencilNodes, 4);
    EXPECT_EQ(t.scene.numAddNodes, 1);
    EXPECT_EQ(t.scene.numQuadrangles, 1);
    EXPECT_EQ(t.scene.numAddQuadrangles, 1);
    // Best-fit points come first and the additional ones follow in the same list, so its size is 4
    // + 1. A point's node is at first its index from 0, although the rows of the file are numbered
    // from 1: row 5 becomes node 4.
    const QVector<zlStgPoint>& p = t.scene.bestFitPatternPoints;
    ASSERT_EQ(p.size(), 5);
    const float xs[] = {0, 8, 8, 0, 2};
    const float ys[] = {0, 0, 8, 8, 4};
    // The names begin with a blank because the reader puts one before each token that follows the
    // coordinates. The gap writer relies on the stored form, so the blank has to survive.
    const char* names[] = {" P1", " P2", " P3", " P4", " A5"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p[k].node, k);
        EXPECT_EQ(p[k].x, xs[k]);
        EXPECT_EQ(p[k].y, ys[k]);
        EXPECT_EQ(p[k].z, 0.0f);
        EXPECT_EQ(p[k].name, QLatin1String(names[k]));
        EXPECT_EQ(p[k].value, -100.0f);
    }
    // Corners keep the file's numbering from 1, unlike the node above, so corner 5 is the
    // additional point at index 4. The quadrangles of both kinds share one list, the best-fit ones
    // first; the two counts tell where one kind ends.
    ASSERT_EQ(t.scene.gapQuadrangles.size(), 2u);
    EXPECT_EQ(t.scene.gapQuadrangles[0], (std::array<int32_t, 4>{{1, 2, 3, 4}}));
    EXPECT_EQ(t.scene.gapQuadrangles[1], (std::array<int32_t, 4>{{1, 5, 3, 4}}));

    // Fills the working list from the pattern's list. Code that needs bestFitPoints after reading
    // a pattern has to make this call first.
    t.scene.restoreBestFitPoints();
    ASSERT_EQ(t.scene.bestFitPoints.size(), 5);
    EXPECT_EQ(t.scene.bestFitPoints[4].name, QStringLiteral(" A5"));
}

TEST(BestFitPattern, PartLineIsOptionalAndRowsKeepTheirNames)
{
    zlBestFitTestScene t;
    // Without the part line each index is one less than in the full pattern: the third row is at
    // index 4, the fourth at 5 and the additional count at 6. The blank line inserted at 6
    // therefore lands between the last row and that count line.
    QStringList lines = pattern().mid(1);
    // A third row of six tokens; a row without a name token; a line of blanks before a keyword
    // line is passed over (and counted).
    lines[4] = QStringLiteral("3 1.5 2.5 -0.25 P 3");
    lines[5] = QStringLiteral("4 0 8 0");
    lines.insert(6, QStringLiteral("  \t "));
    ASSERT_EQ(t.readPattern(lines), 0);
    // Without a part line the list of parts stays empty; no default part is put in, unlike in the
    // measurement reader.
    EXPECT_TRUE(t.scene.slotParts.isEmpty());
    const zlStgPoint p = t.scene.bestFitPatternPoints.at(2);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, 2.5f);
    EXPECT_EQ(p.z, -0.25f);
    // The row ends in the two tokens "P" and "3". Each is added with a blank before it, which
    // gives " P 3"; a row that ends after z gives an empty name, as the next point shows.
    EXPECT_EQ(p.name, QStringLiteral(" P 3"));
    EXPECT_EQ(p.value, -100.0f);
    EXPECT_EQ(t.scene.bestFitPatternPoints.at(3).name, QString());
    EXPECT_EQ(t.scene.numAddNodes, 1);
}

TEST(BestFitPattern, AdditionalQuadrangleCountIsTruncated)
{
    zlBestFitTestScene t;
    QStringList lines = pattern();
    lines[12] = QStringLiteral("QuadranglesAdd = 2.9");
    lines << QStringLiteral("5 2 3 4") << QStringLiteral("9 9 9 9 this line is not read");
    ASSERT_EQ(t.readPattern(lines), 0);
    EXPECT_EQ(t.scene.numAddQuadrangles, 2);
    ASSERT_EQ(t.scene.gapQuadrangles.size(), 3u);
    // Index 2 holds the second additional quadrangle: one best-fit quadrangle and two additional
    // ones make the three entries.
    EXPECT_EQ(t.scene.gapQuadrangles[2], (std::array<int32_t, 4>{{5, 2, 3, 4}}));
}

// Each case breaks one line of a good pattern and expects the number of that line. Where the file
// ends too early, the expected number is that of the line after the last one: five lines left give
// 6.
TEST(BestFitPattern, FormatErrorsGiveTheirLineNumber)
{
    struct Case {
        const char* what;
        QStringList lines;
        int line;
    };
    QStringList blankBeforeCount = pattern();
    blankBeforeCount.insert(1, QStringLiteral("   "));
    blankBeforeCount[5] = QStringLiteral("2 8 0"); // the second row, now at line 6
    const Case cases[] = {
        {"neither part nor count line", replaced(pattern(), 1, QStringLiteral("numNodes = 4")), 1},
        {"part line of four tokens", replaced(pattern(), 1, QStringLiteral("part_ID = 7 8")), 1},
        {"count line of two tokens", replaced(pattern(), 2, QStringLiteral("numBestFitNodes =4")), 2},
        {"count 0", replaced(pattern(), 2, QStringLiteral("numBestFitNodes = 0")), 2},
        {"count not a number", replaced(pattern(), 2, QStringLiteral("numBestFitNodes = four")), 2},
        {"third row as second row", replaced(pattern(), 5, QStringLiteral("3 1.5 2.5 -0.25 P 3")), 5},
        {"row of three tokens", replaced(pattern(), 6, QStringLiteral("3 8 8")), 6},
        {"row with a bad coordinate", replaced(pattern(), 7, QStringLiteral("4 0 8 z P4")), 7},
        {"blank line counted", blankBeforeCount, 6},
        {"count larger than the file", replaced(pattern(), 2, QStringLiteral("numBestFitNodes = 2147483647")),
         8},
        {"additional count 0", replaced(pattern(), 8, QStringLiteral("numAddNodes = 0")), 8},
        {"additional count missing", replaced(pattern(), 8, QStringLiteral("numAdd = 1")), 8},
        {"additional row numbered from 1", replaced(pattern(), 10, QStringLiteral("1 2 4 0 A5")), 10},
        {"best-fit quadrangle count 0", replaced(pattern(), 11, QStringLiteral("QuadranglesBF = 0")), 11},
        {"quadrangle row of three", replaced(pattern(), 12, QStringLiteral("1 2 3")), 12},
        {"quadrangle row not integers", replaced(pattern(), 12, QStringLiteral("1 2 3 4.0")), 12},
        {"corner past the points", replaced(pattern(), 12, QStringLiteral("1 2 3 6")), 12},
        {"corner 0", replaced(pattern(), 12, QStringLiteral("0 2 3 4")), 12},
        {"additional quadrangle count 0", replaced(pattern(), 13, QStringLiteral("QuadranglesAdd = 0")), 13},
        {"additional quadrangle count 0.9", replaced(pattern(), 13, QStringLiteral("QuadranglesAdd = 0.9")),
         13},
        {"additional quadrangle line of four",
         replaced(pattern(), 13, QStringLiteral("QuadranglesAdd = 1 1")), 13},
        {"file ends before the additional quadrangles", pattern().mid(0, 12), 13},
        {"file ends inside the best-fit rows", pattern().mid(0, 5), 6},
        {"additional quadrangle row missing", pattern().mid(0, 13), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so that what a failed read leaves behind cannot affect the
        // next one.
        zlBestFitTestScene t;
        EXPECT_EQ(t.readPattern(c.lines), c.line);
    }
    zlBestFitTestScene t;
    // A file that cannot be opened gives -1, which cannot be mistaken for a line number, as those
    // start at 1.
    EXPECT_EQ(t.scene.readBestFitPattern(zlOutsidePath(t.path(QStringLiteral("missing.bfp")))), -1);
}

namespace
{

// The measurement file of two best-fit points: 1 part line, 2 pivot count, 3 header, 4-5 pivot
// rows, 6 joined part line, 7 joined count, 8 header, 9-10 joined rows.
QStringList measurements()
{
    return {QStringLiteral("part_ID = 3"),           QStringLiteral("pivotPartNodes = 2"),
            QStringLiteral("n x y z nx ny nz name"), QStringLiteral("1 0 0 1 0 0 2 M1 left"),
            QStringLiteral("2 1 0 1.5 0.5 0 1"),     QStringLiteral("part_ID = 4"),
            QStringLiteral("joinedPartNodes = 2"),   QStringLiteral("n x y z name"),
            QStringLiteral("1 0 0 0.25 J1"),         QStringLiteral("2 1 0 -1")};
}

// A scene for the measurement reader that needs no pattern file: the reader compares the counts of
// both sections with numStencilNodes, so setting that to 2 is enough for the two-point listing
// above.
struct MeasurementScene : zlBestFitTestScene {
    MeasurementScene() { scene.numStencilNodes = 2; }
    int read(const QStringList& lines)
    {
        // The lines go to the same file name on every call, so a second read on one scene finds
        // the new content while the scene keeps its state.
        return scene.readBestFitMeasurements(zlOutsidePath(write(QStringLiteral("m.bfm"), zlCrlf(lines))));
    }
};

} // namespace

TEST(BestFitMeasurements, ReadsPivotThenJoinedPoints)
{
    MeasurementScene t;
    // Three old parts are put in first; the expected list of two shows that the reader replaces
    // them and does not append.
    t.scene.slotParts = {9, 9, 9};
    ASSERT_EQ(t.read(measurements()), 0);
    EXPECT_EQ(t.scene.slotParts, QVector<int>({3, 4}));
    const QVector<zlBestFitPoint>& m = t.scene.bestFitMeasurements;
    // Pivot points take the first places and joined points follow: with two of each, index 0 and 1
    // are pivot, 2 and 3 joined. The gap calculation relies on this order.
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0].z, 1.0f);
    EXPECT_EQ(m[0].nz, 2.0f) << "normals are stored as given";
    // The tokens of a name are joined with single blanks and get none in front, unlike the names
    // of the pattern reader.
    EXPECT_EQ(m[0].name, QStringLiteral("M1 left"));
    EXPECT_EQ(m[1].x, 1.0f);
    EXPECT_EQ(m[1].z, 1.5f);
    EXPECT_EQ(m[1].nx, 0.5f);
    EXPECT_EQ(m[1].name, QString()) << "a pivot row of seven tokens has no name";
    EXPECT_EQ(m[2].z, 0.25f);
    // Joined rows carry no normal, so theirs is zero. Four tokens are enough for such a row, and
    // the name is then empty.
    EXPECT_EQ(m[2].nz, 0.0f);
    EXPECT_EQ(m[2].name, QStringLiteral("J1"));
    EXPECT_EQ(m[3].z, -1.0f);
    EXPECT_EQ(m[3].name, QString());

    // A second file adds to the list.
    ASSERT_EQ(t.read(measurements()), 0);
    EXPECT_EQ(t.scene.bestFitMeasurements.size(), 8);
}

// A missing part line does not fail: the pivot part becomes 0 and the joined part 1. A missing
// section does not fail either and adds no points, so a result of 0 does not mean that points were
// read.
TEST(BestFitMeasurements, PartLinesAndSectionsAreOptional)
{
    {
        MeasurementScene t;
        QStringList lines = measurements();
        lines.removeAt(5);
        ASSERT_EQ(t.read(lines), 0);
        EXPECT_EQ(t.scene.slotParts, QVector<int>({3, 1})) << "joined part 1 without its line";
        EXPECT_EQ(t.scene.bestFitMeasurements.size(), 4);
    }
    {
        MeasurementScene t;
        ASSERT_EQ(t.read(measurements().mid(1)), 0);
        EXPECT_EQ(t.scene.slotParts, QVector<int>({0, 4})) << "pivot part 0 without its line";
    }
    {
        MeasurementScene t;
        ASSERT_EQ(t.read({QStringLiteral("part_ID = 3"), QStringLiteral("no sections here"),
                          QStringLiteral("part_ID = 5"), QStringLiteral("end")}),
                  0);
        EXPECT_EQ(t.scene.slotParts, QVector<int>({3, 5}));
        EXPECT_TRUE(t.scene.bestFitMeasurements.isEmpty());
    }
    {
        MeasurementScene t; // the joined section alone
        // From index 6 on the listing holds the joined count, its header and the two rows. With
        // the pivot section absent, the joined points start at index 0 of the measurements, and
        // both parts take their defaults.
        ASSERT_EQ(t.read(QStringList{QStringLiteral("no pivot section")} + measurements().mid(6)), 0);
        EXPECT_EQ(t.scene.slotParts, QVector<int>({0, 1}));
        ASSERT_EQ(t.scene.bestFitMeasurements.size(), 2);
        EXPECT_EQ(t.scene.bestFitMeasurements[0].name, QStringLiteral("J1"));
    }
}

TEST(BestFitMeasurements, FormatErrorsGiveTheirLineNumber)
{
    struct Case {
        const char* what;
        QStringList lines;
        int numStencilNodes;
        int line;
    };
    const QStringList m = measurements();
    // The two numbers at the end of a case are the pattern's point count and the expected result.
    // The case with pivot count 0 sets the pattern's count to 0 as well, so the counts agree and
    // the refusal comes from the zero itself. "part_ID=4" fails because lines are split at blanks,
    // which makes it one token where three are needed. A pivot row needs seven tokens and a joined
    // row four; the name may be left out in both.
    const Case cases[] = {
        {"part line of four tokens", replaced(m, 1, QStringLiteral("part_ID = 3 1")), 2, 1},
        {"pivot count other than the pattern's", replaced(m, 2, QStringLiteral("pivotPartNodes = 3")), 2, 2},
        {"pivot count line of four tokens", replaced(m, 2, QStringLiteral("pivotPartNodes = 2 2")), 2, 2},
        {"pivot count 0", replaced(m, 2, QStringLiteral("pivotPartNodes = 0")), 0, 2},
        {"pivot row of six tokens", replaced(m, 4, QStringLiteral("1 0 0 1 0 0")), 2, 4},
        {"pivot row with a bad normal", replaced(m, 5, QStringLiteral("2 1 0 1.5 0.5 0 n1")), 2, 5},
        {"joined part line of one token", replaced(m, 6, QStringLiteral("part_ID=4")), 2, 6},
        {"joined count other than the pattern's", replaced(m, 7, QStringLiteral("joinedPartNodes = 1")), 2,
         7},
        {"joined row of three tokens", replaced(m, 9, QStringLiteral("1 0 0")), 2, 9},
        {"joined row with a bad coordinate", replaced(m, 10, QStringLiteral("2 1 y -1")), 2, 10},
        {"file ends inside the joined rows", m.mid(0, 9), 2, 10},
        {"file ends after the pivot count", m.mid(0, 2), 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasurementScene t;
        // Replaces the 2 set by the constructor, and must happen before the read, which checks the
        // counts in the file against it.
        t.scene.numStencilNodes = c.numStencilNodes;
        EXPECT_EQ(t.read(c.lines), c.line);
    }
    MeasurementScene t;
    EXPECT_EQ(t.scene.readBestFitMeasurements(zlOutsidePath(t.path(QStringLiteral("missing.bfm")))), -1);
}

namespace
{

// A source listing of two best-fit points (name in token 8) and two joined points (numbered
// above 2, name in token 5): 1 part, 2 pivot count, 3 header, 4-5 best-fit rows, 6 part,
// 7 joined count, 8 header, 9-10 joined rows.
QStringList source()
{
    return {QStringLiteral("part_ID = 0"),
            QStringLiteral("pivotPartNodes = 2"),
            QStringLiteral("  n x y z nx ny nz name  "),
            QStringLiteral("1 0 0 0 0 0 0 P1"),
            QStringLiteral("2 0 0 0 0 0 0 P2"),
            QStringLiteral("part_ID = 1"),
            QStringLiteral("joinedPartNodes = 2"),
            QStringLiteral("n x y z name"),
            QStringLiteral("3 0 0 0 J1"),
            QStringLiteral("4 0 0 0 J2")};
}

// Seventeen comma-separated fields: the position in 7, 8, 9, the normal in 13, 14, 15.
QString cwbRow(const QString& name, const QString& position, const QString& normal)
{
    // Position and normal are each passed as three fields with their commas, which gives 1 + 5 + 3
    // + 3 + 3 + 2 = 17 fields. The fillers are not numbers, so a lookup that took a wrong column
    // would fail instead of giving a wrong value.
    return name + QStringLiteral(",f2,f3,f4,f5,f6,") + position + QStringLiteral(",f10,f11,f12,") + normal +
           QStringLiteral(",f16,f17");
}

// The lookup text of the best-fit points. The rows are parted by an empty line and end in
// different line ends, both of which the conversion has to bear. The normal (3, 0, 4) has length 5
// and so gives 0.6, 0 and 0.8; the zero normal of P2 has no length to divide by and stays zero.
const QString kCwb = cwbRow(QStringLiteral("P1"), QStringLiteral("1.5,-2.5,3.25"), QStringLiteral("3,0,4")) +
                     QStringLiteral("\r\n\r\n") +
                     cwbRow(QStringLiteral("P2"), QStringLiteral("4,5,6"), QStringLiteral("0,0,0")) +
                     QStringLiteral("\n");
// The lookup text of the joined points: a lone carriage return ends a line too, blanks after the
// commas are allowed, and empty fields are dropped. For J2 that leaves 1e-05, -0.5 and 12345678 as
// x, y and z.
const QString kOwb = QStringLiteral("J1, 7, 8, 9\rJ2,1e-05,,-0.5,12345678\r\n");

struct ConversionScene : zlBestFitTestScene {
    ConversionScene()
    {
        scene.numStencilNodes = 2;
        // The conversion refuses to run while this list is empty, so it gets entries here. The
        // tests expect nothing of their content.
        scene.bestFitPoints.resize(4);
    }
    // Writes the listing under the given name, since the name of the source decides how positions
    // and normals are turned, and converts it to out.bfm. The two lookup texts are passed as
    // strings, not as files.
    int convert(const QString& sourceName, const QStringList& lines, const QString& cwb = kCwb,
                const QString& owb = kOwb)
    {
        return scene.convertBestFitMeasurements(zlOutsidePath(write(sourceName, zlCrlf(lines))),
                                                zlOutsidePath(path(QStringLiteral("out.bfm"))), cwb, owb);
    }
    QString output() const { return QString::fromLatin1(zlReadFileBytes(path(QStringLiteral("out.bfm")))); }
};

} // namespace

TEST(BestFitConversion, LeftSideLooksUpPositionsAndNormals)
{
    ConversionScene t;
    ASSERT_EQ(t.convert(QStringLiteral("run_left.txt"), source()), 0);
    // The coordinates in the listing itself are all 0, so the numbers expected here can only come
    // from the lookup texts. Header lines lose their outer blanks, and numbers are written with
    // six significant digits: 12345678 becomes 1.23457e+07.
    EXPECT_EQ(t.output(), QStringLiteral("part_ID = 0\r\n"
                                         "pivotPartNodes = 2\r\n"
                                         "n x y z nx ny nz name\r\n"
                                         "1   1.5  -2.5  3.25   0.6  0  0.8  P1\r\n"
                                         "2   4  5  6   0  0  0  P2\r\n"
                                         "part_ID = 1\r\n"
                                         "joinedPartNodes = 2\r\n"
                                         "n x y z name\r\n"
                                         "3   7  8  9  J1\r\n"
                                         "4   1e-05  -0.5  1.23457e+07  J2\r\n"));

    // The written file reads as measurements.
    ASSERT_EQ(t.scene.readBestFitMeasurements(zlOutsidePath(t.path(QStringLiteral("out.bfm")))), 0);
    // The part lines of the listing pass through the conversion unchanged and are read back as
    // parts 0 and 1.
    EXPECT_EQ(t.scene.slotParts, QVector<int>({0, 1}));
    ASSERT_EQ(t.scene.bestFitMeasurements.size(), 4);
    EXPECT_EQ(t.scene.bestFitMeasurements[0].name, QStringLiteral("P1"));
    EXPECT_FLOAT_EQ(t.scene.bestFitMeasurements[0].nx, 0.6f);
    EXPECT_EQ(t.scene.bestFitMeasurements[3].x, 1e-5f);
}

TEST(BestFitConversion, RightSideNegatesBestFitPositionsAndTurnsTheNormal)
{
    ConversionScene t;
    // The same listing and lookup texts as for the left side; only the source's name differs. For
    // P1 the y of the position goes from -2.5 to 2.5, and the unit normal (0.6, 0, 0.8) becomes
    // (0.8, 0, 0.6).
    ASSERT_EQ(t.convert(QStringLiteral("run_right.txt"), source()), 0);
    // Splitting at the line feed leaves the carriage return at the end of each entry, hence the \r
    // in the expected lines. The size is tested with ASSERT because the indexes below would
    // otherwise run past the list.
    const QStringList lines = t.output().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[3], QStringLiteral("1   1.5  2.5  3.25   0.8  0  0.6  P1\r"));
    EXPECT_EQ(lines[4], QStringLiteral("2   4  -5  6   0  0  0  P2\r"));
    EXPECT_EQ(lines[8], QStringLiteral("3   7  8  9  J1\r")) << "joined points keep their position";
}

TEST(BestFitConversion, NameMatchesTheFirstLineContainingIt)
{
    ConversionScene t;
    // The row of P10 is put before the others. Since "P10" contains "P1", the search for P1 stops
    // there and takes 100, 200, 300 and the normal (0, 0, 2), scaled to (0, 0, 1). The order of
    // rows in a lookup text therefore matters when one name is part of another.
    const QString cwb =
        cwbRow(QStringLiteral("P10"), QStringLiteral("100,200,300"), QStringLiteral("0,0,2")) +
        QStringLiteral("\r\n") + kCwb;
    ASSERT_EQ(t.convert(QStringLiteral("run.txt"), source(), cwb), 0);
    EXPECT_EQ(t.output().split(QLatin1Char('\n'))[3], QStringLiteral("1   100  200  300   0  0  1  P1\r"));
    EXPECT_EQ(zlFindLineContaining({QStringLiteral("ab"), QStringLiteral("xP1y"), QStringLiteral("P1")},
                                   QStringLiteral("P1")),
              QStringLiteral("xP1y"));
    // The search heeds upper and lower case, and gives an empty string when no line matches.
    EXPECT_EQ(zlFindLineContaining({QStringLiteral("p1")}, QStringLiteral("P1")), QString());
}

// The result is the line number in the source listing, even when the bad data is in a lookup text.
// The sections are written one at a time: an error in the best-fit rows leaves no output, one in
// the joined rows leaves the finished best-fit section and nothing of the joined one.
TEST(BestFitConversion, FailuresAndWhatStaysWritten)
{
    struct Case {
        const char* what;
        QStringList lines;
        QString cwb;
        QString owb;
        int result;
        QString written;
    };
    // What a failure in the joined section leaves behind: the first five lines. The second part
    // line is not among them, although it was read before the error.
    const QString firstBlock =
        QStringLiteral("part_ID = 0\r\npivotPartNodes = 2\r\nn x y z nx ny nz name\r\n"
                       "1   1.5  -2.5  3.25   0.6  0  0.8  P1\r\n2   4  5  6   0  0  0  P2\r\n");
    const Case cases[] = {
        {"best-fit name not looked up", replaced(source(), 5, QStringLiteral("2 0 0 0 0 0 0 P7")), kCwb, kOwb,
         5, QString()},
        {"best-fit row without its name token", replaced(source(), 4, QStringLiteral("1 0 0 0 0 0 0")), kCwb,
         kOwb, 4, QString()},
        {"lookup row of sixteen fields", source(), QStringLiteral("P1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"),
         kOwb, 4, QString()},
        {"lookup normal not a number", source(),
         cwbRow(QStringLiteral("P1"), QStringLiteral("1,2,3"), QStringLiteral("0,x,1")) +
             QStringLiteral("\n") + kCwb,
         kOwb, 4, QString()},
        {"joined name not looked up", source(), kCwb, QStringLiteral("J1,1,2,3"), 10, firstBlock},
        {"joined row without its name token", replaced(source(), 9, QStringLiteral("3 0 0 0")), kCwb, kOwb, 9,
         firstBlock},
        {"joined lookup with a bad field", source(), kCwb, QStringLiteral("J1,1,b,3\nJ2,1,2,3"), 9,
         firstBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConversionScene t;
        EXPECT_EQ(t.convert(QStringLiteral("run.txt"), c.lines, c.cwb, c.owb), c.result);
        EXPECT_EQ(t.output(), c.written);
    }
}

// These conditions are tested before the output is opened, so a refused conversion neither creates
// nor empties a file.
TEST(BestFitConversion, PreconditionsGiveMinusOne)
{
    ConversionScene t;
    const QString src = t.write(QStringLiteral("run.txt"), zlCrlf(source()));
    const QString out = t.path(QStringLiteral("out.bfm"));
    EXPECT_EQ(t.scene.convertBestFitMeasurements(zlOutsidePath(t.path(QStringLiteral("none.txt"))),
                                                 zlOutsidePath(out), kCwb, kOwb),
              -1);
    // A source that exists but holds only line ends counts as empty and is refused like a missing
    // one.
    EXPECT_EQ(
        t.scene.convertBestFitMeasurements(zlOutsidePath(t.write(QStringLiteral("empty.txt"), "\r\n\n")),
                                           zlOutsidePath(out), kCwb, kOwb),
        -1);
    EXPECT_EQ(
        t.scene.convertBestFitMeasurements(
            zlOutsidePath(src), zlOutsidePath(t.path(QStringLiteral("no/such/folder/out.bfm"))), kCwb, kOwb),
        -1);
    // The output named like the source would empty it.
    EXPECT_EQ(t.scene.convertBestFitMeasurements(zlOutsidePath(src), zlOutsidePath(src), kCwb, kOwb), -1);
    // The source must still have its bytes after the refused call, which shows that the comparison
    // of the two names comes before the opening for writing.
    EXPECT_EQ(zlReadFileBytes(src), zlCrlf(source()));
    t.scene.bestFitPoints.clear();
    EXPECT_EQ(t.scene.convertBestFitMeasurements(zlOutsidePath(src), zlOutsidePath(out), kCwb, kOwb), -1);
    // The same output path was used in several refused calls above; that it does not exist covers
    // those calls together.
    EXPECT_FALSE(QFile::exists(out));
}
