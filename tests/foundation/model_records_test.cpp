// Records shared by all layers: complex nodes, net node lists and motion groups.
#include "foundation/complex_node.h"
#include "foundation/motion_group.h"
#include "foundation/net_node.h"

#include <gtest/gtest.h>

// Checks the default values of the shared records and that their copies do not share lists. An
// index or id not yet set is -1, and looking up a node outside the list also gives -1 instead of
// failing. Copies are changed after copying, and in one case the source is, to show that neither
// side sees the other's edits.
TEST(ComplexNode, DefaultsAndNodeAt)
{
    const zlComplexNode empty;
    EXPECT_EQ(empty.ownIndex, -1);
    EXPECT_EQ(empty.subAreaId, -1);
    EXPECT_TRUE(empty.nodeIndices.isEmpty());
    EXPECT_TRUE(empty.partIds.isEmpty());
    EXPECT_TRUE(empty.pairs.isEmpty());
    EXPECT_EQ(empty.net, nullptr);
    EXPECT_EQ(empty.nodeAt(0), -1);

    zlComplexNode c;
    c.nodeIndices = {7, 3, 9};
    struct Case {
        int k, expected;
    };
    // Covers both edges of the three entries: 0 and 2 are the first and last, -1 and 3 lie just
    // outside.
    for (const Case& t : {Case{-1, -1}, Case{0, 7}, Case{2, 9}, Case{3, -1}, Case{1000, -1}})
        EXPECT_EQ(c.nodeAt(t.k), t.expected) << t.k;

    const zlComplexNodePair pair;
    // The two gaps start from different values, so a default must not be tested with one common
    // constant.
    EXPECT_EQ(pair.computedGap, -1.0f);
    EXPECT_EQ(pair.initialGap, -5000.0f);
}

TEST(ComplexNode, CopiesAreIndependent)
{
    zlComplexNode source;
    source.ownIndex = 4;
    source.subAreaId = 2;
    source.nodeIndices = {1, 2};
    source.partIds = {0, 1};
    // The last two values are computedGap, then initialGap.
    source.pairs.append(zlComplexNodePair{1, 2, 0.5f, 0.25f});

    zlComplexNode copy;
    copy = source;
    copy.nodeIndices.append(3);
    copy.partIds[0] = 5;
    copy.pairs[0].computedGap = 9.0f;
    EXPECT_EQ(source.nodeIndices, QVector<int>({1, 2}));
    EXPECT_EQ(source.partIds, QVector<int>({0, 1}));
    EXPECT_EQ(source.pairs[0].computedGap, 0.5f);

    // Copy construction is checked the other way round from assignment: here the source changes
    // and the copy must keep its list.
    zlComplexNode constructed(source);
    source.nodeIndices.clear();
    EXPECT_EQ(constructed.nodeIndices, QVector<int>({1, 2}));
    EXPECT_EQ(constructed.ownIndex, 4);
    EXPECT_EQ(constructed.pairs[0].initialGap, 0.25f);
}

TEST(NetComplexNodes, CountAndIndices)
{
    zlNetComplexNodes net;
    EXPECT_EQ(net.complexNodeCount(), 0);
    // The accessor returns a reference, so assigning to it replaces the net's own list.
    net.complexNodeIndices() = {12, 4};
    EXPECT_EQ(net.complexNodeCount(), 2);
    EXPECT_EQ(net.complexNodeIndexAt(1), 4);
}

TEST(MotionGroup, Defaults)
{
    const zlMotionGroup g;
    EXPECT_EQ(g.name, QString("empty"));
    EXPECT_TRUE(g.partIndices.isEmpty());
    EXPECT_TRUE(g.mode.isEmpty());
}

TEST(NetNode, DefaultsAndCopies)
{
    const zlNetNode n;
    // The name starts empty but not null, a difference that QString's comparison would not show.
    EXPECT_FALSE(n.name.isNull());
    EXPECT_TRUE(n.name.isEmpty());
    EXPECT_EQ(n.id, -1);
    EXPECT_EQ(n.subAreaId, -1);
    EXPECT_EQ(n.auxId, -1);
    EXPECT_EQ(n.partIndex, -1);
    EXPECT_EQ(n.sceneIndex, -1);
    EXPECT_EQ(n.position, zlV3d(0, 0, 0));
    EXPECT_EQ(n.normal, zlV3d(0, 0, 0));
    EXPECT_EQ(n.displacement, zlV3d(0, 0, 0));
    EXPECT_EQ(n.scalarValue, 0.0f);
    EXPECT_FALSE(n.is3D);
    EXPECT_TRUE(n.complexNodes.isEmpty() && n.netAreas.isEmpty() && n.quads.isEmpty());
    EXPECT_EQ(n.kdCell, nullptr);

    zlNetNode source;
    source.id = 11;
    source.complexNodes = {3};
    // Made-up addresses serve as markers; they are compared or copied but must never be
    // dereferenced.
    source.quads = {reinterpret_cast<zlNetQuad*>(0x10)};
    source.kdCell = reinterpret_cast<zlKdTreeNode*>(0x20);
    zlNetNode copy = source;
    EXPECT_EQ(copy.kdCell, source.kdCell); // the copy refers to the same cell
    // The list of pointers is separate in each copy, although the pointers in it lead to the same
    // objects.
    copy.quads.append(nullptr);
    copy.complexNodes[0] = 8;
    EXPECT_EQ(source.quads.size(), 1);
    EXPECT_EQ(source.complexNodes, QVector<int>({3}));
    EXPECT_EQ(copy.id, 11);
}
