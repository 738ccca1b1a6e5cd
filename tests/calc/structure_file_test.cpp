// Net structure files: header and count checks, node merging across nets, tangents, grids,
// area weights, linked quadrangles, the kd-forest threshold, the chain tests, the normal of a
// quadrangle, files cut short, and the literal node lookups against the indexed ones.
#include "net_test_scene.h"

#include "calc/net_quad.h"
#include "expect_xyz.h"
#include "foundation/message_tables.h"
#include "net_text_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// Fields without a parameter keep the defaults of zlTestNetNode. The normal's default is (0, 0,
// 1), as the row asserted in the damaged files test shows, so tests that depend on another normal
// set it afterwards.
zlTestNetNode makeNode(int id, int part, float x, float y, float z = 0.0f, int subArea = 0)
{
    zlTestNetNode n;
    n.id = id;
    n.part = part;
    n.subArea = subArea;
    n.position = zlV3d(x, y, z);
    return n;
}

// A grid quadrangle of the part over the identifiers, with its links.
zlTestNetQuad makeQuad(int id, int part, int red, int blue, const QVector<int>& ids,
                       std::initializer_list<int> links = {-1, -1, -1, -1, -1, -1})
{
    // The identifiers are not checked against the divisions here. A complete block needs (red + 1)
    // * (blue + 1) of them, row by row: 9 for divisions 2 and 2, 4 for 1 and 1. Tests can break
    // that on purpose.
    zlTestNetQuad q;
    q.id = id;
    q.part = part;
    q.red = red;
    q.blue = blue;
    q.ids = ids;
    // The position in the list is the link slot. The chain tests fill the last two slots (4 and 5,
    // which their comments call links 5 and 6), the linked quadrangle test mainly the first four.
    int k = 0;
    for (int l : links)
        q.links[k++] = l;
    return q;
}

// Nodes 1..9 of part 0 on a 3 x 3 grid of spacing 2 (id 1 at the origin, row by row).
QVector<zlTestNetNode> grid3x3()
{
    // Row r, column c gives id 1 + 3r + c: r = 1, c = 2 is id 6 at (4, 2). Read first into an
    // empty scene, a node's scene index is its id minus 1, which the expected index lists below
    // rely on.
    QVector<zlTestNetNode> nodes;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            nodes.append(makeNode(1 + 3 * r + c, 0, 2.0f * c, 2.0f * r));
    return nodes;
}

TEST(StructureFile, HeaderAndCountFailures)
{
    struct Case {
        const char* text;
        int status;
    };
    // The first seven texts break the header or the count and must end with 3. The last one
    // announces zero rows and gives none, which is a valid file of an empty net, so an empty node
    // section alone is no error.
    const Case cases[] = {
        {"numNodes = 0\r\nNodeCoordinates\r\na b c d e f g\r\n", 3},
        {"NumNodes = 0\r\nNodeCoordinate\r\na b c d e f g\r\n", 3},
        {"NumNodes\r\n", 3},
        {"", 3},
        {"NumNodes = -1\r\nNodeCoordinates\r\na b c d e f g\r\n", 3},
        // two rows announced, one given
        {"NumNodes = 2\r\nNodeCoordinates\r\na b c d e f g\r\n1 0 0 0 0 0 1 0 0 0\r\n", 3},
        {"NumNodes = 2147483647\r\nNodeCoordinates\r\na b c d e f g\r\n", 3},
        {"NumNodes = 0\r\nNodeCoordinates\r\na b c d e f g\r\n", 0},
    };
    // Each text gets its own scene, since nodes left by one case would spoil the zero counts
    // checked for the next.
    for (const Case& c : cases) {
        zlNetTestScene t;
        zlCalcNet* net = t.addNet();
        EXPECT_EQ(net->readStructureFile(t.write("s.txt", c.text), 1), c.status) << c.text;
        // A refused file leaves nothing behind in the net or in the scene. This matters most for
        // the case of two announced rows: its first row is well formed, yet it must not stay as a
        // node.
        EXPECT_EQ(net->nodeCount(), 0) << c.text;
        EXPECT_EQ(t.scene.nodes.size(), 0) << c.text;
    }
    // A file that cannot be opened gives 1, which callers can tell from the 3 of a file with wrong
    // content.
    zlNetTestScene t;
    EXPECT_EQ(t.addNet()->readStructureFile(t.dir.filePath("missing.txt"), 1), 1);
}

// A damaged file is refused with the file, the line and the field, never read as other numbers:
// the 3 x 3 grid of one quadrangle, spoiled one way a row.
TEST(StructureFile, DamagedFilesAreRefusedWithTheLineAndTheField)
{
    // Lines: 1-3 the header, 4-12 nodes 1 to 9, 13-20 the quadrangle's keywords, 21-23 its nine
    // identifiers, three a line.
    const QByteArray good = zlStructureText(grid3x3(), {makeQuad(1, 0, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9})});
    // Splitting at the line feed leaves the carriage return at the end of each entry, so withLine
    // has to add one to its replacement to keep the line ends as they were.
    const QList<QByteArray> lines = good.split('\n');
    ASSERT_EQ(lines.at(4), QByteArray("2 2 0 0 0 0 1 0 0 0\r"));
    // The number counts from 1 as in the error messages, hence the minus 1. The list is copied on
    // each call, so a case carries one spoiled line and not those of the cases before it.
    auto withLine = [&](int number, const QByteArray& line) {
        QList<QByteArray> changed = lines;
        changed[number - 1] = line + '\r';
        return changed.join('\n');
    };
    const QByteArray upToLine22 = lines.mid(0, 22).join('\n') + '\n';
    // Cuts by bytes, not by lines, to end inside a line. With n line feeds before the cut the torn
    // line is number n + 1, which is the number the message must carry.
    const QByteArray half = good.left(good.size() / 2);
    const int halfLine = half.count('\n') + 1;
    const struct {
        const char* what;
        QByteArray text;
        int status;
        QString words; // after the file's name; "@" stands for it
    } cases[] = {
        {"nan as a coordinate", withLine(5, "2 nan 0 0 0 0 1 0 0 0"), 3,
         "line 5 of @, field X: \"nan\" is not a finite number"},
        {"inf in a normal", withLine(6, "3 4 0 0 0 inf 1 0 0 0"), 3,
         "line 6 of @, field N_y: \"inf\" is not a finite number"},
        {"1e999 as a coordinate", withLine(12, "9 4 4 1e999 0 0 1 0 0 0"), 3,
         "line 12 of @, field Z: \"1e999\" is beyond the range of a float"},
        {"a word as a part", withLine(7, "4 0 2 0 0 0 1 0 0 plate"), 3,
         "line 7 of @, field Part: \"plate\" is not a whole number"},
        {"a count past the rows", withLine(1, "NumNodes = 2147483647"), 3,
         "line 1 of @, field NumNodes: 2147483647 is not within 0 to 12"},
        {"cut after a line of identifiers", upToLine22, 3,
         "line 23 of @: the quadrangle 1 holds 6 of its 9 node identifiers (RedDivision 2, BlueDivision 2)"},
        {"cut at half", half, 3,
         QStringLiteral("line %1 of @: it has no line end: the file ends inside it").arg(halfLine)},
        {"a junk identifier", withLine(22, "4 x5 6"), 3,
         "line 22 of @, field node identifier: \"x5\" is not a whole number"},
        {"empty", QByteArray(), 3, "@: it is empty"},
        {"junk with a zero byte", QByteArray("NumNodes = 9\r\n\x01\x00\xff junk\r\n", 22), 1,
         "line 2 of @ holds a zero byte: it is no text"},
        {"junk without one",
         QByteArray("\x7f"
                    "ELF\x02\x01 some bytes\r\nmore\r\n"),
         3, "@: it does not start with NumNodes, the node count and NodeCoordinates"},
    };
    // If the middle of the text fell just behind a line feed, the case would test a cut between
    // two lines, which has another message. A change to the builder that causes this stops here
    // instead of failing obscurely below.
    ASSERT_FALSE(half.endsWith('\n'));
    for (const auto& c : cases) {
        zlNetTestScene t;
        zlCalcNet* net = t.addNet();
        const QString path = t.write("s.txt", c.text);
        EXPECT_EQ(net->readStructureFile(path, 1), c.status) << c.what;
        EXPECT_EQ(zlErrorFileName(), path) << c.what;
        // The expected words are copied first because replace changes the string in place and the
        // case is const. The marker becomes the path in double quotes, as the reader prints it.
        EXPECT_EQ(zlErrorReason(), QString(c.words).replace('@', "\"" + path + "\"")) << c.what;
        // Holds even where the damage sits in the last identifier lines, after the quadrangle's
        // keywords were read: an unfinished block is not kept.
        EXPECT_TRUE(net->quads.empty()) << c.what;
    }
    // The counter-check: the same text without a spoiled line reads with 0, so the refusals above
    // come from the one change and not from the base text.
    zlNetTestScene t;
    EXPECT_EQ(t.addNet()->readStructureFile(t.write("s.txt", good), 1), 0);
}

TEST(StructureFile, NodesWithoutQuadrangles)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    QVector<zlTestNetNode> nodes = {makeNode(5, 1, 1.5f, -2.0f, 3.0f, 4), makeNode(6, 1, 0, 0)};
    // Length 2 on purpose: the reader must normalise it, so (0, 0, 1) is expected below.
    nodes[0].normal = zlV3d(0, 0, 2);
    nodes[0].aux = 77;
    ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, {})), 2), 0);
    EXPECT_TRUE(net->quads.empty());
    ASSERT_EQ(t.scene.nodes.size(), 2);
    // The scene was empty, so index 0 is the first row of the file, the node with identifier 5.
    // Identifiers and scene indices are different numbers throughout these tests.
    const zlNetNode& n = t.scene.node(0);
    EXPECT_EQ(n.id, 5);
    EXPECT_EQ(n.partIndex, 1);
    EXPECT_EQ(n.subAreaId, 4);
    EXPECT_EQ(n.auxId, 77);
    EXPECT_EQ(n.name, QString(""));
    EXPECT_FALSE(n.is3D);
    EXPECT_XYZ(n.position, 1.5f, -2.0f, 3.0f);
    EXPECT_XYZ(n.normal, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(n.netAreas, QVector<double>({0.0, 0.0})); // net count 2, no quadrangle
    EXPECT_EQ(net->nodeIndices(), QVector<int>({0, 1}));
    // progress starts and stops twice (node rows, then quadrangles)
    EXPECT_EQ(t.host.progressCalls.first(), qMakePair(0, 0));
    EXPECT_EQ(t.host.progressCalls.last(), qMakePair(1, 0));
}

TEST(StructureFile, DerivedAndReadTangents)
{
    struct Case {
        zlV3d normal;
        zlV3d tangent;
    };
    // The first three rows fit the cross product of the y axis with the unit normal, (n.z, 0,
    // -n.x). For a normal along y that product is zero, so (-1, 0, 0) is expected instead; a zero
    // normal has no direction and gets a zero tangent.
    const Case derived[] = {
        {zlV3d(0, 1, 0), zlV3d(-1, 0, 0)},
        {zlV3d(1, 0, 0), zlV3d(0, 0, -1)},
        {zlV3d(0, 0, 3), zlV3d(1, 0, 0)}, // normalised first: (1, 0, -0)
        {zlV3d(0, 0, 0), zlV3d(0, 0, 0)},
    };
    // These files are written without tangent columns, which is what makes the reader derive the
    // tangent from the normal.
    for (const Case& c : derived) {
        zlNetTestScene t;
        zlTestNetNode n = makeNode(1, 0, 0, 0);
        n.normal = c.normal;
        ASSERT_EQ(t.addNet()->readStructureFile(t.write("s.txt", zlStructureText({n}, {})), 1), 0);
        EXPECT_XYZ(t.scene.node(0).tangent, c.tangent.x, c.tangent.y, c.tangent.z);
    }
    // Tangent columns are read and normalised; the 3D flag column is read.
    zlNetTestScene t;
    QVector<zlTestNetNode> nodes = {makeNode(1, 0, 0, 0), makeNode(2, 0, 1, 0)};
    nodes[0].tangent = zlV3d(0, 2, 0);
    nodes[0].flag3D = 1;
    nodes[0].aux = 3;
    nodes[0].part = 2;
    // Both optional column groups are switched on here. The checks of auxId and partIndex below
    // show that the extra columns do not shift the other fields of the row.
    ASSERT_EQ(t.addNet()->readStructureFile(t.write("s.txt", zlStructureText(nodes, {}, true, true)), 1), 0);
    EXPECT_XYZ(t.scene.node(0).tangent, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(t.scene.node(0).is3D);
    EXPECT_FALSE(t.scene.node(1).is3D);
    EXPECT_EQ(t.scene.node(0).auxId, 3);
    EXPECT_EQ(t.scene.node(0).partIndex, 2);
}

TEST(StructureFile, NodeInTwoFilesKeepsTheFirstFilesData)
{
    zlNetTestScene t;
    zlCalcNet* base = t.addNet();
    zlCalcNet* second = t.addNet();
    // Nodes are matched by identifier and part together, so one file may hold identifier 7 twice
    // for different parts. The base file has to be read first, because its data is what a later
    // match keeps.
    QVector<zlTestNetNode> first = {makeNode(3, 1, 0, 0), makeNode(7, 1, 1, 2, 3)};
    QVector<zlTestNetNode> other = {makeNode(7, 1, 9, 9, 9, 5), makeNode(7, 2, 4, 4)};
    ASSERT_EQ(base->readStructureFile(t.write("a.txt", zlStructureText(first, {})), 2), 0);
    ASSERT_EQ(second->readStructureFile(t.write("b.txt", zlStructureText(other, {})), 2), 0);
    ASSERT_EQ(t.scene.nodes.size(), 3); // (1, 7) merged; (2, 7) is another node
    EXPECT_XYZ(t.scene.node(1).position, 1.0f, 2.0f, 3.0f);
    // The second file gives sub-area 5 and position (9, 9, 9) for this node; neither may replace
    // the values of the first file.
    EXPECT_EQ(t.scene.node(1).subAreaId, 0);
    EXPECT_EQ(base->nodeIndices(), QVector<int>({0, 1}));
    // A net lists scene indices, not positions in its own file: its first row was merged into the
    // existing node 1, its second became the new node 2.
    EXPECT_EQ(second->nodeIndices(), QVector<int>({1, 2}));
    EXPECT_EQ(t.scene.node(2).partIndex, 2);
}

TEST(StructureFile, GridWeightsAndAreas)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    const QVector<zlTestNetNode> nodes = grid3x3();
    const zlTestNetQuad quad = makeQuad(10, 0, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, {quad})), 1), 0);
    ASSERT_EQ(net->quads.size(), 1u);
    // The grid counts nodes, not cells: division 2 gives 3 nodes in each direction.
    const zlNetQuad& q = *net->quads[0];
    EXPECT_EQ(q.id, 10);
    EXPECT_EQ(q.partIndex, 0);
    EXPECT_EQ(q.columns, 3);
    EXPECT_EQ(q.rows, 3);
    EXPECT_EQ(q.net, net);
    EXPECT_EQ(q.nodes, QVector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // First cell 2 x 2: area 0.5 * |(2,0,0) x (0,2,0)| = 2; weights 1 corner, 2 edge, 4 inside.
    const double expected[9] = {2, 4, 2, 4, 8, 4, 2, 4, 2};
    // Area times weight, unscaled: 2 * 1 = 2 at a corner, 2 * 2 = 4 on an edge, 2 * 4 = 8 at the
    // centre. The node must also point to the very object that the net owns, not to a copy.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(t.scene.node(k).netAreas, QVector<double>({expected[k]})) << k;
        EXPECT_EQ(t.scene.node(k).quads, QVector<zlNetQuad*>({net->quads[0].get()})) << k;
    }
}

TEST(StructureFile, SingleCellBlockAndAreaFallback)
{
    zlNetTestScene t;
    zlCalcNet* base = t.addNet();
    zlCalcNet* second = t.addNet();
    const QVector<zlTestNetNode> nodes = {makeNode(1, 0, 0, 0), makeNode(2, 0, 3, 0), makeNode(3, 0, 3, 2),
                                          makeNode(4, 0, 0, 2), makeNode(5, 0, 9, 9)};
    // Red and blue division 1: four identifiers, a 2 x 2 grid, every node a corner (weight 1).
    const zlTestNetQuad quad = makeQuad(1, 0, 1, 1, {1, 2, 4, 3});
    ASSERT_EQ(base->readStructureFile(t.write("a.txt", zlStructureText(nodes, {quad})), 2), 0);
    ASSERT_EQ(base->quads.size(), 1u);
    // The order of the identifiers in the block is kept: 1, 2, 4, 3 become indices 0, 1, 3, 2. The
    // area calculation and the corner lookup depend on this order, so the list must not be sorted.
    EXPECT_EQ(base->quads[0]->nodes, QVector<int>({0, 1, 3, 2}));
    // first cell: p0 (0,0), p1 (3,0), p3 = node at position columns = 2, i.e. id 4 (0,2): area 3
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(t.scene.node(k).netAreas, QVector<double>({3.0, 0.0})) << k;
    // Node 5 lies in no quadrangle, and in the base net there is no earlier net to take an area
    // from, so it stays 0.
    EXPECT_EQ(t.scene.node(4).netAreas, QVector<double>({0.0, 0.0}));

    // The second net has node 1 in no quadrangle: its area is copied from the base net.
    const QVector<zlTestNetNode> again = {makeNode(1, 0, 5, 5), makeNode(5, 0, 9, 9)};
    // Depends on the base net having been read already: its area 3.0 is what entry 1 of node 1
    // receives. The position (5, 5) given here is ignored, as for any merged node.
    ASSERT_EQ(second->readStructureFile(t.write("b.txt", zlStructureText(again, {})), 2), 0);
    EXPECT_EQ(t.scene.node(0).netAreas, QVector<double>({3.0, 3.0}));
    // The copy is made from a base area that is itself 0, so a node without quadrangles in both
    // nets ends with 0 twice.
    EXPECT_EQ(t.scene.node(4).netAreas, QVector<double>({0.0, 0.0}));
}

TEST(StructureFile, LinkedQuadrangles)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    const QVector<zlTestNetNode> nodes = grid3x3();
    const QVector<zlTestNetQuad> quads = {
        makeQuad(1, 0, 1, 1, {1, 2, 4, 5}, {-1, 2, -1, -1, 7, 8}),   // links 5, 6 do not count
        makeQuad(2, 0, 1, 1, {2, 3, 5, 6}, {-1, 99, -1, 1, -1, -1}), // link 2 names no quadrangle
        makeQuad(3, 0, 1, 1, {4, 5, 7, 8}),                          // no links at all
        makeQuad(1, 0, 1, 1, {5, 6, 8, 9}, {3, -1, -1, -1, -1, -1}), // the id 1 again: listed once
    };
    ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, quads)), 1), 0);
    // A repeated quadrangle identifier does not merge blocks: both with id 1 stay as separate
    // quadrangles, while the list below holds that identifier once.
    EXPECT_EQ(net->quads.size(), 4u);
    // The list holds identifiers, not indices. Quadrangle 3 is in it although its own links are
    // all -1, and 2 is not although it has links, so do not read it as the quadrangles with a link
    // of their own.
    EXPECT_EQ(net->linkedQuadIds, QVector<int>({1, 3}));
}

TEST(StructureFile, RepeatedGridIdentifier)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    const QVector<zlTestNetNode> nodes = grid3x3();
    const QVector<zlTestNetQuad> quads = {makeQuad(1, 0, 1, 1, {1, 2, 2, 5}),
                                          makeQuad(2, 0, 1, 1, {5, 6, 8, 9})};
    // The second 2 still counts towards the four identifiers the 1 x 1 block needs. If it did not,
    // the block would look unfinished and the file would be refused.
    ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, quads)), 1), 0);
    ASSERT_EQ(net->quads.size(), 2u);
    EXPECT_EQ(net->quads[0]->nodes, QVector<int>({0, 1, 4})); // stored once, counted twice
    EXPECT_EQ(net->quads[1]->nodes, QVector<int>({4, 5, 7, 8}));
    EXPECT_EQ(t.scene.node(1).quads.size(), 2); // each read lists the quadrangle at the node
    // A node list shorter than the grid has no normal.
    EXPECT_XYZ(zlNetQuad::normalAt(net->quads[0].get(), 0.5f, 0.5f, t.scene), 0.0f, 0.0f, 0.0f);
}

TEST(StructureFile, KdForestAboveOneHundredNodes)
{
    // The two counts straddle the limit: 100 nodes build no forest, 101 do. The inner loop adds
    // the second condition, that the scene has parts at all.
    for (int count : {100, 101}) {
        for (int parts : {0, 2}) {
            zlNetTestScene t(parts);
            zlCalcNet* net = t.addNet();
            QVector<zlTestNetNode> nodes;
            for (int k = 0; k < count; ++k)
                nodes.append(makeNode(k, k % 2, float(k), 0));
            ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, {})), 1), 0);
            const bool expected = count == 101 && parts > 0;
            EXPECT_EQ(net->hasKdForest(), expected) << count << " " << parts;
            // The copies exist just for the forest; without one the list stays empty, so code
            // using them has to check hasKdForest first.
            EXPECT_EQ(net->nodeCopies.size(), expected ? 101u : 0u);
            if (expected) {
                EXPECT_EQ(net->nodeCopies[57]->sceneIndex, 57);
                // Node 57 is 0.2 away in x against 0.8 for node 56, and as an odd number it lies
                // on part 1, so both the distance and the part point to the same answer.
                EXPECT_EQ(net->nearestNode(zlV3d(56.8f, 1, 0), 1), 57);
            }
        }
    }
}

TEST(StructureFile, UnknownGridIdentifierDropsTheUnfinishedQuadrangle)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    const QVector<zlTestNetNode> nodes = grid3x3();
    const QVector<zlTestNetQuad> quads = {makeQuad(1, 0, 1, 1, {1, 2, 4, 5}),
                                          makeQuad(2, 0, 1, 1, {5, 6, 42, 9})};
    // Identifiers 5 and 6 are resolved and already tied to the second quadrangle when 42 matches
    // no node. Status 7 is kept for this, apart from the 3 of malformed text.
    EXPECT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, quads)), 1), 7);
    // Unlike a file refused in its header, this one keeps its nodes and the quadrangles completed
    // before the error; the unfinished quadrangle alone is taken back.
    EXPECT_EQ(t.scene.nodes.size(), 9);
    EXPECT_EQ(net->nodeCount(), 9);
    ASSERT_EQ(net->quads.size(), 1u);
    // Node 6 (index 5) was read into the dropped quadrangle: it keeps no pointer to it.
    EXPECT_TRUE(t.scene.node(5).quads.isEmpty());
    // Node index 4 belongs to both blocks. The clean-up must remove the pointer to the dropped
    // quadrangle and leave the one to the finished quadrangle in place.
    EXPECT_EQ(t.scene.node(4).quads, QVector<zlNetQuad*>({net->quads[0].get()}));
}

TEST(StructureFile, QuadrangleOfTheNodePartOnly)
{
    // The block's part picks the node among equal identifiers; a node without part (-1) fits any.
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    const QVector<zlTestNetNode> nodes = {makeNode(1, 0, 0, 0), makeNode(1, 1, 5, 0), makeNode(2, 1, 6, 0),
                                          makeNode(3, -1, 6, 1), makeNode(4, 1, 5, 1)};
    ASSERT_EQ(net->readStructureFile(
                  t.write("s.txt", zlStructureText(nodes, {makeQuad(1, 1, 1, 1, {1, 2, 4, 3})})), 1),
              0);
    ASSERT_EQ(net->quads.size(), 1u);
    // Indices, though they look like the identifiers: 1 resolves to index 1, passing over index 0
    // because that node is on part 0, and 3 resolves to index 3, the node without a part.
    EXPECT_EQ(net->quads[0]->nodes, QVector<int>({1, 2, 4, 3}));
}

TEST(NetQuad, NormalAtInterpolatesTheCornerNormals)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    QVector<zlTestNetNode> nodes = grid3x3();
    nodes[0].normal = zlV3d(1, 0, 0);  // corner 0
    nodes[2].normal = zlV3d(0, 1, 0);  // corner 1
    nodes[8].normal = zlV3d(0, 0, 1);  // corner 2
    nodes[6].normal = zlV3d(0, 0, -1); // corner 3
    // If the centre node took part, its (1, 1, 1) would show in the results at u = 0.5, so this
    // value guards the use of the four corners alone.
    nodes[4].normal = zlV3d(1, 1, 1);  // not a corner: plays no part
    ASSERT_EQ(
        net->readStructureFile(
            t.write("s.txt", zlStructureText(nodes, {makeQuad(1, 0, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9})})), 1),
        0);
    const zlNetQuad* q = net->quads[0].get();
    // The corners run round the grid, not row by row: u goes from corner 0 to 1, v from corner 0
    // to 3, and (1, 1) is corner 2, the node at index 8.
    EXPECT_XYZ(zlNetQuad::normalAt(q, 0, 0, t.scene), 1.0f, 0.0f, 0.0f);
    EXPECT_XYZ(zlNetQuad::normalAt(q, 1, 1, t.scene), 0.0f, 0.0f, 1.0f);
    // u = 0.5, v = 0: (0.5, 0.5, 0) normalised
    const float h = std::sqrt(0.5f);
    EXPECT_XYZ(zlNetQuad::normalAt(q, 0.5f, 0.0f, t.scene), h, h, 0.0f);
    // u = 0.5, v = 1: corners 2 and 3 cancel
    EXPECT_XYZ(zlNetQuad::normalAt(q, 0.5f, 1.0f, t.scene), 0.0f, 0.0f, 0.0f);
    // A missing quadrangle gives the zero vector, the same answer as cancelling normals or a short
    // node list, so callers cannot tell these cases apart by the result.
    EXPECT_XYZ(zlNetQuad::normalAt(nullptr, 0.5f, 0.5f, t.scene), 0.0f, 0.0f, 0.0f);
}

TEST(NetQuad, ChainTests)
{
    zlNetTestScene t(4);
    // Sub-area 0 covers parts 0 and 1, sub-area 1 covers part 2, and part 3 is in neither. The
    // quadChainContains checks below depend on this split.
    t.addSubArea(0, {0, 1});
    t.addSubArea(1, {2});
    zlCalcNet* net = t.addNet();
    QVector<zlTestNetNode> nodes;
    // The four parts reuse the identifiers 0 to 3, so it is each quadrangle's part that selects
    // its nodes. The geometry is the same for all and plays no role in following the chains.
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 4; ++k)
            nodes.append(makeNode(k, p, float(k % 2), float(k / 2)));
    // 1 -(5)-> 2 -(5)-> 3 ; 1 -(6)-> 4 ; 5 has no chains; 6 -(5)-> 7 -(5)-> 6 (a loop)
    const QVector<zlTestNetQuad> quads = {
        makeQuad(1, 0, 1, 1, {0, 1, 2, 3}, {-1, -1, -1, -1, 2, 4}),
        makeQuad(2, 1, 1, 1, {0, 1, 2, 3}, {-1, -1, -1, -1, 3, -1}),
        makeQuad(3, 2, 1, 1, {0, 1, 2, 3}),
        makeQuad(4, 0, 1, 1, {0, 1, 2, 3}),
        makeQuad(5, 3, 1, 1, {0, 1, 2, 3}),
        makeQuad(6, 1, 1, 1, {0, 1, 2, 3}, {-1, -1, -1, -1, 7, -1}),
        makeQuad(7, 1, 1, 1, {0, 1, 2, 3}, {-1, -1, -1, -1, 6, 55}),
    };
    ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, quads)), 1), 0);
    ASSERT_EQ(net->quads.size(), 7u);
    const zlNetQuad* q1 = net->quads[0].get();
    const zlNetQuad* q5 = net->quads[4].get();
    const zlNetQuad* q6 = net->quads[5].get();
    EXPECT_TRUE(net->quadChainTouches(q1, {2})); // via 2 -> 3
    EXPECT_TRUE(net->quadChainTouches(q1, {0})); // via link 6 -> 4 (part 0); the start is not visited
    // Part 3 holds quadrangle 5 alone, and no chain from quadrangle 1 leads there.
    EXPECT_FALSE(net->quadChainTouches(q1, {3}));
    EXPECT_FALSE(net->quadChainTouches(q1, {}));
    // The start is not visited and has no chains, so nothing is found, not even its own part 3.
    EXPECT_FALSE(net->quadChainTouches(q5, {0, 1, 2, 3}));
    EXPECT_TRUE(net->quadChainTouches(q6, {1})); // the loop ends after one round
    EXPECT_FALSE(net->quadChainTouches(q6, {0}));
    // The stricter question: one reached part satisfies quadChainTouches, whereas here each
    // reached quadrangle must lie on a part of the sub-area. Quadrangles 2 and 4 do, on parts 1
    // and 0, but 3 does not.
    EXPECT_FALSE(net->quadChainContains(q1, 0)); // quadrangle 3 lies on part 2
    EXPECT_TRUE(net->quadChainContains(q6, 0));
    EXPECT_TRUE(net->quadChainContains(q5, 1));  // both chains empty
    // An empty chain satisfies an existing sub-area, but not an index with no parts behind it, so
    // the check of the sub-area has to come before the chains are followed.
    EXPECT_FALSE(net->quadChainContains(q5, 9)); // a sub-area without parts
    EXPECT_FALSE(net->quadChainContains(q5, -1));
}

// Two nets sharing most of their nodes, read with the indexed and with the literal lookups.
QVector<int> readTwoNets(zlNetTestScene& t, zlSearchForm form)
{
    QVector<zlTestNetNode> n1, n2;
    QVector<zlTestNetQuad> q1, q2;
    zlMakePlate(0, 0, 4, 3, 3, 1.0f, zlV3d(0, 0, 0), 1, 1, 11, n1, q1);
    zlMakePlate(1, 0, 4, 3, 3, 1.0f, zlV3d(0, 0, 0.5f), 1, 100, 12, n1, q1);
    zlMakePlate(0, 0, 6, 4, 2, 1.0f, zlV3d(0, 0, 0), 1, 1, 11, n2, q2); // ids overlap n1's part 0
    zlMakePlate(2, 1, 2, 2, 1, 1.0f, zlV3d(0, 0, 1), 1, 500, 13, n2, q2);
    // Taken before the extra node is put in front of n1, so these are five rows of the first
    // plate. They make the second file meet nodes that are already known.
    n2.append(n1.mid(0, 5)); // repeated rows
    zlTestNetNode negative;
    negative.id = 9999;
    negative.part = -1;
    // Placed first, it takes scene index 0 and moves the plates' nodes up by one, so indices no
    // longer equal row positions within a plate. Its part of -1 makes both lookup forms handle a
    // node without part.
    n1.prepend(negative);
    // The statuses are returned instead of asserted here, because the fatal assertions of
    // GoogleTest can be used only in functions returning void.
    QVector<int> statuses;
    statuses.append(t.addNet()->readStructureFile(t.write("a.txt", zlStructureText(n1, q1)), 2, form));
    statuses.append(t.addNet()->readStructureFile(t.write("b.txt", zlStructureText(n2, q2)), 2, form));
    return statuses;
}

TEST(StructureFile, LiteralLookupsGiveTheSameNets)
{
    zlNetTestScene indexed, literal;
    const QVector<int> a = readTwoNets(indexed, zlSEARCH_INDEXED);
    EXPECT_EQ(a, QVector<int>({0, 0}));
    EXPECT_EQ(a, readTwoNets(literal, zlSEARCH_LITERAL));
    // Must be fatal: the loop below indexes both scenes with the size of the first.
    ASSERT_EQ(indexed.scene.nodes.size(), literal.scene.nodes.size());
    for (int i = 0; i < indexed.scene.nodes.size(); ++i) {
        const zlNetNode& x = indexed.scene.node(i);
        const zlNetNode& y = literal.scene.node(i);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.partIndex, y.partIndex);
        EXPECT_EQ(x.position, y.position);
        EXPECT_EQ(x.netAreas, y.netAreas);
        // Only the number of quadrangles is compared, since the pointers belong to two separate
        // scenes and differ by nature. The quadrangles' contents are compared through their node
        // lists further down.
        EXPECT_EQ(x.quads.size(), y.quads.size());
    }
    for (int j = 0; j < 2; ++j) {
        const zlCalcNet* x = indexed.scene.netByIndex(j);
        const zlCalcNet* y = literal.scene.netByIndex(j);
        EXPECT_EQ(x->nodeIndices(), y->nodeIndices());
        ASSERT_EQ(x->quads.size(), y->quads.size());
        for (size_t k = 0; k < x->quads.size(); ++k)
            EXPECT_EQ(x->quads[k]->nodes, y->quads[k]->nodes);
        EXPECT_EQ(x->linkedQuadIds, y->linkedQuadIds);
    }
}

TEST(StructureFile, FileCutAtEveryLine)
{
    QVector<zlTestNetNode> nodes;
    QVector<zlTestNetQuad> quads;
    zlMakePlate(0, 0, 2, 2, 2, 1.0f, zlV3d(0, 0, 0), 1, 1, 0, nodes, quads);
    const QByteArray full = zlStructureText(nodes, quads, true, true);
    const QList<QByteArray> lines = full.split('\n');
    // Grows by one line at the end of each pass, so pass k reads the first k lines: pass 0 an
    // empty file, the last pass the text up to its final line feed.
    QByteArray cut;
    for (int k = 0; k < lines.size(); ++k) {
        zlNetTestScene t;
        zlCalcNet* net = t.addNet();
        const int status = net->readStructureFile(t.write("s.txt", cut), 1);
        // Status 7 is not accepted: the quadrangles follow all node rows, so an identifier that is
        // reached at all has its node.
        EXPECT_TRUE(status == 0 || status == 3) << k << ": " << status;
        // A quadrangle that is kept is complete, with the 9 nodes of its 3 x 3 grid. The loop
        // after it checks that no node still points to one that was dropped.
        for (const auto& q : net->quads)
            EXPECT_EQ(q->nodes.size(), 9);
        for (const zlNetNode& n : t.scene.nodes)
            for (const zlNetQuad* q : n.quads)
                EXPECT_TRUE(std::any_of(net->quads.begin(), net->quads.end(),
                                        [q](const std::unique_ptr<zlNetQuad>& o) { return o.get() == q; }));
        cut += lines[k] + '\n';
    }
}

TEST(StructureFile, ArbitraryQuadrangleSections)
{
    // Keywords in any order, division counts from -3 to the largest int, identifiers of nodes
    // and of none: the reader ends with 0, 3 (a value refused, a quadrangle left open) or 7, and
    // every node lists only quadrangles of the net.
    const char* const words[] = {"QuadrangleId",
                                 "QuadSet",
                                 "PartId",
                                 "isRight",
                                 "QuadLinks",
                                 "QuadParts",
                                 "RedDivision",
                                 "BlueDivision",
                                 "2147483647",
                                 "-2147483648",
                                 "-1",
                                 "-3",
                                 "1",
                                 "2",
                                 "3",
                                 "4",
                                 "0",
                                 "99999",
                                 "x",
                                 "QuadParts"};
    // A fixed start value and a generator of its own make the 300 texts the same on each run and
    // platform, so the round printed with a failure is enough to find its text again.
    unsigned state = 4242;
    auto next = [&state](unsigned n) {
        // Unsigned arithmetic wraps, which is well defined. Bits 16 to 30 are used because the low
        // bits of such a generator repeat after short periods. The first call gives 13891, so
        // round 0 has 20 + 13891 % 200 = 111 words.
        state = state * 214013u + 2531011u;
        return ((state >> 16) & 0x7fff) % n;
    };
    // Nine valid nodes and no quadrangles: the node section reads without error, and the random
    // words reach the quadrangle reader instead of being refused earlier.
    const QByteArray header = zlStructureText(grid3x3(), {});
    for (int round = 0; round < 300; ++round) {
        QByteArray text = header;
        const int count = 20 + int(next(200));
        for (int k = 0; k < count; ++k) {
            text += words[next(sizeof words / sizeof words[0])];
            // One word in four ends its line on average and the others are joined by an equals
            // sign, so keywords meet values, other keywords or nothing.
            text += next(4) == 0 ? "\r\n" : " = ";
        }
        // Closes the last line; otherwise a text could be refused merely for ending inside a line,
        // and the quadrangle reader would be tested less.
        text += "\r\n";
        zlNetTestScene t;
        zlCalcNet* net = t.addNet();
        const int status = net->readStructureFile(t.write("s.txt", text), 1);
        EXPECT_TRUE(status == 0 || status == 3 || status == 7) << round << ": " << status;
        for (const zlNetNode& n : t.scene.nodes)
            for (const zlNetQuad* q : n.quads)
                EXPECT_TRUE(std::any_of(net->quads.begin(), net->quads.end(),
                                        [q](const std::unique_ptr<zlNetQuad>& o) { return o.get() == q; }));
        for (const auto& q : net->quads) {
            int corners[4];
            zlV3d positions[4];
            // No result is compared here or in the next call. They are run because a quadrangle
            // that was kept may have an odd grid or fewer nodes than grid places through repeated
            // identifiers, and both functions must cope with that.
            t.scene.findQuadCell(zlV3d(1, 1, 0), q.get(), corners, positions);
            zlNetQuad::normalAt(q.get(), 0.5f, 0.5f, t.scene);
        }
    }
}

} // namespace
