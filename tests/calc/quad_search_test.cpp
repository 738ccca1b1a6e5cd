// Placing points on the nets: the scan over a net's quadrangles and its indexed form behind the
// vertex maps, the search around the nearest node, the cell of a grid and the cell parameters.
#include "net_test_scene.h"

#include "calc/cell_coords.h"
#include "calc/net_quad.h"
#include "net_text_builder.h"
#include "view3d/gl_geo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

zlTestNetNode makeNode(int id, int part, float x, float y, int subArea = 0)
{
    zlTestNetNode n;
    n.id = id;
    n.part = part;
    n.subArea = subArea;
    n.position = zlV3d(x, y, 0);
    return n;
}

// count points spread over the box from `low` with the given extent, by a seeded generator.
QVector<zlV3d> randomPoints(unsigned seed, int count, const zlV3d& low, const zlV3d& extent)
{
    unsigned state = seed;
    auto next = [&state]() {
        state = state * 214013u + 2531011u;
        return float((state >> 16) & 0x7fff) / 32767.0f;
    };
    QVector<zlV3d> points;
    for (int k = 0; k < count; ++k) {
        const float x = low.x + extent.x * next();
        const float y = low.y + extent.y * next();
        points.append(zlV3d(x, y, low.z + extent.z * next()));
    }
    return points;
}

zlTestNetQuad makeQuad(int id, int part, int red, int blue, const QVector<int>& ids)
{
    zlTestNetQuad q;
    q.id = id;
    q.part = part;
    q.red = red;
    q.blue = blue;
    q.ids = ids;
    return q;
}

// Part 0: quadrangle A over x 0..2 and quadrangle B over x 3..5 (file order as asked), both
// y 0..2, single cells; ids 1-4 and 5-8, all in sub-area 0 except node 8 (sub-area 1).
struct TwoQuads : zlNetTestScene {
    zlCalcNet* net = nullptr;
    explicit TwoQuads(bool bFirst = false)
    {
        net = addNet();
        scene.quadTolerance[0] = 1.0f;
        scene.quadTolerance[1] = 1.0f;
        scene.quadTolerance[2] = 0.5f;
        const QVector<zlTestNetNode> nodes = {
            makeNode(1, 0, 0, 0), makeNode(2, 0, 2, 0),    makeNode(3, 0, 2, 2),
            makeNode(4, 0, 0, 2), makeNode(5, 0, 3, 0),    makeNode(6, 0, 5, 0),
            makeNode(7, 0, 5, 2), makeNode(8, 0, 3, 2, 1), makeNode(9, 1, 1, 1)};
        const zlTestNetQuad a = makeQuad(1, 0, 1, 1, {1, 2, 4, 3});
        const zlTestNetQuad b = makeQuad(2, 0, 1, 1, {5, 6, 8, 7});
        const QVector<zlTestNetQuad> quads =
            bFirst ? QVector<zlTestNetQuad>{b, a} : QVector<zlTestNetQuad>{a, b};
        EXPECT_EQ(net->readStructureFile(write("s.txt", zlStructureText(nodes, quads)), 1), 0);
    }
};

TEST(QuadSearch, ScanFindsTheFirstQuadrangleHoldingThePoint)
{
    // Quadrangles A (x 0..2) and C (x 2..4) share the edge x = 2.
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    const QVector<zlTestNetNode> nodes = {makeNode(1, 0, 0, 0), makeNode(2, 0, 2, 0), makeNode(3, 0, 4, 0),
                                          makeNode(4, 0, 0, 2), makeNode(5, 0, 2, 2), makeNode(6, 0, 4, 2)};
    ASSERT_EQ(
        net->readStructureFile(t.write("s.txt", zlStructureText(nodes, {makeQuad(1, 0, 1, 1, {1, 2, 4, 5}),
                                                                        makeQuad(2, 0, 1, 1, {2, 3, 5, 6})})),
                               1),
        0);
    const zlNetQuad* quad = reinterpret_cast<const zlNetQuad*>(&t);
    EXPECT_EQ(t.scene.findQuadByScan(0, {}, 0, zlV3d(2, 1, 0), &quad), 0);
    EXPECT_EQ(quad, net->quads[0].get());
    EXPECT_EQ(t.scene.findQuadByScan(0, {}, 0, zlV3d(3, 1, 0), &quad), 1);
    EXPECT_EQ(quad, net->quads[1].get());
    // another part, and a point beyond the tolerances (10, 10, 1)
    EXPECT_EQ(t.scene.findQuadByScan(1, {}, 0, zlV3d(1, 1, 0), &quad), -1);
    EXPECT_EQ(quad, nullptr);
    EXPECT_EQ(t.scene.findQuadByScan(0, {}, 0, zlV3d(1, 1, 1.5f), &quad), -1);
    // the widened box includes its bounds: z = 1 passes, the point is then over quadrangle 0
    EXPECT_EQ(t.scene.findQuadByScan(0, {}, 0, zlV3d(1, 1, 1.0f), nullptr), 0);
    EXPECT_EQ(t.scene.netByIndex(1), nullptr);
    EXPECT_EQ(t.scene.findQuadByScan(0, {}, 1, zlV3d(1, 1, 0), &quad), -1);
}

TEST(QuadSearch, NearestWithinTheTolerancesLaterWinsTies)
{
    // (2.5, 1): clamped points (2, 1) of A and (3, 1) of B, equally far.
    for (bool bFirst : {false, true}) {
        TwoQuads t(bFirst);
        const zlNetQuad* quad = nullptr;
        EXPECT_EQ(t.scene.findQuadByScan(0, {}, 0, zlV3d(2.5f, 1, 0), &quad), 1) << bFirst;
        EXPECT_EQ(quad, t.net->quads[1].get());
        // nearer to A
        EXPECT_EQ(t.scene.findQuadByScan(0, {}, 0, zlV3d(2.25f, 1, 0), &quad), bFirst ? 1 : 0);
    }
}

TEST(QuadSearch, NearNodeSearchKeepsTheNodesSubArea)
{
    TwoQuads t;
    const zlNetQuad* quad = nullptr;
    // Nearest node of (3.2, 1.9) is node 8 (sub-area 1); B's other corners are in sub-area 0.
    EXPECT_EQ(t.scene.findQuadNearNode(0, {}, 0, zlV3d(3.2f, 1.9f, 0), &quad), -1);
    EXPECT_EQ(quad, nullptr);
    // The scan applies no sub-area test.
    EXPECT_EQ(t.scene.findQuadByScan(0, {}, 0, zlV3d(3.2f, 1.9f, 0), &quad), 1);
    // Nearest node 5 (sub-area 0) lists B only; B has the corner in sub-area 1.
    EXPECT_EQ(t.scene.findQuadNearNode(0, {}, 0, zlV3d(3.2f, 0.1f, 0), &quad), -1);
    // Nearest node 2 lists A: a point just beside A is placed in A (position 0 of the node's list).
    EXPECT_EQ(t.scene.findQuadNearNode(0, {}, 0, zlV3d(2.2f, 0.1f, 0), &quad), 0);
    EXPECT_EQ(quad, t.net->quads[0].get());
    // With partners, the chain test decides: no chains here, so nothing is accepted.
    EXPECT_EQ(t.scene.findQuadNearNode(0, {1}, 0, zlV3d(1, 1, 0), &quad), -1);
    EXPECT_EQ(t.scene.findQuadByScan(0, {1}, 0, zlV3d(1, 1, 0), &quad), -1);
    // a part without nodes in the net
    EXPECT_EQ(t.scene.findQuadNearNode(2, {}, 0, zlV3d(1, 1, 0), &quad), -1);
}

TEST(QuadSearch, CellOfAGrid)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    t.scene.quadTolerance[0] = t.scene.quadTolerance[1] = t.scene.quadTolerance[2] = 0.5f;
    QVector<zlTestNetNode> nodes;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            nodes.append(makeNode(1 + 3 * r + c, 0, 2.0f * c, 2.0f * r));
    ASSERT_EQ(
        net->readStructureFile(
            t.write("s.txt", zlStructureText(nodes, {makeQuad(1, 0, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9})})), 1),
        0);
    const zlNetQuad* q = net->quads[0].get();
    struct Case {
        zlV3d point;
        QVector<int> corners; // scene indices, or empty for no cell
    };
    const Case cases[] = {
        {zlV3d(2, 2, 0), {0, 1, 4, 3}},         // the middle node: the first cell having it
        {zlV3d(2, 2.000005f, 0), {0, 1, 4, 3}}, // within 1e-5 of it
        {zlV3d(4, 2, 0), {1, 2, 5, 4}},         // node (2, 1): cell (1, 0) comes before (1, 1)
        {zlV3d(3, 3, 0), {4, 5, 8, 7}},         // inside cell (1, 1)
        {zlV3d(1, 3.5f, 0), {3, 4, 7, 6}},      // inside cell (0, 1)
        {zlV3d(4.25f, 1, 0), {1, 2, 5, 4}},     // beside cell (1, 0), within the tolerance
        {zlV3d(9, 1, 0), {}},                   // beyond it
    };
    for (const Case& c : cases) {
        int corners[4] = {-7, -7, -7, -7};
        zlV3d positions[4];
        const bool found = t.scene.findQuadCell(c.point, q, corners, positions);
        EXPECT_EQ(found, !c.corners.isEmpty()) << c.point.x << " " << c.point.y;
        if (!found) {
            EXPECT_EQ(corners[0], -7);
            continue;
        }
        EXPECT_EQ(QVector<int>(corners, corners + 4), c.corners) << c.point.x << " " << c.point.y;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(positions[k], t.scene.node(corners[k]).position);
    }
    EXPECT_FALSE(t.scene.findQuadCell(zlV3d(1, 1, 0), nullptr, nullptr, nullptr));
}

TEST(QuadSearch, SingleCellIsTakenOnTheBoxTestAlone)
{
    TwoQuads t;
    int corners[4];
    zlV3d positions[4];
    ASSERT_TRUE(t.scene.findQuadCell(zlV3d(2.9f, 1, 0), t.net->quads[0].get(), corners, positions));
    EXPECT_EQ(QVector<int>(corners, corners + 4), QVector<int>({0, 1, 2, 3}));
    EXPECT_FALSE(t.scene.findQuadCell(zlV3d(3.1f, 1, 0), t.net->quads[0].get(), corners, positions));
}

TEST(QuadSearch, IndexedCellSearchAgreesWithTheScan)
{
    // One quadrangle of 30 x 30 cells, 0.5 apart, with a small z jitter.
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    QVector<zlTestNetNode> nodes;
    QVector<zlTestNetQuad> quads;
    zlMakePlate(0, 0, 1, 1, 30, 0.5f, zlV3d(1, 2, 0), 1, 1, 7, nodes, quads);
    ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, quads)), 1), 0);
    const zlNetQuad* q = net->quads[0].get();
    ASSERT_EQ(q->columns, 31);

    QVector<zlV3d> points = randomPoints(12345, 1500, zlV3d(-1.0f, 0.0f, -0.2f), zlV3d(18.0f, 18.0f, 0.4f));
    for (int k = 0; k < nodes.size(); k += 7) {
        const zlV3d n = nodes[k].position;
        points.append(n);                        // a grid node: up to four cells hold it
        points.append(n + zlV3d(6e-6f, 0, 0));   // within 1e-5 of it
        points.append(n + zlV3d(0, 1.5e-5f, 0)); // just beyond
        points.append(n + zlV3d(0.25f, 0, 0));   // on a cell edge: a tie between two cells
    }
    points.append(zlV3d(100, 100, 0)); // far from everything
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tolerances[][3] = {{0.5f, 0.5f, 0.1f},    {1.2f, 1.2f, 0.3f}, {0, 0, 0},
                                   {1e-6f, 1e-6f, 1e-6f}, {nan, nan, nan},    {0.5f, 0.5f, 0.1f}};
    int found = 0, near = 0;
    for (const auto& tolerance : tolerances) {
        for (int a = 0; a < 3; ++a)
            t.scene.quadTolerance[a] = tolerance[a];
        for (const zlV3d& p : points) {
            int indexed[4] = {-7, -7, -7, -7}, literal[4] = {-7, -7, -7, -7};
            zlV3d indexedAt[4], literalAt[4];
            const bool a = t.scene.findQuadCell(p, q, indexed, indexedAt, zlSEARCH_INDEXED);
            const bool b = t.scene.findQuadCell(p, q, literal, literalAt, zlSEARCH_LITERAL);
            ASSERT_EQ(a, b) << p.x << " " << p.y << " " << p.z << " tolerance " << tolerance[0];
            ASSERT_EQ(QVector<int>(indexed, indexed + 4), QVector<int>(literal, literal + 4))
                << p.x << " " << p.y << " " << p.z << " tolerance " << tolerance[0];
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(indexedAt[k], literalAt[k]);
            found += a;
            near += a && std::isnan(tolerance[0]);
        }
    }
    // Every kind of outcome occurs: cells found by the box test, by a corner alone, and none.
    EXPECT_GT(found, 3000);
    EXPECT_GT(near, 200);
    EXPECT_LT(found, 6 * points.size());
}

TEST(CellCoords, ByDistancesToTheEdgeLines)
{
    struct Case {
        zlV3d c[4];
        zlV3d p;
        float s, t;
    };
    const Case cases[] = {
        {{zlV3d(0, 0, 0), zlV3d(2, 0, 0), zlV3d(2, 2, 0), zlV3d(0, 2, 0)}, zlV3d(1, 1, 0), 0.5f, 0.5f},
        {{zlV3d(0, 0, 0), zlV3d(2, 0, 0), zlV3d(2, 2, 0), zlV3d(0, 2, 0)}, zlV3d(0, 0.5f, 0), 0.0f, 0.25f},
        {{zlV3d(0, 0, 0), zlV3d(2, 0, 0), zlV3d(2, 2, 0), zlV3d(0, 2, 0)},
         zlV3d(1.5f, 0.5f, 3),
         0.75f,
         0.25f},
        // parallelogram: the bilinear parameters (0.25, 0.5) of P0 + s (P1 - P0) + t (P3 - P0)
        {{zlV3d(0, 0, 0), zlV3d(2, 0, 0), zlV3d(3, 1, 0), zlV3d(1, 1, 0)}, zlV3d(1, 0.5f, 0), 0.25f, 0.5f},
        // the same square standing in the y-z plane
        {{zlV3d(5, 0, 0), zlV3d(5, 0, 4), zlV3d(5, 4, 4), zlV3d(5, 4, 0)}, zlV3d(5, 1, 3), 0.75f, 0.25f},
        // trapezoid: distances 1 to the left edge line and 1 to the right one at the middle height
        {{zlV3d(0, 0, 0), zlV3d(4, 0, 0), zlV3d(3, 2, 0), zlV3d(1, 2, 0)}, zlV3d(2, 1, 0), 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        float s = -1, t = -1;
        zlCellCoordsByDistances(c.c, c.p, s, t);
        EXPECT_NEAR(s, c.s, 1e-6) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_NEAR(t, c.t, 1e-6) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

// A drawable whose secondary triangles carry the given vertices (three per triangle).
std::unique_ptr<zlGlGeo> drawableWith(const QVector<zlV3d>& vertices)
{
    auto geo = std::make_unique<zlGlGeo>(0);
    geo->allocateSecondary(vertices.size(), vertices.size() / 3);
    for (int k = 0; k < vertices.size(); ++k)
        geo->secondaryVertices[k] = vertices[k];
    return geo;
}

TEST(QuadSearch, VertexMapsIndexedAgreeWithTheScan)
{
    zlNetTestScene t;
    zlCalcNet* net = t.addNet();
    t.scene.quadTolerance[0] = 0.5f;
    t.scene.quadTolerance[1] = 0.25f;
    t.scene.quadTolerance[2] = 0.125f;
    QVector<zlTestNetNode> nodes;
    QVector<zlTestNetQuad> quads;
    zlMakePlate(0, 0, 8, 6, 2, 1.0f, zlV3d(0, 0, 0), 1, 1, 3, nodes, quads);
    zlMakePlate(1, 0, 5, 5, 3, 0.75f, zlV3d(2, 1, 0.05f), 1, 1000, 4, nodes, quads);
    zlMakePlate(0, 0, 3, 3, 1, 2.0f, zlV3d(10, 3, 0.0f), 5000, 2000, 0, nodes, quads); // overlaps the first
    ASSERT_EQ(net->readStructureFile(t.write("s.txt", zlStructureText(nodes, quads)), 1), 0);
    QVector<zlV3d> vertices = randomPoints(99, 3000, zlV3d(-1.0f, -1.0f, -0.3f), zlV3d(19.0f, 14.0f, 0.6f));
    for (const zlTestNetNode& n : nodes)
        vertices.append(n.position); // grid nodes: shared by up to four quadrangles
    // points exactly on widened bounds of the first plate's box
    vertices.append(zlV3d(-0.5f, 3, 0));
    vertices.append(zlV3d(16.5f, -0.25f, 0));
    vertices.append(zlV3d(-0.5f - 1.0f / 1024, 3, 0));
    while (vertices.size() % 3)
        vertices.append(zlV3d(1, 1, 0));
    const auto geo = drawableWith(vertices);
    for (int part : {0, 1, 2}) {
        net->mapPartVertices(*geo, part, zlSEARCH_INDEXED);
        net->mapPartVertices(*geo, part, zlSEARCH_LITERAL);
    }
    ASSERT_EQ(net->partVertexQuads.size(), 6u);
    for (int part = 0; part < 3; ++part) {
        const std::vector<int32_t>& indexed = net->partVertexQuads[2 * part];
        const std::vector<int32_t>& literal = net->partVertexQuads[2 * part + 1];
        ASSERT_EQ(indexed.size(), static_cast<size_t>(vertices.size()));
        EXPECT_EQ(indexed, literal) << part;
        const int found =
            static_cast<int>(std::count_if(indexed.begin(), indexed.end(), [](int q) { return q >= 0; }));
        if (part < 2)
            EXPECT_GT(found, 300) << part;
        else
            EXPECT_EQ(found, 0);
    }
    // a drawable without triangles gives an empty map
    net->mapPartVertices(*drawableWith({}), 0);
    EXPECT_TRUE(net->partVertexQuads.back().empty());
}

} // namespace
