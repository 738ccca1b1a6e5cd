// The coordinate grid: named polylines read into tubes in display order, the line count and
// format checks, a second file replacing the first, and the grid scale with its threshold.
#include "expect_xyz.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{

// Gtest builds a new fixture for each test, so a test starts with its own temporary folder, its
// own scene and a file counter at 0.
class CoordinateGrid : public ::testing::Test
{
  protected:
    // The counter is raised before it is used, so successive calls in one test give grid1.txt,
    // grid2.txt and so on, and no earlier file is overwritten. The returned path is also the one
    // the error texts are compared with.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("grid%1.txt").arg(++files));
        zlWriteFileBytes(path, bytes);
        return path;
    }
    // Counts tubes, not points: a polyline of three points adds two, and a line with a single
    // point adds none.
    int segmentCount() const
    {
        int n = 0;
        for (const zlGridLine& g : scene.gridLines)
            n += static_cast<int>(g.segments.size());
        return n;
    }

    QTemporaryDir dir;
    zlScriptedHost host;
    zlNetScene scene;
    int files = 0;
};

// The points of A stand around those of B and C, so the reader has to gather them by name. CRLF
// and LF ends, tabs, a blank line and pieces after the third coordinate must all be accepted. The
// first line is 14 bytes with its line end; CountsAndFormat cuts it off with mid(14), so the two
// must change together.
const QByteArray kThreeLines = "NumLines = 3\r\n"
                               "A  0  1  2\r\n"
                               "B\t5 5 5\r\n"
                               "\r\n"
                               "A 1 1 2\n"
                               "C 9 9 9 further pieces\r\n"
                               "A 3 1 2\r\n";

} // namespace

TEST_F(CoordinateGrid, NamedPolylinesInFileOrder)
{
    // Must come before the read: the segments get their colour while they are built, and the
    // checks below look for it without a further call.
    scene.gridColor = QColor(10, 20, 30);
    ASSERT_EQ(scene.readCoordinateGrid(zlOutsidePath(write(kThreeLines))), 0);
    EXPECT_EQ(scene.gridLabels, QStringList({"A", "B", "C"}));
    ASSERT_EQ(scene.gridLines.size(), 3u);
    const zlGridLine& a = scene.gridLines[0];
    // The stored points keep the file's order x, y, z; the turn into display order shows in the
    // segments alone.
    EXPECT_EQ(a.points, QVector<zlV3d>({zlV3d(0, 1, 2), zlV3d(1, 1, 2), zlV3d(3, 1, 2)}));
    ASSERT_EQ(a.segments.size(), 2u);
    EXPECT_TRUE(scene.gridLines[1].segments.empty());
    EXPECT_TRUE(scene.gridLines[2].segments.empty());

    // Segment ends in display order (y, z, x).
    const zlGlGeoLine& second = *a.segments[1];
    // This segment joins A's file points (1, 1, 2) and (3, 1, 2). Taken as (y, z, x) they become
    // (1, 2, 1) and (1, 2, 3), which gives the length 2 checked next.
    zlExpectNearXyz(second.start, zlV3d(1, 2, 1), 1e-5);
    zlExpectNearXyz(second.end, zlV3d(1, 2, 3), 1e-5);
    EXPECT_EQ(second.line.length, 2.0f);
    EXPECT_EQ(second.line.segments, 8);
    EXPECT_EQ(second.line.startRadius, 1.0f);
    EXPECT_EQ(second.line.endRadius, 1.0f);
    // Two rings of 8 vertices make 16, and two triangles on each of the 8 sides make 16 as well.
    EXPECT_EQ(second.line.vertexCount, 16);
    EXPECT_EQ(second.line.triangleCount, 16);
    EXPECT_EQ(second.lineColor, QColor(10, 20, 30));
    EXPECT_EQ(second.line.color[0], 10.0f / 255.0f);
    // The tube starts at the first point and runs towards the second.
    zlExpectNearXyz(second.line.modelMatrix.mapPoint(zlV3d(0, 0, 0)), zlV3d(1, 2, 1), 1e-5);
    // The tube's own axis runs along negative z, so its far end is at -length, here -2.
    zlExpectNearXyz(second.line.modelMatrix.mapPoint(zlV3d(0, 0, -2)), zlV3d(1, 2, 3), 1e-5);
}

TEST_F(CoordinateGrid, CountsAndFormat)
{
    // The expected label count matters for refused files too: a file refused with 3 can still
    // leave the names read up to then.
    const struct {
        const char* what;
        QByteArray text;
        int result;
        int labels;
        const char* words; // null: not looked at; "@" for the file's name
    } cases[] = {
        {"empty file", "", 0, 0, nullptr},
        {"only short lines", "x\r\n  \r\nNumLines\r\n", 0, 0, nullptr},
        {"points without a count", "A 0 0 0\r\nA 1 0 0\r\n", 3, 1,
         "@: NumLines is 0, the count of its named lines 1"},
        {"count without =", "NumLines 2\r\nA 0 0 0\r\nA 1 0 0\r\nB 2 2 2\r\n", 0, 2, nullptr},
        {"count too large", "NumLines = 4\r\n" + kThreeLines.mid(14), 3, 3, nullptr},
        {"a later count line wins", "NumLines = 9\r\nA 0 0 0\r\nNumLines = 1\r\n", 0, 1, nullptr},
        {"a point of two pieces", "NumLines = 1\r\nA 0\r\n", 3, 0, nullptr},
        {"coordinates that are no numbers", "NumLines = 1\r\nA x y z\r\n", 3, 0,
         "line 2 of @, field x: \"x\" is not a number"},
        {"nan as a coordinate", "NumLines = 1\r\nA 0 nan 0\r\n", 3, 0,
         "line 2 of @, field y: \"nan\" is not a finite number"},
        {"inf as a coordinate", "NumLines = 1\r\nA 0 0 -inf\r\n", 3, 0,
         "line 2 of @, field z: \"-inf\" is not a finite number"},
        {"1e999 as a coordinate", "NumLines = 1\r\nA 1e999 0 0\r\n", 3, 0,
         "line 2 of @, field x: \"1e999\" is beyond the range of a float"},
        {"cut inside a line", "NumLines = 1\r\nA 0 0 0\r\nA 1 0", 3, 0,
         "line 3 of @: it has no line end: the file ends inside it"},
        // last: the points it kept are looked at below
        {"a point of three pieces", "NumLines = 1\r\nA 0 0 0\r\nB 0 0\r\n", 3, 1, nullptr},
    };
    // The rows share one scene, so each read must also drop what the row before it left behind.
    for (const auto& c : cases) {
        const QString path = write(c.text);
        EXPECT_EQ(scene.readCoordinateGrid(zlOutsidePath(path)), c.result) << c.what;
        if (c.words) {
            EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + path + "\""))
                << c.what;
        }
        EXPECT_EQ(scene.gridLabels.size(), c.labels) << c.what;
        EXPECT_EQ(static_cast<int>(scene.gridLines.size()), c.labels) << c.what;
        // Whatever names a refused file leaves, it must leave no tubes to draw.
        if (c.result != 0) {
            EXPECT_EQ(segmentCount(), 0) << c.what;
        }
    }
    // Looks at the last row's result, so that row has to stay last: A's point was read before the
    // short B line was refused.
    EXPECT_EQ(scene.gridLines[0].points, QVector<zlV3d>({zlV3d(0, 0, 0)}));
}

TEST_F(CoordinateGrid, SecondFileReplacesTheFirst)
{
    ASSERT_EQ(scene.readCoordinateGrid(zlOutsidePath(write(kThreeLines))), 0);
    ASSERT_EQ(scene.readCoordinateGrid(zlOutsidePath(write("NumLines = 1\r\nD 0 0 0\r\nD 0 0 4\r\n"))), 0);
    EXPECT_EQ(scene.gridLabels, QStringList({"D"}));
    EXPECT_EQ(segmentCount(), 1);
    // A file that cannot be opened returns 1 and still empties the grid, so the old lines do not
    // stay on display.
    EXPECT_EQ(scene.readCoordinateGrid(zlOutsidePath(dir.filePath(QStringLiteral("missing.txt")))), 1);
    EXPECT_TRUE(scene.gridLabels.isEmpty());
    EXPECT_TRUE(scene.gridLines.empty());
}

TEST_F(CoordinateGrid, ScaleChangesAboveTheThresholdRebuildGridAndPartLines)
{
    ASSERT_EQ(scene.readCoordinateGrid(zlOutsidePath(write(kThreeLines))), 0);
    auto* partLine = new zlGlGeoLine;
    partLine->start = zlV3d(0, 0, 0);
    // The ends differ by 3 and 4, so the tube length expected below is exactly 5.
    partLine->end = zlV3d(0, 3, 4);
    scene.partLines.push_back({partLine, 0});
    // This reference is read again after each rescale, so the rebuild has to change the segment in
    // place and not replace the object.
    const zlGlGeoLine& segment = *scene.gridLines[0].segments[0];

    // A change of about 1e-6 is under the threshold: the call returns false and rebuilds nothing.
    // The part line was not built before, so its vertex count is still 0.
    EXPECT_FALSE(scene.setGridScale(1.0f + 1e-6f));
    EXPECT_EQ(segment.line.startRadius, 1.0f);
    // The first vertex lies on the tube's own x axis, so its x equals the radius and shows whether
    // the vertices themselves were rebuilt.
    EXPECT_EQ(segment.line.vertices[0].x, 1.0f);
    EXPECT_EQ(partLine->line.vertexCount, 0);

    EXPECT_TRUE(scene.setGridScale(1.5f));
    EXPECT_EQ(segment.line.startRadius, 1.5f);
    EXPECT_EQ(segment.line.endRadius, 1.5f);
    EXPECT_EQ(segment.line.vertices[0].x, 1.5f);
    // The scale changes the thickness and not the position: the start is still the file point (0,
    // 1, 2) in display order.
    zlExpectNearXyz(segment.start, zlV3d(1, 2, 0), 1e-5);
    // Part lines are ten times as thick as grid lines: 10 x 1.5 = 15.
    EXPECT_EQ(partLine->line.startRadius, 15.0f);
    EXPECT_EQ(partLine->line.vertexCount, 16);
    EXPECT_EQ(partLine->line.segments, 8);
    EXPECT_EQ(partLine->line.length, 5.0f);
    EXPECT_EQ(partLine->lineColor, scene.gridColor);
    EXPECT_EQ(scene.applyGridScale(), 0);
}
