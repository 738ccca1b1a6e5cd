// Best-fit gaps: the node match and gap of every best-fit point, the gaps of the additional
// points, the gap file's bytes and both readers with their format errors by line number.
#include "best_fit_test_scene.h"
#include "foundation/outside_path.h"
#include "qt_print.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

// Gaps 0.25 (normal scaled by 2), 1.5 (by 4), 0 (zero normal) and 0.5 (normal along -x).
QStringList measurementLines()
{
    // The gap is the pivot position minus the joined one, taken along the normal scaled to length
    // 1. For P1 that is 0.5 - 0.25 = 0.25, whatever the normal's length. For P4 the difference is
    // (-0.5, 0, 0) and the unit normal (-1, 0, 0), so the gap is +0.5. The joined rows have no
    // names, as the gap file takes its names from the pattern.
    return {QStringLiteral("part_ID = 0"),
            QStringLiteral("pivotPartNodes = 4"),
            QStringLiteral("n x y z nx ny nz name"),
            QStringLiteral("1 0 0 0.5 0 0 2 M1"),
            QStringLiteral("2 8 0 1.5 0 0 4 M2"),
            QStringLiteral("3 8 8 1 0 0 0 M3"),
            QStringLiteral("4 0 8 0 -2 0 0 M4"),
            QStringLiteral("part_ID = 1"),
            QStringLiteral("joinedPartNodes = 4"),
            QStringLiteral("n x y z name"),
            QStringLiteral("1 0 0 0.25"),
            QStringLiteral("2 8 0 0"),
            QStringLiteral("3 8 8 0"),
            QStringLiteral("4 0.5 8 0")};
}

// The file that the pattern, these measurements and the nodes of GapScene give; worked out by
// hand (the additional point (2, 4) lies in the best-fit square of the values 0.25, 1.5, 0, 0.5
// at its corners: 0.25 + 2 (1.25 / 8) + 4 (0.25 / 8) + 8 (-1.75 / 64) = 0.46875).
const char kGolden[] = " numBestFitNodes = 4\r\n"
                       " partsIndex = 0  1\r\n"
                       " n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n"
                       "  1  502  0  0  0  0.25   P1\r\n"
                       "  2  503  8  0  0  1.5   P2\r\n"
                       "  3  505  8  8  0  0   P3\r\n"
                       "  4  506  0  8  0  0.5   P4\r\n"
                       " numAddNodes = 1\r\n"
                       " n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n"
                       "  5  508  2  4  0  0.46875   A5\r\n"
                       " QuadranglesBF = 1\r\n"
                       "  1  2  3  4\r\n"
                       " QuadranglesAdd = 1\r\n"
                       "  1  5  3  4\r\n";

// A scene whose net nodes have the ids 501 to 508, placed so that each best-fit point tests
// another rule of the node match. The constructor adds only the nodes; load() has to run before
// gaps can be written.
struct GapScene : zlBestFitTestScene {
    GapScene()
    {
        // Pivot part 0, joined part 1. P1: the joined node at distance 0 does not stop the scan,
        // the pivot node within 1e-5 after it does. P2: the first of two nodes at distance 1.
        // P3: no pivot node within 1e-5, so the nearest, a joined node. P4: the first pivot node
        // within 1e-5 wins over a nearer one after it. A5: the node 1 above it.
        addNetNode(base, 1, zlV3d(0, 0, 0), 501);
        addNetNode(base, 0, zlV3d(0, 0, 5e-6f), 502);
        addNetNode(base, 0, zlV3d(8, 0, 1), 503);
        addNetNode(base, 0, zlV3d(8, 0, -1), 504);
        addNetNode(base, 1, zlV3d(8, 8, 0), 505);
        addNetNode(base, 0, zlV3d(0, 8, 9e-6f), 506);
        addNetNode(base, 0, zlV3d(0, 8, 0), 507);
        addNetNode(base, 0, zlV3d(2, 4, 1), 508);
    }
    // The order matters: reading the pattern clears the measurements and the working list, so the
    // points are restored after it and the measurements read last. A failed ASSERT leaves only
    // this function, and the calling test goes on.
    void load()
    {
        ASSERT_EQ(readPattern(), 0);
        scene.restoreBestFitPoints();
        ASSERT_EQ(scene.readBestFitMeasurements(
                      zlOutsidePath(write(QStringLiteral("m.bfm"), zlCrlf(measurementLines())))),
                  0);
    }
    QString text(const QString& name) const { return QString::fromLatin1(zlReadFileBytes(path(name))); }
};

QStringList goldenLines()
{
    // The text ends with a line end, which would give an empty last entry; skipping it leaves
    // exactly the 14 lines. Their leading blanks stay.
    return QString::fromLatin1(kGolden).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Takes the list by value and a line number from 1, which must not exceed the size. Calls can be
// nested to change more than one line.
QStringList replaced(QStringList lines, int lineNumber, const QString& text)
{
    lines[lineNumber - 1] = text;
    return lines;
}

} // namespace

TEST(BestFitGap, WritesTheGapFileBesideTheMeasurements)
{
    GapScene t;
    t.load();
    // The argument is the path of the measurement file, not of the output: the gap file's name
    // comes from it by turning the last letter of the ending into "g".
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("m.bfm")))));
    EXPECT_EQ(t.text(QStringLiteral("m.bfg")), QString::fromLatin1(kGolden));
    // The gaps and node ids are also kept in the working list, not only written to the file. The
    // additional point gets its value from the best-fit gaps, so those must be worked out first.
    const QVector<zlStgPoint>& p = t.scene.bestFitPoints;
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p[0].value, 0.25f);
    EXPECT_EQ(p[2].value, 0.0f) << "a zero normal gives the gap 0";
    EXPECT_EQ(p[4].value, 0.46875f);
    EXPECT_EQ(p[4].name, QStringLiteral(" A5"));
    EXPECT_EQ(t.scene.bestFitPatternPoints[0].node, 0) << "the pattern's list is not changed";

    // The main window passes the name with its last "m" already turned into "g".
    QFile::remove(t.path(QStringLiteral("m.bfg")));
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("m.bfg")))));
    EXPECT_EQ(t.text(QStringLiteral("m.bfg")), QString::fromLatin1(kGolden));
}

// Works out one gap without any file being read. The normal (0, 3, 4) has length 5, so 1 * 0.6 + 2
// * 0.8 = 2.2; without the scaling the result would be 11.
TEST(BestFitGap, GapAlongAnObliqueNormal)
{
    zlBestFitTestScene t;
    t.scene.numStencilNodes = 1;
    t.scene.slotParts = {0, 1};
    t.scene.bestFitPoints = {zlMakeStgPoint(1, 2, 3)};
    zlBestFitPoint pivot;
    pivot.x = 1;
    pivot.y = 2;
    pivot.z = 3;
    pivot.ny = 3;
    pivot.nz = 4;
    zlBestFitPoint joined;
    joined.x = 1;
    joined.y = 1;
    joined.z = 1;
    // The pivot points come first and the joined points after them, so with one best-fit point
    // index 0 is matched with index 1.
    t.scene.bestFitMeasurements = {pivot, joined};
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("one.bfm")))));
    // (0, 1, 2) . (0, 0.6, 0.8)
    EXPECT_FLOAT_EQ(t.scene.bestFitPoints[0].value, 2.2f);
    // With no net node to match, the id becomes -1 and the file is still written.
    EXPECT_EQ(t.scene.bestFitPoints[0].node, -1) << "no net node";
}

TEST(BestFitGap, NetWithTheMostNodesGivesTheIds)
{
    GapScene t;
    t.load();
    // The second net repeats the eight nodes of the base, moved up by 0.5 and with the ids 600 to
    // 607, so an id tells from which net it was taken.
    zlCalcNet* further = t.addNet();
    const zlV3d shift(0, 0, 0.5f);
    for (int i = 0; i < 8; ++i) {
        // A copy, not a reference, since addNetNode adds to the scene's nodes while the loop still
        // reads from them.
        const zlNetNode n = t.scene.nodes.at(i);
        t.addNetNode(further, n.partIndex, n.position + shift, 600 + i);
    }
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("m.bfm")))));
    EXPECT_EQ(t.scene.bestFitPoints[1].node, 503) << "equal counts: the base net";
    // The ninth node tips the choice. It lies far from the points, so it changes which net is used
    // but is never the nearest node itself.
    t.addNetNode(further, 0, zlV3d(100, 100, 100), 699);
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("m.bfm")))));
    EXPECT_EQ(t.scene.bestFitPoints[0].node, 600) << "the further net has more nodes; nearest of them";
    // P2 is at (8, 0, 0). Its two nodes at z 1 and -1 have moved to 1.5 and -0.5, so the tie of
    // the base net is gone and the second one wins.
    EXPECT_EQ(t.scene.bestFitPoints[1].node, 603) << "(8, 0, -0.5) is the nearer one now";
}

TEST(BestFitGap, TooFewMeasurementsWriteNothing)
{
    GapScene t;
    t.load();
    // Four best-fit points need eight measurements, four pivot and four joined; seven are left.
    // The count is tested before anything is changed, so the points keep the value -100 and their
    // first node numbers.
    t.scene.bestFitMeasurements.removeLast();
    EXPECT_FALSE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("m.bfm")))));
    EXPECT_FALSE(QFile::exists(t.path(QStringLiteral("m.bfg"))));
    EXPECT_EQ(t.scene.bestFitPoints[0].value, -100.0f);
    EXPECT_EQ(t.scene.bestFitPoints[0].node, 0);
}

TEST(BestFitGap, NeverWritesOverTheMeasurementFile)
{
    GapScene t;
    ASSERT_EQ(t.readPattern(), 0);
    t.scene.restoreBestFitPoints();
    // This name does not end like a measurement file, so there is no last letter to change. The
    // ending is appended instead, which keeps the output apart from the input.
    const QString measured = t.write(QStringLiteral("converted.txt"), zlCrlf(measurementLines()));
    ASSERT_EQ(t.scene.readBestFitMeasurements(zlOutsidePath(measured)), 0);
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(measured)));
    EXPECT_EQ(zlReadFileBytes(measured), zlCrlf(measurementLines()));
    EXPECT_EQ(t.text(QStringLiteral("converted.txt.bfg")), QString::fromLatin1(kGolden));

    // A folder that does not exist makes the call return false; the writer does not create it.
    EXPECT_FALSE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("no/folder/m.bfm")))))
        << "cannot be written";
}

TEST(BestFitGap, AdditionalPointTakesTheQuadrangleOfTheNearestBestFitPoint)
{
    zlBestFitTestScene t;
    // Best-fit points 1-4 on a square with the values x + y, 5 and 6 beside it with 100.
    t.scene.bestFitPoints = {zlMakeStgPoint(0, 0, 0, 0),   zlMakeStgPoint(4, 0, 0, 4),
                             zlMakeStgPoint(4, 4, 0, 8),   zlMakeStgPoint(0, 4, 0, 4),
                             zlMakeStgPoint(8, 0, 0, 100), zlMakeStgPoint(8, 4, 0, 100),
                             zlMakeStgPoint(2, 2, 5, -100)};
    t.scene.numStencilNodes = 6;
    t.scene.numAddNodes = 1;
    // Point 7 is equally far from points 1 to 4: point 1 is taken, whose first quadrangle is
    // the second in the list.
    t.scene.gapQuadrangles = {{{2, 5, 6, 3}}, {{1, 2, 3, 4}}, {{1, 5, 6, 4}}};
    t.scene.numQuadrangles = 3;
    // The argument is an index from 0, so 6 is point 7, while the corners in the quadrangles count
    // from 1.
    EXPECT_EQ(t.scene.addNodeGap(6), 4.0f);

    // Only best-fit quadrangles count.
    t.scene.numQuadrangles = 1;
    t.scene.numAddQuadrangles = 2;
    EXPECT_EQ(t.scene.addNodeGap(6), 0.0666f);
    // A quadrangle degenerate in x and y.
    t.scene.numQuadrangles = 3;
    // Points 2 and 3 move onto point 4 at (0, 4). They stay as far from point 7 as before, so
    // point 1 is still taken, but its first quadrangle now has no extent in x. The third one also
    // has corner 1 and would do, yet the search does not go on to it.
    t.scene.bestFitPoints[1].y = 4;
    t.scene.bestFitPoints[1].x = 0;
    t.scene.bestFitPoints[2].x = 0;
    EXPECT_EQ(t.scene.addNodeGap(6), 0.0666f);
    // No best-fit points.
    t.scene.numStencilNodes = 0;
    EXPECT_EQ(t.scene.addNodeGap(6), 0.0666f);
    // Index 7 is past the seven points and gives the fixed value too.
    EXPECT_EQ(t.scene.addNodeGap(7), 0.0666f);
}

TEST(BestFitGapFile, WrittenFileReadsBack)
{
    GapScene t;
    t.load();
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("m.bfm")))));
    // What the first scene holds after writing is the measure for the second, which knows nothing
    // but the file.
    const QVector<zlStgPoint> written = t.scene.bestFitPoints;
    const std::vector<std::array<int32_t, 4>> quads = t.scene.gapQuadrangles;

    zlBestFitTestScene r;
    ASSERT_EQ(r.scene.readBestFitGapFile(zlOutsidePath(t.path(QStringLiteral("m.bfg")))), 0);
    EXPECT_EQ(r.scene.numStencilNodes, 4);
    EXPECT_EQ(r.scene.numAddNodes, 1);
    EXPECT_EQ(r.scene.numQuadrangles, 1);
    EXPECT_EQ(r.scene.numAddQuadrangles, 1);
    EXPECT_EQ(r.scene.slotParts, QVector<int>({0, 1}));
    EXPECT_EQ(r.scene.gapQuadrangles, quads);
    ASSERT_EQ(r.scene.bestFitPoints.size(), 5);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const zlStgPoint& a = r.scene.bestFitPoints[k];
        EXPECT_EQ(a.node, written[k].node);
        EXPECT_EQ(a.position(), written[k].position());
        EXPECT_EQ(a.value, written[k].value);
        EXPECT_EQ(a.name, written[k].name) << "with its leading blank";
        // The reader fills both lists, so a later restoreBestFitPoints gives back the points of
        // the gap file and not an empty list.
        EXPECT_EQ(r.scene.bestFitPatternPoints[k].name, written[k].name);
    }
    // This call writes the scene as it is to exactly the path given and works out no gaps. Equal
    // bytes after reading and writing again show that nothing of the file is lost.
    ASSERT_TRUE(r.scene.writeBestFitGapFile(zlOutsidePath(r.path(QStringLiteral("again.bfg")))));
    EXPECT_EQ(QString::fromLatin1(zlReadFileBytes(r.path(QStringLiteral("again.bfg")))),
              QString::fromLatin1(kGolden));
}

TEST(BestFitGapFile, WithoutAdditionalPointsTheReaderFailsAtTheSecondHeader)
{
    GapScene t;
    t.load();
    ASSERT_TRUE(t.scene.writeBestFitGap(zlOutsidePath(t.path(QStringLiteral("m.bfm")))));
    // The counts and the lists have to be cut together: the last point and the last quadrangle are
    // the additional ones, because both lists keep the best-fit entries first.
    t.scene.numAddNodes = 0;
    t.scene.numAddQuadrangles = 0;
    t.scene.bestFitPoints.removeLast();
    t.scene.gapQuadrangles.pop_back();
    ASSERT_TRUE(t.scene.writeBestFitGapFile(zlOutsidePath(t.path(QStringLiteral("none.bfg")))));
    EXPECT_EQ(t.text(QStringLiteral("none.bfg")),
              QString::fromLatin1(kGolden).section(QStringLiteral(" numAddNodes"), 0, 0) +
                  QStringLiteral(" numAddNodes = 0\r\n n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n"
                                 " QuadranglesBF = 1\r\n  1  2  3  4\r\n QuadranglesAdd = 0\r\n"));
    EXPECT_EQ(t.scene.readBestFitGapFile(zlOutsidePath(t.path(QStringLiteral("none.bfg")))), 9);

    // No best-fit points: nothing is written.
    t.scene.numStencilNodes = 0;
    EXPECT_FALSE(t.scene.writeBestFitGapFile(zlOutsidePath(t.path(QStringLiteral("empty.bfg")))));
    EXPECT_FALSE(QFile::exists(t.path(QStringLiteral("empty.bfg"))));
}

TEST(BestFitGapFile, ReaderAcceptsWhatThePatternReaderWouldNot)
{
    struct Case {
        const char* what;
        QStringList lines;
    };
    const Case cases[] = {
        {"additional quadrangle count 0", replaced(goldenLines(), 13, QStringLiteral("QuadranglesAdd = 0"))},
        {"additional quadrangle count -1",
         replaced(goldenLines(), 13, QStringLiteral("QuadranglesAdd = -1"))},
        {"rows numbered anyhow", replaced(goldenLines(), 4, QStringLiteral("  x  502  0  0  0  0.25   P1"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlBestFitTestScene t;
        EXPECT_EQ(
            t.scene.readBestFitGapFile(zlOutsidePath(t.write(QStringLiteral("g.bfg"), zlCrlf(c.lines)))), 0);
        EXPECT_EQ(t.scene.bestFitPoints.size(), 5);
    }
    zlBestFitTestScene t;
    // Ids that are not integers become 0 here instead of an error, for the parts as well as for a
    // row's node. The part line may name more than two parts, and a row needs six tokens, with the
    // name left out.
    QStringList lines = replaced(goldenLines(), 2, QStringLiteral("partsIndex = a 1 2"));
    lines = replaced(lines, 5, QStringLiteral("2 node 8 0 0 1.5"));
    ASSERT_EQ(t.scene.readBestFitGapFile(zlOutsidePath(t.write(QStringLiteral("g.bfg"), zlCrlf(lines)))), 0);
    EXPECT_EQ(t.scene.slotParts, QVector<int>({0, 1, 2}));
    EXPECT_EQ(t.scene.bestFitPoints[1].node, 0);
    EXPECT_EQ(t.scene.bestFitPoints[1].name, QString());
}

TEST(BestFitGapFile, FormatErrorsGiveTheirLineNumber)
{
    struct Case {
        const char* what;
        QStringList lines;
        int line;
    };
    const QStringList g = goldenLines();
    const Case cases[] = {
        {"no count line, header after the part line", g.mid(1), 2},
        {"no count line, header first", g.mid(2), 1},
        {"count line of four tokens", replaced(g, 1, QStringLiteral("numBestFitNodes = 4 4")), 1},
        {"part line of three tokens", replaced(g, 2, QStringLiteral("partsIndex = 0")), 2},
        {"row of five tokens", replaced(g, 5, QStringLiteral("2 503 8 0 0")), 5},
        {"row with a bad gap", replaced(g, 6, QStringLiteral("3 505 8 8 0 gap P3")), 6},
        {"additional row with a bad x", replaced(g, 10, QStringLiteral("5 508 x 4 0 0.5 A5")), 10},
        {"additional header missing", replaced(g, 9, QStringLiteral("columns")), 10},
        {"best-fit quadrangle keyword missing", replaced(g, 11, QStringLiteral("Quadrangles = 1")), 11},
        {"best-fit quadrangle count 0", replaced(g, 11, QStringLiteral("QuadranglesBF = 0")), 11},
        {"corner past the points", replaced(g, 12, QStringLiteral("1 2 3 6")), 12},
        {"additional quadrangle line of two tokens", replaced(g, 13, QStringLiteral("QuadranglesAdd =1")),
         13},
        {"file ends before the additional quadrangles", g.mid(0, 12), 13},
        {"additional quadrangle row of three", replaced(g, 14, QStringLiteral("1 5 3")), 14},
        {"file ends inside the rows", g.mid(0, 6), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlBestFitTestScene t;
        EXPECT_EQ(
            t.scene.readBestFitGapFile(zlOutsidePath(t.write(QStringLiteral("g.bfg"), zlCrlf(c.lines)))),
            c.line);
    }
    zlBestFitTestScene t;
    t.scene.bestFitLoaded = true;
    // The flag is cleared even when the file cannot be opened, so a failed call also ends the
    // loaded state from before.
    EXPECT_EQ(t.scene.readBestFitGapFile(zlOutsidePath(t.path(QStringLiteral("missing.bfg")))), -1);
    EXPECT_FALSE(t.scene.bestFitLoaded) << "cleared first";
}

// This reader takes only the part ids and the gaps and needs points that are already there. The
// first row goes to the first point and so on; number, node, position and name in the row are not
// compared with the point.
TEST(BestFitGapValues, FillsTheLoadedPointsInOrder)
{
    GapScene t;
    ASSERT_EQ(t.readPattern(), 0);
    t.scene.restoreBestFitPoints();
    QStringList lines = goldenLines();
    lines = replaced(lines, 2, QStringLiteral(" partsIndex = 2  3"));
    // Everything in the row except the gap differs from the loaded point P1, so the checks at the
    // end show which fields are taken over.
    lines = replaced(lines, 4, QStringLiteral("  1  9  50  50  50  -0.5   Other"));
    ASSERT_EQ(t.scene.readBestFitGapValues(zlOutsidePath(t.write(QStringLiteral("g.bfg"), zlCrlf(lines)))),
              0);
    EXPECT_EQ(t.scene.slotParts, QVector<int>({2, 3}));
    const float values[] = {-0.5f, 1.5f, 0.0f, 0.5f, 0.46875f};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(t.scene.bestFitPoints[k].value, values[k]) << k;
    EXPECT_EQ(t.scene.bestFitPoints[0].node, 0) << "node, position and name stay";
    EXPECT_EQ(t.scene.bestFitPoints[0].x, 0.0f);
    EXPECT_EQ(t.scene.bestFitPoints[0].name, QStringLiteral(" P1"));

    // Two rows for five points: the file ends early, at the line after its last; the entry read
    // keeps its new value, the entries after it keep theirs.
    ASSERT_EQ(t.scene.readBestFitGapValues(zlOutsidePath(t.write(
                  QStringLiteral("two.bfg"),
                  zlCrlf({QStringLiteral("1 0 0 0 0 7"), QStringLiteral("2 0 0 0 0 8 P2 nodeIDs")})))),
              3);
    EXPECT_EQ(t.scene.bestFitPoints[0].value, 7.0f);
    // A header has seven tokens, enough for a row, and is known by the text "nodeID". The second
    // line here contains it within "nodeIDs", so its 8 is not used, and the file ends with one of
    // five points filled.
    EXPECT_EQ(t.scene.bestFitPoints[1].value, 1.5f) << "a row naming nodeID is passed over";
    EXPECT_EQ(t.scene.bestFitPoints[2].value, 0.0f);
}

TEST(BestFitGapValues, Failures)
{
    struct Case {
        const char* what;
        QStringList lines;
        int result;
    };
    const QStringList g = goldenLines();
    QStringList surplus = g;
    surplus.insert(11, QStringLiteral("  6  0  1  1  1  0.5  extra"));
    surplus.insert(12, QStringLiteral("  7  0  1  1  1  0.5  extra"));
    // The part line is held to stricter rules than in readBestFitGapFile, which accepts a third
    // part and turns an id that is not an integer into 0.
    const Case cases[] = {
        {"part line of five tokens", replaced(g, 2, QStringLiteral(" partsIndex = 0  1  2")), 2},
        {"part id not an integer", replaced(g, 2, QStringLiteral(" partsIndex = 0  b")), 2},
        {"gap not a number", replaced(g, 7, QStringLiteral("  4  506  0  8  0  gap   P4")), 7},
        {"rows beyond the points", surplus, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GapScene t;
        ASSERT_EQ(t.readPattern(), 0);
        t.scene.restoreBestFitPoints();
        EXPECT_EQ(
            t.scene.readBestFitGapValues(zlOutsidePath(t.write(QStringLiteral("g.bfg"), zlCrlf(c.lines)))),
            c.result);
    }
    // No pattern is read here, so the scene has net nodes but no points.
    GapScene t;
    EXPECT_EQ(t.scene.readBestFitGapValues(zlOutsidePath(t.write(QStringLiteral("g.bfg"), zlCrlf(g)))), -2)
        << "no points, tested before the file";
    EXPECT_EQ(t.scene.readBestFitGapValues(zlOutsidePath(t.path(QStringLiteral("missing.bfg")))), -2);
    // One point is enough to get past the first test, and only then does the missing file show as
    // -1.
    t.scene.bestFitPoints.resize(1);
    EXPECT_EQ(t.scene.readBestFitGapValues(zlOutsidePath(t.path(QStringLiteral("missing.bfg")))), -1);
}
