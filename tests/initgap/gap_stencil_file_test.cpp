// The gap stencil text file: the writer's lines, reading a written file back, the format errors
// by line number, the rewrite question, the degenerate warning and the stencil points' gaps.
#include "initgap_test_scene.h"

#include "foundation/message_tables.h"

#include <gtest/gtest.h>

namespace
{

// Every line ends with CR LF, the last one too, so a list that ends in an empty string still
// yields a terminated empty line.
QByteArray crlf(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// A slot of parts 1 and 2: four points on the unit square at z = 0 (1 and 2 masters), one
// quadrangle.
QStringList slotLines(const QString& slotPartsLine = QStringLiteral("slotParts1 = 1 2"))
{
    // A negative nodeID marks a slave, a positive one a master; the digits are the ids of the
    // nodes StencilScene adds. The slaves carry the gap 7, which no master has, so a reader that
    // kept the file's slave value instead of working it out would show up. The two blanks in "B
    // 2" test how a name of several words is put together again.
    return {slotPartsLine,
            QStringLiteral("numStencilNodes = 4 : n nodeID x y z GAP point_name"),
            QStringLiteral(" 1  11  0 0 0  0.5  \t A1"),
            QStringLiteral(" 2  12  1 0 0  1.5  \t A2"),
            QStringLiteral(" 3  -13  1 1 0  7  \t B  2"),
            QStringLiteral(" 4  -14  0 1 0  7  \t B1"),
            QString(),
            QStringLiteral("NumQuadrangles = 1"),
            QStringLiteral("1  2  3  4  ")};
}

// These three lines come before slotLines(), so line k of a slot has index k + 3 in the joined
// list: the count line is at 4, the points at 5 to 8, the empty line at 9 and the quadrangle at
// 11. The argument only sets the number written; a test that gives 1 or 2 must insert as many
// point lines at index 3.
QStringList header(int points = 0)
{
    return {QStringLiteral("method = 0"), QStringLiteral("numSlots = 1"),
            QStringLiteral("numPoints = %1 : pivotPart slotPart x y z Nx Ny Nz").arg(points)};
}

// The nodes get the scene indices 0 to 4 in the order added, and the tests compare against those
// indices. Ids 11 to 14 belong to part 1 and lie on the corners of slotLines(); the one node of
// part 0 stands apart at z = 5 with a normal of its own. Part 2 has no node here, although the
// slot names it.
struct StencilScene : zlInitGapTestScene {
    StencilScene()
    {
        addNode(1, zlV3d(0, 0, 0), 11);
        addNode(1, zlV3d(1, 0, 0), 12);
        addNode(1, zlV3d(1, 1, 0), 13, zlV3d(0, 0, -1));
        addNode(1, zlV3d(0, 1, 0), 14);
        addNode(0, zlV3d(0, 0, 5), 20, zlV3d(0.6f, 0.8f, 0));
    }
    // The result is the reader's status: 0 for a file read, a positive number for the line at
    // fault, -1 for a file that cannot be opened and -2 for a slot without a master.
    int read(const QStringList& lines)
    {
        return scene.readGapStencil(zlOutsidePath(write(QStringLiteral("s.stg"), crlf(lines))));
    }
};

} // namespace

TEST(GapStencilFile, ReadsASlotIntoANewSet)
{
    StencilScene t;
    ASSERT_EQ(t.read(header() + slotLines()), 0);
    ASSERT_EQ(t.scene.stgPointSets.size(), 1u);
    const zlStgPointSet& set = *t.scene.stgPointSets[0];
    EXPECT_EQ(set.partA, 1);
    EXPECT_EQ(set.partB, 2);
    // Masters and slaves hold the point numbers of the file, counted from 1, while point() counts
    // from 0: point(2) is the file's point 3.
    EXPECT_EQ(set.masters, QVector<int>({1, 2}));
    EXPECT_EQ(set.slaves, QVector<int>({3, 4}));
    EXPECT_EQ(set.point(2).name, QStringLiteral("B 2"));
    // The node is stored as its index in the scene, not as the id: -13 loses its sign, and id 13
    // is found at index 2.
    EXPECT_EQ(set.point(2).node, 2);
    ASSERT_EQ(set.quadrangles.size(), 1);
    EXPECT_EQ(set.quadrangles[0].masters, QVector<int>({1, 2}));
    // Slave values from the two masters along x.
    EXPECT_FLOAT_EQ(set.point(2).value, 1.5f);
    // Point 4 lies at x = 0 like master 1 and takes its 0.5; the 7 in the file is dropped.
    EXPECT_FLOAT_EQ(set.point(3).value, 0.5f);
    EXPECT_EQ(t.scene.slotParts, QVector<int>({1, 2}));
    EXPECT_EQ(t.scene.numStencilNodes, 4);
    EXPECT_EQ(t.scene.numQuadrangles, 1);
    ASSERT_EQ(t.scene.gapQuadrangles.size(), 1u);
    EXPECT_EQ(t.scene.gapQuadrangles[0], (std::array<int32_t, 4>{{1, 2, 3, 4}}));
    EXPECT_EQ(t.scene.stgPointSetVisible, std::vector<uint8_t>({0}));
    EXPECT_TRUE(t.logText().startsWith(QStringLiteral("Reading gap stencil from ")));
    // Progress started, set per point ((i + 1) * 256 / 4) and stopped.
    EXPECT_EQ(t.host.progressCalls,
              (QList<QPair<int, int>>{{0, 0}, {2, 64}, {2, 128}, {2, 192}, {2, 256}, {1, 0}}));
}

TEST(GapStencilFile, SavedFileHasTheWrittenFormAndReadsBackIntoTheSameSet)
{
    StencilScene t;
    ASSERT_EQ(t.read(header() + slotLines()), 0);
    zlStgPointSet& set = *t.scene.stgPointSets[0];
    // Both values have more digits than the file keeps, so the lines below show how each column is
    // rounded: six significant digits for a gap, seven for a coordinate.
    set.points[1].value = 1.23456789f;
    set.points[0].x = 0.123456789f;

    EXPECT_EQ(t.scene.writeGapStencilFiles(zlChosenOnCommandLine(t.path(QStringLiteral("saved")))), 1)
        << "\".stg\" is added";
    // The two parts of the set are added to the chosen name before the suffix.
    const QString saved = t.path(QStringLiteral("saved_1_2.stg"));
    const QString text = QString::fromLatin1(zlReadFileBytes(saved));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Twelve lines, the empty one before the quadrangles included, and the empty rest that split()
    // leaves after the last CR LF.
    ASSERT_EQ(lines.size(), 13);
    // The set was read from a file of method 0, yet the writer puts method 1.
    EXPECT_EQ(lines[0], QStringLiteral("method = 1"));
    EXPECT_EQ(lines[1], QStringLiteral("numSlots = 1"));
    EXPECT_EQ(lines[2], QStringLiteral("numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz"));
    EXPECT_EQ(lines[3], QStringLiteral("slotParts1 = 1 2"));
    EXPECT_EQ(lines[4], QStringLiteral("numStencilNodes = 4 : n nodeID x y z GAP point_name"));
    EXPECT_EQ(lines[5], QStringLiteral(" 1  11  1.234568e-01 0.000000e+00 0.000000e+00  0.5  \t A1"));
    EXPECT_EQ(lines[6], QStringLiteral(" 2  12  1.000000e+00 0.000000e+00 0.000000e+00  1.23457  \t A2"));
    // The slave is written with its id negated again and with the value it got on reading.
    // Changing the master's value directly does not work the slave out anew: it stays 1.5 although
    // point 2 now has 1.23457.
    EXPECT_EQ(lines[7], QStringLiteral(" 3  -13  1.000000e+00 1.000000e+00 0.000000e+00  1.5  \t B 2"));
    EXPECT_EQ(lines[9], QString());
    EXPECT_EQ(lines[10], QStringLiteral("NumQuadrangles = 1"));
    EXPECT_EQ(lines[11], QStringLiteral("1  2  3  4  "));
    EXPECT_EQ(lines[12], QString()) << "the last line ends with CR LF";

    // Read back with OK at the rewrite question: the same set, refilled in place.
    t.host.answers.enqueue(true);
    ASSERT_EQ(t.scene.readGapStencil(zlOutsidePath(saved)), 0);
    ASSERT_EQ(t.host.questions.size(), 1);
    EXPECT_EQ(t.host.questions[0].title, QStringLiteral("Read init gap stencil"));
    EXPECT_EQ(t.host.questions[0].text, QStringLiteral("Do you want to rewrite existing stencil?"));
    ASSERT_EQ(t.scene.stgPointSets.size(), 1u);
    const zlStgPointSet& back = *t.scene.stgPointSets[0];
    EXPECT_EQ(back.masters, QVector<int>({1, 2}));
    EXPECT_EQ(back.slaves, QVector<int>({3, 4}));
    EXPECT_EQ(back.point(2).name, QStringLiteral("B 2"));
    // The comparison is exact on purpose: the refilled point holds the rounded number of the file,
    // not the 1.23456789 that was in memory before.
    EXPECT_EQ(back.point(1).value, 1.23457f);
    EXPECT_EQ(back.point(0).x, 0.1234568f);
    EXPECT_EQ(back.quadrangles.size(), 1);
    EXPECT_EQ(t.host.calculateStates.size(), 1) << "method 1 without stencil points resets nothing";
}

// Cancelled at the rewrite question, or a slot that breaks on its quadrangle (refused before the
// question): the old set stays whole.
TEST(GapStencilFile, CancelAtTheRewriteQuestionKeepsTheSet)
{
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        StencilScene t;
        ASSERT_EQ(t.read(header() + slotLines()), 0);
        // With false the question is answered by a cancel. With true the answer stays in the
        // queue, because the broken quadrangle ends the reading first; had the question come
        // earlier, the OK would have let the old set be overwritten.
        t.host.answers.enqueue(confirmed);
        QStringList other = slotLines();
        // The gap 9 in place of 0.5 tells the new file's point from the kept one.
        other[2] = QStringLiteral(" 1  11  0 0 0  9  \t A1");
        if (confirmed)
            other[8] = QStringLiteral("1  2  3  "); // a quadrangle of three corners
        const int result = t.read(header() + other);
        // A cancel is not reported as a line at fault, so only the broken file gives a positive
        // result.
        EXPECT_EQ(result > 0, confirmed);
        ASSERT_EQ(t.scene.stgPointSets.size(), 1u);
        const zlStgPointSet& kept = *t.scene.stgPointSets[0];
        EXPECT_EQ(kept.point(0).value, 0.5f);
        EXPECT_EQ(kept.masters, QVector<int>({1, 2}));
        EXPECT_EQ(kept.slaves, QVector<int>({3, 4}));
        EXPECT_EQ(kept.quadrangles.size(), 1);
        // A file that breaks is refused before anything is asked.
        EXPECT_EQ(t.host.questions.size(), confirmed ? 0 : 1);
    }
}

// A slot without its part line reads into the set before it, starting from no masters, slaves
// and quadrangles.
TEST(GapStencilFile, SlotWithoutPartsStartsAfresh)
{
    StencilScene u;
    QStringList lines = header();
    lines[1] = QStringLiteral("numSlots = 2");
    lines += slotLines();
    // Without the slotParts line every index falls by one: 0 is the count line and 1 the first
    // point.
    QStringList second = slotLines().mid(1);
    // Point 1 turns from master to slave. Had the first slot's lists been kept, 1 would still be
    // among the masters.
    second[1] = QStringLiteral(" 1  -11  0 0 0  0.5  \t A1");
    lines += second;
    ASSERT_EQ(u.read(lines), 0);
    // The second slot names no parts, so it goes into the set of parts 1 and 2 instead of making
    // another.
    ASSERT_EQ(u.scene.stgPointSets.size(), 1u);
    const zlStgPointSet& set = *u.scene.stgPointSets[0];
    EXPECT_EQ(set.masters, QVector<int>({2}));
    EXPECT_EQ(set.slaves, QVector<int>({1, 3, 4}));
    ASSERT_EQ(set.quadrangles.size(), 1);
    // A quadrangle lists just those of its corners that are masters in this slot; of 1, 2, 3 and 4
    // that leaves 2.
    EXPECT_EQ(set.quadrangles[0].masters, QVector<int>({2}));
}

TEST(GapStencilFile, FormatErrorsGiveTheOneBasedLineNumberAndTheFault)
{
    // Empty lines are dropped and not counted: the quadrangle lines are one number up. The fault is
    // registered in words with the file's name.
    struct Case {
        const char* what;
        QStringList lines;
        // A positive result is the line number after empty lines are dropped. The count line at
        // index 4 gives 5, while the quadrangle at index 11 gives 11 and not 12, as the empty line
        // at index 9 is left out.
        int result;
        const char* fault;
    };
    QStringList noComment = header() + slotLines();
    noComment[4] = QStringLiteral("numStencilNodes = 4");
    QStringList withoutNodeId = header() + slotLines();
    // The rows are unchanged and only the column name nodeID is missing from the line. The slot
    // then ends up without a master, which gives -2 and registers neither a fault nor a file name.
    withoutNodeId[4] = QStringLiteral("numStencilNodes = 4 : n id x y z GAP point_name");
    QStringList pointZero = header() + slotLines();
    pointZero[6] = QStringLiteral(" 0  12  1 0 0  1.5  \t A2");
    QStringList pointFive = header() + slotLines();
    pointFive[6] = QStringLiteral(" 5  12  1 0 0  1.5  \t A2");
    QStringList badValue = header() + slotLines();
    badValue[6] = QStringLiteral(" 2  12  1 0 0  x  \t A2");
    QStringList cornerZero = header() + slotLines();
    cornerZero[11] = QStringLiteral("1  2  0  4");
    QStringList cornerFive = header() + slotLines();
    cornerFive[11] = QStringLiteral("1  2  5  4");
    QStringList threeCorners = header() + slotLines();
    threeCorners[11] = QStringLiteral("1  2  3");
    QStringList noQuads = header() + slotLines();
    noQuads[10] = QStringLiteral("NumQuadrangles = 0");
    QStringList badSlotParts = header() + slotLines(QStringLiteral("slotParts1 = 1 x"));
    QStringList shortSlotParts = header() + slotLines(QStringLiteral("slotParts1 = 1"));
    QStringList blankFirst = QStringList{QStringLiteral("  \t ")} + header() + slotLines();
    blankFirst[5] = QStringLiteral("numStencilNodes = 4");
    QStringList noSlotParts = header() + slotLines();
    noSlotParts.removeAt(3);
    QStringList tooMany = header() + slotLines();
    // The count is checked against the lines left before a point is read: four points, the
    // quadrangle count and its row make the 6 of the message.
    tooMany[4] = QStringLiteral("numStencilNodes = 40 : n nodeID x y z GAP point_name");
    QStringList samePart = header(1) + slotLines();
    samePart.insert(3, QStringLiteral("point = 0 0 0 0 0"));
    QStringList partOutside = header(1) + slotLines();
    // Parts count from 0, so with three parts 3 is the first number outside.
    partOutside.insert(3, QStringLiteral("point = 0 3 0 0 0"));

    // The line is split at blanks; without them "method=1" is a single token and holds no separate
    // value.
    const QStringList oneToken = QStringList{QStringLiteral("method=1")} + header().mid(1) + slotLines();
    const char* const kNodesLine =
        "it is no line \"numStencilNodes = <count> : ...\" of a count of 0 or more";
    const Case cases[] = {
        {"method and value in one token", oneToken, 1, "its method is no whole number"},
        {"numStencilNodes without its comment", noComment, 5, kNodesLine},
        {"point number 0", pointZero, 7, "its n 0 is not within 1 to 4"},
        {"point number K + 1", pointFive, 7, "its n 5 is not within 1 to 4"},
        {"gap not a number", badValue, 7, "a field of stencil node 2 of 4 is no number"},
        {"corner 0", cornerZero, 11, "its corner \"0\" is no stencil node number from 1 to 4"},
        {"corner K + 1", cornerFive, 11, "its corner \"5\" is no stencil node number from 1 to 4"},
        {"three corners", threeCorners, 11, "quadrangle 1 of 1 holds 3 corners, not 4"},
        {"no quadrangle", noQuads, 10, "it is no line \"NumQuadrangles = <count>\" of a count of 1 or more"},
        {"slotParts token not a number: the line after it", badSlotParts, 5,
         "a part of the slotParts line before it is no whole number"},
        {"slotParts without slot part: the line after it", shortSlotParts, 5,
         "the slotParts line before it names no two parts"},
        {"blank first line moves every line", blankFirst, 6, kNodesLine},
        {"first slot without its part pair", noSlotParts, 4,
         "the slot names no part pair (slotParts) before it"},
        {"more nodes than lines", tooMany, 5, "it counts 40 stencil nodes, and 6 lines follow"},
        {"pivot and slot part the same", samePart, 4,
         "its pivot part and slot part are not two parts of the project's 3"},
        {"slot part outside the parts", partOutside, 4,
         "its pivot part and slot part are not two parts of the project's 3"},
        {"slot without master", withoutNodeId, -2, ""},
    };
    for (const Case& c : cases) {
        StencilScene t;
        t.scene.stencilPoints.append(zlStencilPoint());
        // Clears the name that the case before registered; otherwise the last case, which expects
        // none, would see the old one.
        zlSetErrorFileName(QString());
        EXPECT_EQ(t.read(c.lines), c.result) << c.what;
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.fault)) << c.what;
        EXPECT_EQ(zlErrorFileName(), c.result > 0 ? t.path(QStringLiteral("s.stg")) : QString()) << c.what;
        // The first number of a progress call is 0 for the start, 2 for a position and 1 for the
        // stop. No call at all is right as well, for a file refused before the display was
        // started.
        EXPECT_TRUE(t.host.progressCalls.isEmpty() || t.host.progressCalls.last().first == 1)
            << c.what << ": the progress display is stopped";
    }
    StencilScene t;
    t.scene.stencilPoints.append(zlStencilPoint());
    EXPECT_EQ(t.read(oneToken), 1);
    EXPECT_EQ(t.scene.stencilPoints.size(), 1); // a refused file leaves them as they were
    EXPECT_TRUE(t.scene.stgPointSets.empty());
    // A file that does not exist gives -1, which cannot be mistaken for a line number.
    EXPECT_EQ(t.scene.readGapStencil(zlOutsidePath(t.path(QStringLiteral("none.stg")))), -1);
}

// A file refused part-way (a value that is not finite, a slot that breaks after the first one)
// leaves the scene as it was: no half-read point set, the stencil points and the slot read last
// untouched. It used to leave a set of the points read before the fault.
TEST(GapStencilFile, AFileRefusedPartWayLeavesTheSceneAsItWas)
{
    // Index 6 is point 2 and index 7 point 3, both ahead of the empty line, so the results are
    // simply the index plus one.
    QStringList nanPoint = header() + slotLines();
    nanPoint[6] = QStringLiteral(" 2  12  1 nan 0  1.5  \t A2");
    QStringList nanGap = header() + slotLines();
    nanGap[7] = QStringLiteral(" 3  -13  1 1 0  inf  \t B  2");
    // Two slots, the second of new parts breaks on its quadrangle.
    QStringList secondSlot = header() + slotLines() + slotLines(QStringLiteral("slotParts2 = 0 1"));
    secondSlot[1] = QStringLiteral("numSlots = 2");
    secondSlot[20] = QStringLiteral("1  2  nan  4");
    const struct {
        const char* what;
        QStringList lines;
        int result;
    } cases[] = {
        {"nan as a coordinate", nanPoint, 7},
        {"inf as a gap", nanGap, 8},
        {"the second slot breaks", secondSlot, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StencilScene t;
        zlStencilPoint kept;
        kept.x = 3.0f;
        t.scene.stencilPoints.append(kept);
        // The parts 5 and 6 and the count 9 differ from anything these files hold, so a value
        // taken over before the refusal would be seen.
        t.scene.slotParts = {5, 6};
        t.scene.numQuadrangles = 9;
        EXPECT_EQ(t.read(c.lines), c.result);
        // This holds for the third case too, where the first slot is whole: no slot reaches the
        // scene until the entire file has been read.
        EXPECT_TRUE(t.scene.stgPointSets.empty());
        EXPECT_TRUE(t.scene.stgPointSetVisible.empty());
        ASSERT_EQ(t.scene.stencilPoints.size(), 1);
        EXPECT_EQ(t.scene.stencilPoints[0].x, 3.0f);
        EXPECT_EQ(t.scene.slotParts, QVector<int>({5, 6}));
        EXPECT_EQ(t.scene.numQuadrangles, 9);
        EXPECT_TRUE(t.host.progressCalls.isEmpty() || t.host.progressCalls.last().first == 1);
    }
}

TEST(GapStencilFile, StencilPointsTakeNormalsAndGapsOfTheSlot)
{
    StencilScene t;
    QStringList lines = header(2) + slotLines();
    // The first point ends after its coordinates and so needs a normal from the scene; the second
    // brings its own, (0, 0, 1).
    lines.insert(3, QStringLiteral("point = 0 2 0.1 0.2 4.5"));
    lines.insert(4, QStringLiteral("point = 1 2 0.5 0.25 0 0 0 1"));
    ASSERT_EQ(t.read(lines), 0);
    ASSERT_EQ(t.scene.stencilPoints.size(), 2);
    const zlStencilPoint& a = t.scene.stencilPoints[0];
    // Part 0 has a single node, at index 4, so the search must keep to the pivot part: by z = 4.5
    // alone it could not be told from a search over all parts.
    EXPECT_EQ(a.node, 4) << "the nearest node of part 0";
    EXPECT_EQ(zlV3d(a.nx, a.ny, a.nz), zlV3d(0.6f, 0.8f, 0)) << "its normal";
    const zlStencilPoint& b = t.scene.stencilPoints[1];
    EXPECT_EQ(zlV3d(b.nx, b.ny, b.nz), zlV3d(0, 0, 1));
    // Slot part 2 is the slot's second part: gaps from the slot's points (0.5, 1.5, 1.5, 0.5
    // around the square), bilinear in x and y: 0.5 + 1.0 * 0.5 at (0.5, 0.25).
    EXPECT_NEAR(b.gap, 1.0f, 1e-5f);
    // Part 0 is not in the slot's pair; the match on slot part 2 is enough for a gap. At x = 0.1
    // it is 0.5 + 1.0 * 0.1, and the height 4.5 above the square plays no part.
    EXPECT_NEAR(a.gap, 0.6f, 1e-5f);
}

TEST(GapStencilFile, DegenerateQuadrangleIsWarnedAndReadingGoesOn)
{
    StencilScene t;
    QStringList lines = header() + slotLines();
    lines[4] = QStringLiteral("numStencilNodes = 5 : n nodeID x y z GAP point_name");
    // Point 5 repeats the coordinates of point 1, so the quadrangle 1 2 3 5 has two corners in one
    // place. No node of the scene has the id 15, and the file still reads.
    lines.insert(9, QStringLiteral(" 5  15  0 0 0  0  \t C1"));
    // The index is the one after the insertion, which moved the quadrangle count from 10 to 11;
    // setting this line before inserting would overwrite the first quadrangle.
    lines[11] = QStringLiteral("NumQuadrangles = 2");
    lines.append(QStringLiteral("1  2  3  5"));
    ASSERT_EQ(t.read(lines), 0);
    const QString text =
        QStringLiteral("Coordinates of points are identical in quadrangle 2. Interpolation will "
                       "be incorrect. Fix stg file.\r\n");
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(t.host.messages[0].title, QStringLiteral("Read init gap stencil"));
    EXPECT_EQ(t.host.messages[0].text, text);
    EXPECT_TRUE(t.logText().contains(text));
    EXPECT_EQ(t.scene.stgPointSets[0]->quadrangles.size(), 2);
}

TEST(GapStencilFile, StencilGapAtUsesTheBestFitPoints)
{
    StencilScene t;
    // Two squares of side 2 with the value x + y at each corner. Bilinear interpolation gives such
    // a sum back exactly, so the expected gap at a position is its x plus its y, inside a square
    // or beyond it.
    for (const zlV3d& p : {zlV3d(0, 0, 0), zlV3d(2, 0, 0), zlV3d(2, 2, 0), zlV3d(0, 2, 0), zlV3d(10, 0, 0),
                           zlV3d(12, 0, 0), zlV3d(12, 2, 0), zlV3d(10, 2, 0)})
        t.scene.bestFitPoints.append(zlMakeStgPoint(p.x, p.y, p.z, p.x + p.y));
    // Corners are numbers into bestFitPoints counted from 1, as in the stencil file.
    t.scene.gapQuadrangles.push_back({{1, 2, 3, 4}});
    t.scene.gapQuadrangles.push_back({{5, 6, 7, 8}});
    // Inside the second square: 11 + 1. The position (3, 1) below lies 2 from the first centre (1,
    // 1) and 8 from the second (11, 1), so the first square serves it and gives 3 + 1.
    EXPECT_NEAR(t.scene.stencilGapAt(zlV3d(11, 1, 0)), 12.0f, 1e-5f);
    // Outside both: the quadrangle of the nearest centre, extrapolated.
    EXPECT_NEAR(t.scene.stencilGapAt(zlV3d(3, 1, 0)), 4.0f, 1e-5f);
}
