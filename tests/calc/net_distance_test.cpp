// Surface distances over a part's quadrangles: graph building with its second ring, joining of
// unlinked groups (the indexed join against the all-pairs scan), Dijkstra and the failure cases.
#include "net_test_scene.h"

#include "calc/net_distance.h"
#include "net_text_builder.h"

#include <QPointF>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

// Unit squares of part 0 (and optional ones of part 2) given by their lower-left corners, each
// a single cell with its own four nodes; links set afterwards by quadrangle position.
struct SquareNet : zlNetTestScene {
    zlCalcNet* net = nullptr;
    SquareNet(const QVector<QPointF>& corners, const QVector<QVector<int>>& links, int part = 0)
    {
        net = addNet();
        QVector<zlTestNetNode> nodes;
        QVector<zlTestNetQuad> quads;
        int id = 1;
        for (int q = 0; q < corners.size(); ++q) {
            const float x = corners[q].x(), y = corners[q].y();
            const float xy[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}; // row by row
            zlTestNetQuad quad;
            quad.id = 100 + q;
            quad.part = part;
            for (const auto& p : xy) {
                zlTestNetNode n;
                n.id = id;
                n.part = part;
                n.position = zlV3d(p[0], p[1], 0);
                nodes.append(n);
                quad.ids.append(id++);
            }
            quads.append(quad);
        }
        EXPECT_EQ(net->readStructureFile(write("s.txt", zlStructureText(nodes, quads)), 1), 0);
        for (int q = 0; q < links.size(); ++q)
            for (int k = 0; k < links[q].size(); ++k)
                net->quads[q]->links[k] = 100 + links[q][k];
    }
};

// The 3 x 3 block, quadrangle (c, r) at position 3r + c, linked to its edge neighbours.
QVector<QVector<int>> blockLinks()
{
    QVector<QVector<int>> links;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            QVector<int> l = {-101, -101, -101, -101};
            if (c > 0)
                l[0] = 3 * r + c - 1;
            if (c < 2)
                l[1] = 3 * r + c + 1;
            if (r > 0)
                l[2] = 3 * (r - 1) + c;
            if (r < 2)
                l[3] = 3 * (r + 1) + c;
            links.append(l);
        }
    return links;
}

QVector<QPointF> blockCorners()
{
    QVector<QPointF> corners;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            corners.append(QPointF(c, r));
    return corners;
}

TEST(NetDistance, BlockOfNineGivesNeighbourDiagonalAndCornerDistances)
{
    SquareNet t(blockCorners(), blockLinks());
    const double s2 = std::sqrt(2.0);
    const double expected[9] = {0, 1, 2, 1, s2, 1 + s2, 2, 1 + s2, 2 * s2};
    zlNetDistance field(&t.scene);
    const auto f = field.distanceField(0, 0);
    zlNetDistance from(&t.scene);
    const auto d = from.distancesFrom(0, {}, 0, 1);
    ASSERT_EQ(f.size(), 9u);
    ASSERT_EQ(d.size(), 9u);
    for (int j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(f[j].distance, expected[j], 1e-6);
        EXPECT_NEAR(d[j].distance, expected[j], 1e-6);
        EXPECT_FLOAT_EQ(f[j].x, j % 3 + 0.5f);
        EXPECT_FLOAT_EQ(f[j].y, j / 3 + 0.5f);
    }
    // The graph of distancesFrom: edge neighbours and diagonals (second ring within 1.5), none
    // twice; the corner quadrangle has three neighbours, the middle one eight.
    ASSERT_TRUE(from.graph);
    for (int v = 0; v < 9; ++v) {
        QVector<int> seen;
        for (const auto& e : from.graph->edges(v)) {
            EXPECT_FALSE(seen.contains(e.neighbour));
            seen.append(e.neighbour);
        }
    }
    EXPECT_EQ(from.graph->edges(0).size(), 3u);
    EXPECT_EQ(from.graph->edges(4).size(), 8u);
    // Mode 0 on the same graph from the opposite corner; mode 2 releases it.
    const auto back = from.distancesFrom(8, {}, 0, 0);
    ASSERT_EQ(back.size(), 9u);
    EXPECT_NEAR(back[0].distance, 2 * s2, 1e-6);
    EXPECT_TRUE(from.distancesFrom(0, {}, 0, 2).empty());
    EXPECT_FALSE(from.graph);
    EXPECT_TRUE(from.distancesFrom(0, {}, 0, 0).empty()); // no graph any more
}

// Group A (0.5, 0.5), (1.5, 0.5); group B (4.5, 0.5), (5.5, 0.5) and F (5.5, 10.5), linked
// B0-B1-F. Factor 3: bound 9 joins A to B0 and B1 only, F is reached over B0's second-ring edge
// (4 + sqrt(101)); factor 20: bound 60 joins A0 to F directly (sqrt(125)).
TEST(NetDistance, UnlinkedGroupsAreJoinedByTheFactorOfTheOperation)
{
    const QVector<QPointF> corners = {{0, 0}, {1, 0}, {4, 0}, {5, 0}, {5, 10}};
    const QVector<QVector<int>> links = {{1}, {0}, {3}, {2, 4}, {3}};
    SquareNet t(corners, links);
    zlNetDistance field(&t.scene);
    const auto f = field.distanceField(0, 0);
    ASSERT_EQ(f.size(), 5u);
    const float expectedF[5] = {0, 1, 4, 5, static_cast<float>(4.0 + std::sqrt(101.0))};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(f[j].distance, expectedF[j], 1e-5) << j;

    // Node values: the forces of the computation nodes, one per node in net order (value =
    // node id); a quadrangle's value is the mean over its corners.
    QVector<QPair<float, float>> values;
    for (int i = 0; i < 20; ++i)
        values.append(qMakePair(0.0f, static_cast<float>(i + 1)));
    zlNetDistance from(&t.scene);
    const auto d = from.distancesFrom(0, values, 0, 1);
    ASSERT_EQ(d.size(), 5u);
    const float expectedD[5] = {0, 1, 4, 5, static_cast<float>(std::sqrt(125.0))};
    for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR(d[j].distance, expectedD[j], 1e-5) << j;
        EXPECT_FLOAT_EQ(d[j].value, 4 * j + 2.5f) << j;
    }
    // The joining edges stay: A0 now holds B0, B1 and F after its own neighbour.
    ASSERT_EQ(from.graph->edges(0).size(), 4u);
    EXPECT_EQ(from.graph->edges(0)[3].neighbour, 4);
}

TEST(NetDistance, SingleQuadrangleAndFailures)
{
    SquareNet one({{0, 0}}, {});
    zlNetDistance d(&one.scene);
    const auto f = d.distanceField(0, 0);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].distance, 0.0f);
    EXPECT_TRUE(d.distanceField(1, 0).empty());        // start outside the part
    EXPECT_TRUE(d.distanceField(0, 3).empty());        // part without quadrangles
    EXPECT_TRUE(d.distancesFrom(0, {}, 0, 2).empty()); // mode 2 first: nothing to release
    EXPECT_TRUE(d.distancesFrom(0, {}, 0, 0).empty()); // mode 0 without a graph
    EXPECT_TRUE(d.distancesFrom(-1, {}, 0, 1).empty());
    EXPECT_TRUE(one.host.messages.isEmpty());
    // Part 3 has none and neither has part 1: the warning box.
    EXPECT_TRUE(d.distancesFrom(0, {}, 3, 1).empty());
    ASSERT_EQ(one.host.messages.size(), 1);
    EXPECT_EQ(one.host.messages[0].title, QStringLiteral("Error"));
    EXPECT_EQ(one.host.messages[0].text, QStringLiteral("\r\nComputation net is missing "));
    // Part 1 stands in for a part without quadrangles.
    SquareNet onPart1({{0, 0}, {1, 0}}, {{1}, {0}}, 1);
    zlNetDistance p1(&onPart1.scene);
    const auto r = p1.distancesFrom(1, {}, 0, 1);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FLOAT_EQ(r[0].distance, 1.0f);
}

// Random clusters of centres (some coincident, some on a line, some in 3D) with chains inside
// each cluster: the indexed join adds the same edges in the same order as the all-pairs scan.
TEST(NetGraph, IndexedJoinEqualsTheLiteralJoin)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const struct {
        int clusters;
        int perCluster;
        float spread;
        bool flat;
        double factor;
    } cases[] = {{10, 40, 50, true, 20}, {6, 30, 20, false, 3}, {3, 1, 5, true, 3}, {8, 25, 200, true, 1.5}};
    for (const auto& c : cases) {
        std::vector<zlV3d> centres;
        std::vector<std::pair<int, int>> chain;
        for (int k = 0; k < c.clusters; ++k) {
            const zlV3d o(unit(rng) * c.spread * 4, unit(rng) * c.spread,
                          c.flat ? 0.0f : unit(rng) * c.spread);
            for (int i = 0; i < c.perCluster; ++i) {
                if (i > 0)
                    chain.push_back({static_cast<int>(centres.size()) - 1, static_cast<int>(centres.size())});
                centres.push_back(o + zlV3d(unit(rng) * 3, unit(rng) * 3, c.flat ? 0.0f : unit(rng)));
            }
        }
        // A centre on top of the first one, in its group.
        chain.push_back({0, static_cast<int>(centres.size())});
        centres.push_back(centres.front());
        const int n = static_cast<int>(centres.size());
        zlNetGraph literal(n), indexed(n);
        for (const auto& e : chain) {
            const double d = zlNetGraph::centreDistance(centres[e.first], centres[e.second]);
            literal.addEdge(e.first, e.second, d);
            indexed.addEdge(e.first, e.second, d);
        }
        for (int start : {0, n / 2}) {
            literal.joinComponents(start, centres, c.factor, false);
            indexed.joinComponents(start, centres, c.factor, true);
            for (int v = 0; v < n; ++v) {
                ASSERT_EQ(literal.edges(v).size(), indexed.edges(v).size()) << v;
                for (size_t k = 0; k < literal.edges(v).size(); ++k) {
                    EXPECT_EQ(literal.edges(v)[k].neighbour, indexed.edges(v)[k].neighbour);
                    EXPECT_EQ(literal.edges(v)[k].weight, indexed.edges(v)[k].weight);
                }
            }
            const std::vector<double> d = indexed.dijkstra(start);
            for (int v = 0; v < n; ++v)
                EXPECT_LT(d[v], 1e300) << v; // connected
        }
    }
}

TEST(NetGraph, AddEdgeIgnoresLoopsDuplicatesAndOutsideVertices)
{
    zlNetGraph g(3);
    g.addEdge(0, 1, 2.0);
    g.addEdge(1, 0, 5.0);
    g.addEdge(1, 1, 1.0);
    g.addEdge(-1, 2, 1.0);
    g.addEdge(2, 3, 1.0);
    ASSERT_EQ(g.edges(0).size(), 1u);
    EXPECT_EQ(g.edges(0)[0].weight, 2.0);
    EXPECT_EQ(g.edges(1).size(), 1u);
    EXPECT_TRUE(g.edges(2).empty());
    // Dijkstra picks the shorter of two routes.
    zlNetGraph h(4);
    h.addEdge(0, 1, 1.0);
    h.addEdge(1, 3, 5.0);
    h.addEdge(0, 2, 2.0);
    h.addEdge(2, 3, 1.5);
    EXPECT_EQ(h.dijkstra(0), (std::vector<double>{0, 1, 2, 3.5}));
}

} // namespace
