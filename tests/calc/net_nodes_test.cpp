// The scene's net nodes: records, their complex nodes, the entry-0 rule, and the indexed
// lookups by id against the literal scans they replace.
#include "calc/calc_net.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

// Sets only the two keys the lookups compare, part and id; every other field keeps its default.
zlNetNode makeNode(int part, int id)
{
    zlNetNode n;
    n.partIndex = part;
    n.id = id;
    return n;
}

// The scans the lookups stand for: the first node from the front that matches.
int literalIndexOf(const zlNetNodeList& nodes, int part, int id)
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).partIndex == part && nodes.at(i).id == id)
            return i;
    return -1;
}

// Ignores the part, so of two nodes with id 7 in parts 0 and 1 the one nearer the front wins.
int literalIndexById(const zlNetNodeList& nodes, int id)
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).id == id)
            return i;
    return -1;
}

// Members are built in order, so the host exists before the scene and is destroyed after it. Each
// test starts with a fresh pair and an empty node list.
class NetNodes : public ::testing::Test
{
  protected:
    zlScriptedHost host;
    zlNetScene scene;
};

TEST_F(NetNodes, DefaultRecord)
{
    const zlNetNode n;
    EXPECT_EQ(n.id, -1);
    EXPECT_EQ(n.partIndex, -1);
    EXPECT_EQ(n.subAreaId, -1);
    EXPECT_EQ(n.auxId, -1);
    EXPECT_EQ(n.sceneIndex, -1);
    // Qt's isEmpty() is also true for a null string, so this check is what pins the default name
    // as empty but not null.
    EXPECT_FALSE(n.name.isNull());
    EXPECT_TRUE(n.name.isEmpty());
    EXPECT_TRUE(n.complexNodes.isEmpty() && n.netAreas.isEmpty() && n.quads.isEmpty());
    EXPECT_EQ(n.position, zlV3d());
    EXPECT_EQ(n.displacement, zlV3d());
    EXPECT_EQ(n.scalarValue, 0.0f);
    EXPECT_FALSE(n.is3D);
    EXPECT_EQ(n.kdCell, nullptr);
}

TEST_F(NetNodes, ReadsOutsideTheListGiveEntryZero)
{
    EXPECT_EQ(scene.node(0).id, -1); // an empty list: a default record
    EXPECT_EQ(scene.node(-3).id, -1);
    scene.nodes.append(makeNode(0, 100));
    scene.nodes.append(makeNode(1, 200));
    EXPECT_EQ(scene.node(1).id, 200);
    // Index -1 and index 2, equal to the size, both fall back to entry 0. The result does not show
    // that the index was bad, so a caller that cares must check the range first.
    EXPECT_EQ(scene.node(-1).id, 100);
    EXPECT_EQ(scene.node(2).id, 100);
}

TEST_F(NetNodes, CopiesAreIndependentUntilWrittenBack)
{
    scene.nodes.append(makeNode(0, 1));
    zlNetNode copy = scene.node(0);
    // The null pointer only makes the list's size differ; nothing here dereferences it.
    copy.quads.append(nullptr);
    copy.displacement = zlV3d(1, 2, 3);
    EXPECT_TRUE(scene.node(0).quads.isEmpty());
    scene.setNode(0, copy);
    EXPECT_EQ(scene.node(0).quads.size(), 1);
    EXPECT_EQ(scene.node(0).displacement, zlV3d(1, 2, 3));

    // Writes outside the list change nothing.
    scene.setNode(1, makeNode(5, 5));
    // A write has no entry-0 rule: -1 must not overwrite entry 0, and index 1, equal to the size,
    // must not append.
    scene.setNode(-1, makeNode(5, 5));
    EXPECT_EQ(scene.nodes.size(), 1);
    EXPECT_EQ(scene.node(0).id, 1);
}

TEST_F(NetNodes, AddComplexNodeToNode)
{
    scene.nodes.append(makeNode(0, 1));
    scene.nodes.append(makeNode(0, 2));
    scene.complexNodes.append(zlComplexNode());
    scene.complexNodes.append(zlComplexNode());
    struct Case {
        int node, complexNode;
    };
    // Both lists hold two entries, so each case has one valid index and one just outside, -1 or 2.
    for (const Case& c : {Case{-1, 0}, Case{0, -1}, Case{2, 0}, Case{0, 2}})
        scene.addComplexNodeToNode(c.node, c.complexNode);
    // Entry 0 is where a stray write would land if the bad node index were resolved as reads
    // resolve it.
    EXPECT_TRUE(scene.node(0).complexNodes.isEmpty());
    EXPECT_TRUE(scene.node(1).complexNodes.isEmpty());
    scene.addComplexNodeToNode(1, 1);
    // Repeats are kept and call order is preserved, which gives 1, 1, 0 below.
    scene.addComplexNodeToNode(1, 1);
    scene.addComplexNodeToNode(1, 0);
    EXPECT_EQ(scene.node(1).complexNodes, QVector<int>({1, 1, 0}));
}

TEST_F(NetNodes, LookupsById)
{
    scene.nodes.append(makeNode(0, 7));
    scene.nodes.append(makeNode(1, 7));
    scene.nodes.append(makeNode(1, 8));
    scene.nodes.append(makeNode(1, 7));    // a later duplicate
    EXPECT_EQ(scene.nodeIndexOf(1, 7), 1); // the asked part's node
    EXPECT_EQ(scene.nodeIndexOf(0, 7), 0);
    EXPECT_EQ(scene.nodeIndexOf(2, 7), -1);
    EXPECT_EQ(scene.nodeIndexById(7), 0);
    EXPECT_EQ(scene.nodeIndexById(8), 2);
    EXPECT_EQ(scene.nodeIndexById(9), -1);

    // A changed key moves the lookups: the next duplicate takes over, the new key is found.
    zlNetNode n = scene.node(1);
    n.id = 9;
    scene.setNode(1, n);
    EXPECT_EQ(scene.nodeIndexOf(1, 7), 3);
    EXPECT_EQ(scene.nodeIndexById(9), 1);
    // An in-place edit must refresh the lookups as setNode does. Entry 0 now precedes entry 2 for
    // id 8, and id 7 is left only in entry 3.
    scene.nodes.update(0, [](zlNetNode& m) { m.id = 8; });
    EXPECT_EQ(scene.nodeIndexById(8), 0);
    EXPECT_EQ(scene.nodeIndexById(7), 3);
}

TEST_F(NetNodes, IndexedLookupsEqualTheLiteralScans)
{
    // Small key ranges give many duplicates; key changes through both write paths are mixed
    // with appends.
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> part(-1, 3), id(0, 40), pick(0, 9);
    for (int step = 0; step < 3000; ++step) {
        // Of the ten values, 0 to 5 append, 6 changes the id, 7 changes id and part through
        // setNode, and 8 and 9 change the part through update.
        const int what = pick(rng);
        if (what < 6 || scene.nodes.isEmpty()) {
            scene.nodes.append(makeNode(part(rng), id(rng)));
        } else {
            // The upper bound is inclusive, hence size - 1; the empty list is sent to the append
            // branch above because it would give an invalid range.
            const int i = std::uniform_int_distribution<int>(0, scene.nodes.size() - 1)(rng);
            if (what < 8) {
                zlNetNode n = scene.node(i);
                n.id = id(rng);
                if (what == 7)
                    n.partIndex = part(rng);
                scene.setNode(i, n);
            } else {
                const int newPart = part(rng);
                scene.nodes.update(i, [newPart](zlNetNode& m) { m.partIndex = newPart; });
            }
        }
        // The full comparison scans the list for every key, so it runs only on each hundredth
        // step, from step 0 with one node to step 2900.
        if (step % 100 != 0)
            continue;
        // The ranges reach one past the generated keys on both sides: parts -2 and 4 and ids -1
        // and 41 never occur, so misses are compared too.
        for (int p = -2; p <= 4; ++p)
            for (int k = -1; k <= 41; ++k)
                ASSERT_EQ(scene.nodeIndexOf(p, k), literalIndexOf(scene.nodes, p, k)) << step;
        for (int k = -1; k <= 41; ++k)
            ASSERT_EQ(scene.nodeIndexById(k), literalIndexById(scene.nodes, k)) << step;
    }
}

TEST_F(NetNodes, ComplexNodeOfNode)
{
    zlCalcNet base, second;
    base.index = 0;
    second.index = 1;
    scene.nodes.append(makeNode(0, 1));
    zlComplexNode c;
    c.net = &second;
    scene.complexNodes.append(c);
    // Each append stores its own copy, so c can be reused; the three entries belong to nets 1, 0
    // and 1.
    c.net = &base;
    scene.complexNodes.append(c);
    c.net = &second;
    scene.complexNodes.append(c);
    scene.addComplexNodeToNode(0, 0);
    scene.addComplexNodeToNode(0, 1);
    scene.addComplexNodeToNode(0, 2);
    // Entries 0 and 2 both belong to net 1; the first one in the node's list is returned.
    EXPECT_EQ(scene.complexNodeOfNode(0, 1), 0);
    EXPECT_EQ(scene.complexNodeOfNode(0, 0), 1);
    EXPECT_EQ(scene.complexNodeOfNode(0, 2), -1);
    // Node 1 does not exist. Falling back to entry 0 would have given 1, so the -1 shows that the
    // node index is checked here.
    EXPECT_EQ(scene.complexNodeOfNode(1, 0), -1);
}

} // namespace
