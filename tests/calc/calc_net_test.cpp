// A calculation net: its node lookups, computation nodes, nearest nodes (linear, among
// candidates, kd-forest), copies of the base net's complex nodes and gravity values.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

class CalcNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        net.scene = &scene;
        scene.project.partCount = 2;
    }
    // Appends a scene node and lists it in the net; returns its scene index.
    int addNode(int part, int id, zlV3d position = zlV3d(), bool is3D = false, int subArea = -1)
    {
        zlNetNode n;
        n.partIndex = part;
        n.id = id;
        n.position = position;
        n.is3D = is3D;
        n.subAreaId = subArea;
        const int s = scene.nodes.append(n);
        net.appendNode(s);
        return s;
    }

    zlScriptedHost host;
    zlNetScene scene;
    zlCalcNet net;
};

TEST_F(CalcNet, NewNet)
{
    zlCalcNet fresh;
    EXPECT_FALSE(fresh.active);
    EXPECT_EQ(fresh.kdForest, nullptr);
    EXPECT_TRUE(fresh.nodeIndices().isEmpty());
    EXPECT_EQ(fresh.complexNodeCount(), 0);
    EXPECT_EQ(fresh.nodeIndexOf(0, 0), -1);
    EXPECT_EQ(fresh.nearestNode(zlV3d(), 0), -1);
}

TEST_F(CalcNet, ComputationNodesByMode)
{
    // Parts 0 and 1, four nodes each, interleaved; node ids 0..7, the nodes of part 1 in 3D.
    for (int k = 0; k < 8; ++k)
        addNode(k % 2, k, zlV3d(), k % 2 == 1);
    struct Case {
        const char* what;
        bool absolute;
        QVector<int> fixed;
        QVector<int> plain;  // computationNodeIndices(false)
        QVector<int> perDof; // computationNodeIndices(true)
        int size, sizePerDof;
    };
    const Case cases[] = {
        {"absolute, nothing fixed",
         true,
         {},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 1, 1, 2, 3, 3, 3, 4, 5, 5, 5, 6, 7, 7, 7},
         8,
         16},
        {"absolute, part 1 fixed", true, {1}, {0, 2, 4, 6}, {0, 2, 4, 6}, 4, 4},
        {"absolute, everything fixed", true, {0, 1}, {}, {}, 0, 0},
        {"relative", false, {}, {0, 2, 4, 6}, {0, 1, 1, 1, 2, 3, 3, 3, 4, 5, 5, 5, 6, 7, 7, 7}, 4, 16},
        {"relative, part 1 fixed", false, {1}, {0, 2, 4, 6}, {0, 2, 4, 6}, 2, 4},
    };
    for (const Case& c : cases) {
        scene.project.absoluteDisplacements = c.absolute;
        scene.fixedParts = c.fixed;
        EXPECT_EQ(net.computationNodeIndices(false), c.plain) << c.what;
        EXPECT_EQ(net.computationNodeIndices(true), c.perDof) << c.what;
        EXPECT_EQ(net.computationSize(false), c.size) << c.what;
        EXPECT_EQ(net.computationSize(true), c.sizePerDof) << c.what;
        QVector<int> ids;
        for (const zlNetNode& n : net.computationNodes())
            ids.append(n.id);
        EXPECT_EQ(ids, c.plain) << c.what; // ids equal scene indices here
    }
}

TEST_F(CalcNet, RelativeModeWithoutThreeD)
{
    for (int k = 0; k < 8; ++k)
        addNode(k < 4 ? 0 : 1, k);
    scene.project.absoluteDisplacements = false;
    EXPECT_EQ(net.computationNodes().size(), 4);
    EXPECT_EQ(net.computationSize(false), 4);
    EXPECT_EQ(net.computationSize(true), 8);
}

TEST_F(CalcNet, NodeIndicesOfPart)
{
    const int a = addNode(0, 1, zlV3d(), true);
    const int b = addNode(1, 2);
    const int c = addNode(0, 3, zlV3d(), true);
    EXPECT_EQ(net.nodeIndicesOfPart(0, true), QVector<int>({a, a, a, c, c, c}));
    EXPECT_EQ(net.nodeIndicesOfPart(0, false), QVector<int>({a, c}));
    EXPECT_EQ(net.nodeIndicesOfPart(1, true), QVector<int>({b}));
}

TEST_F(CalcNet, NodeLookups)
{
    const int loose = addNode(-1, 5);
    const int own = addNode(1, 5);
    addNode(0, 6);
    EXPECT_EQ(net.nodeIndexOf(1, 5), loose); // a node without a part matches any part, first wins
    EXPECT_EQ(net.nodeIndexOf(7, 5), loose);
    EXPECT_EQ(net.nodeIndexOf(0, 6), 2);
    EXPECT_EQ(net.nodeIndexOf(1, 6), -1);
    const QVector<int> list = {2, own, loose};
    scene.nodes.update(own, [](zlNetNode& n) { n.subAreaId = 3; });
    EXPECT_EQ(net.findNodeInList(list, 5, 1, 3), 1);
    EXPECT_EQ(net.findNodeInList(list, 5, 1, -1), -1);
    EXPECT_EQ(net.findNodeInList(list, 5, -1, -1), 2);
}

TEST_F(CalcNet, NodeLookupEqualsTheLiteralScan)
{
    // Net lists with repeated entries, parts including negative ones, nodes shared by two nets,
    // and keys changed in the scene after the net first looked them up.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> part(-2, 3), id(0, 30);
    auto literal = [&](int p, int k) {
        for (int s : net.nodeIndices()) {
            const zlNetNode& n = scene.node(s);
            if (n.id == k && (n.partIndex == p || n.partIndex < 0))
                return s;
        }
        return -1;
    };
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 50; ++k) {
            if (k % 7 == 3 && scene.nodes.size() > 0)
                net.appendNode(std::uniform_int_distribution<int>(0, scene.nodes.size() - 1)(rng));
            else
                addNode(part(rng), id(rng));
        }
        const int changed = std::uniform_int_distribution<int>(0, scene.nodes.size() - 1)(rng);
        const int newId = id(rng);
        scene.nodes.update(changed, [newId](zlNetNode& n) { n.id = newId; });
        for (int p = -3; p <= 4; ++p)
            for (int k = -1; k <= 31; ++k)
                ASSERT_EQ(net.nodeIndexOf(p, k), literal(p, k)) << round << " " << p << " " << k;
    }
}

TEST_F(CalcNet, NearestNodeAmongCandidates)
{
    const int a = addNode(0, 1, zlV3d(0, 0, 0), false, 1);
    const int b = addNode(0, 2, zlV3d(1, 0, 0), false, 2);
    const int c = addNode(1, 3, zlV3d(0.1f, 0, 0), false, 1);
    const int d = addNode(0, 4, zlV3d(1, 0, 0), false, 2); // as near as b, later
    const zlV3d p(0.9f, 0, 0);
    EXPECT_EQ(net.nearestNode(p, 0), b);
    EXPECT_EQ(net.nearestNode(p, 1), c);
    EXPECT_EQ(net.nearestNode(p, 2), -1);
    EXPECT_EQ(net.nearestNodeAmong(p, 0, {a, b, c, d}, -1), b);
    EXPECT_EQ(net.nearestNodeAmong(p, 0, {a, d}, -1), d);
    EXPECT_EQ(net.nearestNodeAmong(p, 0, {a, b, d}, 1), a);
    EXPECT_EQ(net.nearestNodeAmong(p, 0, {c}, -1), -1);
    EXPECT_EQ(net.nearestNodeAmong(p, 0, {}, -1), -1);
    EXPECT_EQ(net.nearestNodeAmong(p, 0, {-5, 99, d}, -1), d);
}

TEST_F(CalcNet, NearestNodeAmongEqualsTheLiteralScan)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(0.0f, 4.0f);
    std::uniform_int_distribution<int> part(0, 1), sub(-1, 2);
    for (int k = 0; k < 300; ++k) {
        // A coarse grid makes equal distances frequent: the first in net order must win.
        const zlV3d p(float(int(coord(rng))), float(int(coord(rng))), 0.0f);
        addNode(part(rng), k, p, false, sub(rng));
    }
    auto literal = [&](const zlV3d& point, int p, const QVector<int>& candidates, int s) {
        float best = 3.4e38f;
        int result = -1;
        for (int i : net.nodeIndices()) {
            const zlNetNode& n = scene.node(i);
            const float dist = (n.position - point).length();
            if (n.partIndex == p && dist < best && candidates.contains(i) && (s == -1 || n.subAreaId == s)) {
                best = dist;
                result = i;
            }
        }
        return result;
    };
    for (int q = 0; q < 200; ++q) {
        QVector<int> candidates;
        for (int i = 0; i < scene.nodes.size(); ++i)
            if (rng() % 3 == 0)
                candidates.append(i);
        const zlV3d point(coord(rng), coord(rng), 0.5f);
        const int p = part(rng), s = sub(rng);
        ASSERT_EQ(net.nearestNodeAmong(point, p, candidates, s), literal(point, p, candidates, s)) << q;
    }
}

TEST_F(CalcNet, KdForestAgreesWithTheLinearSearch)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    for (int k = 0; k < 100; ++k)
        addNode(k % 2, k, zlV3d(coord(rng), coord(rng), coord(rng)));
    net.rebuildKdForest();
    EXPECT_FALSE(net.hasKdForest()); // 100 nodes: searched linearly
    addNode(1, 100, zlV3d(coord(rng), coord(rng), coord(rng)));
    net.rebuildKdForest();
    ASSERT_TRUE(net.hasKdForest()); // 101 nodes
    ASSERT_EQ(net.nodeCopies.size(), 101u);
    EXPECT_EQ(net.nodeCopies[100]->sceneIndex, 100);

    zlCalcNet linear; // the same nodes without a forest
    linear.scene = &scene;
    for (int s : net.nodeIndices())
        linear.appendNode(s);
    for (int q = 0; q < 1000; ++q) {
        const zlV3d p(coord(rng), coord(rng), coord(rng));
        const int part = q % 3; // part 2 has no nodes
        const int expected = linear.nearestNode(p, part);
        ASSERT_EQ(net.nearestNode(p, part), expected) << q;
        if (part == 2) {
            ASSERT_EQ(expected, -1);
        }
    }
}

TEST_F(CalcNet, NearestNodesWithGap)
{
    // Six nodes of part 0 on a line at x = 0..5, each in a complex node of this net whose pair
    // 0 has an initial gap; the nodes at x = 1 and 4 have it undefined.
    net.index = 0;
    for (int k = 0; k < 6; ++k) {
        const int s = addNode(0, k, zlV3d(float(k), 0, 0));
        zlComplexNode c;
        c.net = &net;
        c.nodeIndices = {s};
        c.pairs = {{s, -1, -1.0f, (k == 1 || k == 4) ? -5000.0f : 0.1f * float(k)}};
        const int i = scene.complexNodes.append(c);
        scene.addComplexNodeToNode(s, i);
    }
    scene.project.absoluteDisplacements = true;
    const zlV3d p(0.2f, 0, 0);
    // count 2: three passes over the nodes at 0, 1, 2; the one at 1 has no gap.
    EXPECT_EQ(net.nearestNodesWithGap(2, p, 0, 0), QVector<int>({0, 2}));
    EXPECT_EQ(net.nearestNodesWithGap(4, p, 0, 0), QVector<int>({0, 2, 3}));
    EXPECT_EQ(net.nearestNodesWithGap(9, p, 0, 0), QVector<int>({0, 2, 3, 5}));
    EXPECT_TRUE(net.nearestNodesWithGap(2, p, 0, 1).isEmpty()); // no pair 1
    EXPECT_TRUE(net.nearestNodesWithGap(2, p, 1, 0).isEmpty()); // no node of part 1
    scene.fixedParts = {0};
    EXPECT_TRUE(net.nearestNodesWithGap(2, p, 0, 0).isEmpty()); // no computation node
}

TEST_F(CalcNet, CopyComplexNodesOfTheBaseNet)
{
    scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
    scene.netSet->baseNet = std::make_unique<zlCalcNet>();
    zlCalcNet& base = *scene.netSet->baseNet;
    base.scene = &scene;
    for (int k = 0; k < 4; ++k)
        addNode(k % 2, k);
    for (int k = 0; k < 5; ++k) {
        zlComplexNode c;
        c.ownIndex = k;
        c.subAreaId = 10 + k;
        c.net = &base;
        c.nodeIndices = {k % 4, (k + 1) % 4, k == 4 ? 77 : 0}; // 77: no scene node
        c.partIds = {k % 2, (k + 1) % 2, -1};
        c.pairs = {{k % 4, (k + 1) % 4, 0.5f * float(k), 1.5f}};
        scene.complexNodes.append(c);
        base.complexNodeIndices().append(k);
    }
    auto* second = new zlCalcNet;
    second->index = 1;
    second->scene = &scene;
    scene.netSet->appendNet(second);
    second->copyComplexNodes();

    ASSERT_EQ(scene.complexNodes.size(), 10);
    EXPECT_EQ(second->complexNodeIndices(), QVector<int>({5, 6, 7, 8, 9}));
    for (int k = 0; k < 5; ++k) {
        const zlComplexNode& copy = scene.complexNodes.at(5 + k);
        const zlComplexNode& source = scene.complexNodes.at(k);
        EXPECT_EQ(copy.ownIndex, 5 + k);
        EXPECT_EQ(copy.net, second);
        EXPECT_EQ(copy.subAreaId, source.subAreaId);
        EXPECT_EQ(copy.nodeIndices, source.nodeIndices);
        EXPECT_EQ(copy.partIds, source.partIds);
        ASSERT_EQ(copy.pairs.size(), 1);
        EXPECT_EQ(copy.pairs[0].computedGap, 0.5f * float(k));
        EXPECT_EQ(copy.pairs[0].initialGap, 1.5f);
    }
    EXPECT_EQ(base.complexNodeCount(), 5);
    // Node 1 lies in the records k = 0, 1 and 4; its list holds their copies, in creation
    // order; a node listed twice in a record gets it twice. The node index 77 of record 4 names
    // no node and is passed over.
    EXPECT_EQ(scene.node(1).complexNodes, QVector<int>({5, 6, 9}));
    EXPECT_EQ(scene.node(0).complexNodes, QVector<int>({5, 5, 6, 7, 8, 8, 9}));
    EXPECT_EQ(scene.complexNodeOfNode(1, 1), 5);
    EXPECT_EQ(scene.complexNodeOfNode(1, 0), -1); // nobody added the base records
}

TEST_F(CalcNet, GravityValues)
{
    zlGravityMatrix m0;
    m0.partIndex = 0;
    m0.nodes = {{3, 11, {1.0f, 2.0f, 3.0f}}, {1, 12, {4.0f}}};
    zlGravityMatrix m1 = m0;
    m1.is3D = true;
    m1.nodes = {{1, 11, {9.0f}}};
    zlGravityMatrix other;
    other.partIndex = 1;
    other.nodes = {{1, 11, {7.0f}}};
    net.gravityMatrices = {m0, m1, other};

    QVector<float> values = {42.0f};
    EXPECT_TRUE(net.gravityValues(0, 11, values));
    EXPECT_EQ(values, QVector<float>({1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(net.gravityValues(1, 11, values));
    EXPECT_EQ(values, QVector<float>({7.0f}));
    EXPECT_FALSE(net.gravityValues(0, 13, values));
    EXPECT_TRUE(values.isEmpty());
    values = {42.0f};
    EXPECT_FALSE(net.gravityValues(3, 11, values)); // part = number of entries
    EXPECT_TRUE(values.isEmpty());
    EXPECT_FALSE(net.gravityValues(-1, 11, values));
    scene.problem3D = true;
    EXPECT_TRUE(net.gravityValues(0, 11, values));
    EXPECT_EQ(values, QVector<float>({9.0f}));
    EXPECT_FALSE(net.gravityValues(1, 11, values)); // no 3D entry of part 1
}

} // namespace
