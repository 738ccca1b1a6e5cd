// The kd-forest: nearest nodes against brute force, ties, balanced cuts and bad input.
#include "foundation/kd_forest.h"
#include "foundation/net_node.h"
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

zlNetNode node(float x, float y, float z, int part, int id = 0)
{
    zlNetNode n;
    n.position = zlV3d(x, y, z);
    n.partIndex = part;
    n.id = id;
    return n;
}

QVector<zlNetNode*> pointers(std::vector<zlNetNode>& nodes)
{
    QVector<zlNetNode*> list;
    for (zlNetNode& n : nodes)
        list.append(&n);
    return list;
}

// Single-precision distance, as the tree measures it.
float distance(const zlNetNode& n, float x, float y, float z)
{
    const float dx = x - n.position.x, dy = y - n.position.y, dz = z - n.position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A coordinate in [0, 100) with 30 random bits.
float coordinate()
{
    return (zlRandom() * 32768.0f + zlRandom()) / 1073741824.0f * 100.0f;
}

// Every tree node of the tree, with a check that each item's cell points at the tree node.
int countItems(const zlKdTreeNode* t, int& treeNodes)
{
    if (t == nullptr)
        return 0;
    ++treeNodes;
    for (const zlNetNode* item : t->items())
        EXPECT_EQ(item->kdCell, t);
    return t->items().size() + countItems(t->leftChild(), treeNodes) + countItems(t->rightChild(), treeNodes);
}

} // namespace

TEST(KdForest, NearestEqualsBruteForceMinimum)
{
    zlSetRandomState(31337);
    std::vector<zlNetNode> nodes;
    for (int i = 0; i < 10000; ++i)
        nodes.push_back(node(coordinate(), coordinate(), coordinate() * 0.05f, i % 3, i));
    // A few nodes of no part or of a part beyond the slots stay out of every tree.
    nodes.push_back(node(50, 50, 2, -1));
    nodes.push_back(node(50, 50, 2, 3));
    zlKdForest forest(3);
    forest.rebuild(pointers(nodes));

    for (int part = 0; part < 3; ++part) {
        int treeNodes = 0;
        EXPECT_EQ(countItems(forest.tree(part), treeNodes), 3334 - (part == 0 ? 0 : 1));
        EXPECT_GT(treeNodes, 100); // really split
    }
    EXPECT_EQ(nodes[10000].kdCell, nullptr);
    EXPECT_EQ(nodes[10001].kdCell, nullptr);

    for (int q = 0; q < 600; ++q) {
        const int part = q % 3;
        // Queries inside, around and far outside the cloud, some right on a node.
        float x = coordinate() * 1.4f - 20, y = coordinate() * 1.4f - 20, z = coordinate() * 0.2f - 10;
        if (q % 50 == 0) {
            const zlNetNode& on = nodes[static_cast<size_t>(q * 7 + part)];
            x = on.position.x, y = on.position.y, z = on.position.z;
        }
        const zlNetNode* best = nullptr;
        float bestDistance = 0;
        for (const zlNetNode& n : nodes) {
            if (n.partIndex != part)
                continue;
            const float d = distance(n, x, y, z);
            if (best == nullptr || d < bestDistance)
                best = &n, bestDistance = d;
        }
        const zlNetNode* found = forest.nearest(x, y, z, part);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->partIndex, part);
        EXPECT_EQ(distance(*found, x, y, z), bestDistance) << q;
    }
}

TEST(KdForest, TiesAndCoincidentNodes)
{
    // Fewer than 20 nodes: one tree node holds them all, in insertion order.
    std::vector<zlNetNode> pair = {node(-1, 0, 0, 0, 1), node(1, 0, 0, 0, 2), node(0, 0.9999999f, 0, 0, 3)};
    std::vector<zlNetNode> same; // declared before the forest: the nodes outlive it
    zlKdForest forest(1);
    forest.rebuild(pointers(pair));
    EXPECT_EQ(forest.tree(0)->items().size(), 3);
    EXPECT_EQ(forest.tree(0)->leftChild(), nullptr);
    // Equal distances 1: the first met wins; a node nearer by one float step wins over both.
    EXPECT_EQ(forest.nearest(0, 0, 0, 0)->id, 3);
    pair[2].position.y = 1.0f;
    forest.rebuild(pointers(pair));
    EXPECT_EQ(forest.nearest(0, 0, 0, 0)->id, 1);
    std::swap(pair[0].id, pair[1].id);
    forest.rebuild(pointers(pair));
    EXPECT_EQ(forest.nearest(0, 0, 0, 0)->id, 2);

    // 25 nodes at one position stay in the root: every cut has them on it.
    for (int i = 0; i < 25; ++i)
        same.push_back(node(3, 4, 5, 0, 100 + i));
    forest.rebuild(pointers(same));
    const zlKdTreeNode* root = forest.tree(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->items().size(), 25);
    EXPECT_EQ(root->leftChild(), nullptr);
    EXPECT_EQ(root->rightChild(), nullptr);
    EXPECT_EQ(forest.nearest(3, 4, 5, 0)->id, 100); // on the node: the first of them
    EXPECT_EQ(forest.nearest(9, 9, 9, 0)->id, 100);
}

TEST(KdForest, SplitsAtTheBalancedCut)
{
    // 40 nodes at x = 0..39 on a line: x is the axis and the step 39/15 = 2.6. The cut 2.6 k has
    // the balance 40 - 2 * (nodes below it): k = 7 (18.2, 19 below) gives +2 and k = 8 (20.8,
    // 21 below) gives -2; the smaller k wins.
    std::vector<zlNetNode> line;
    for (int i = 0; i < 40; ++i)
        line.push_back(node(static_cast<float>(i), 0.5f * (i % 2), 0, 0, i));
    zlKdForest forest(1);
    forest.rebuild(pointers(line));
    const zlKdTreeNode* root = forest.tree(0);
    EXPECT_EQ(root->splitAxis(), 0);
    EXPECT_FLOAT_EQ(root->splitValue(), 18.2f);
    EXPECT_TRUE(root->items().isEmpty());
    ASSERT_NE(root->leftChild(), nullptr);
    ASSERT_NE(root->rightChild(), nullptr);
    EXPECT_EQ(root->leftChild()->depth(), 1);
    EXPECT_EQ(root->leftChild()->items().size(), 19); // below 20: a leaf
    EXPECT_EQ(root->leftChild()->leftChild(), nullptr);
    EXPECT_NE(root->rightChild()->leftChild(), nullptr); // 21 items: split again
    EXPECT_EQ(root->box().maximum, zlV3d(39, 0.5f, 0));
    EXPECT_EQ(root->rightChild()->box().minimum, zlV3d(19, 0, 0));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(forest.nearest(i + 0.3f, 0.2f, 0, 0)->id, i);
}

TEST(KdForest, EmptyPartsAndBadIndices)
{
    std::vector<zlNetNode> nodes = {node(0, 0, 0, 0), node(1, 1, 1, 2)};
    zlKdForest forest(3);
    forest.rebuild(pointers(nodes));
    EXPECT_EQ(forest.tree(1), nullptr);
    EXPECT_EQ(forest.nearest(0, 0, 0, 1), nullptr); // part without nodes
    EXPECT_EQ(forest.nearest(0, 0, 0, -1), nullptr);
    EXPECT_EQ(forest.nearest(0, 0, 0, 3), nullptr);
    EXPECT_EQ(forest.nearest(0, 0, 0, 2), &nodes[1]);

    zlKdForest none(0);
    none.rebuild(pointers(nodes));
    EXPECT_EQ(none.nearest(0, 0, 0, 0), nullptr);
    EXPECT_EQ(nodes[0].kdCell, forest.tree(0)); // still held by the first forest
}

TEST(KdForest, CellPointersClearedOnRebuildAndDestruction)
{
    zlSetRandomState(5);
    std::vector<zlNetNode> nodes;
    for (int i = 0; i < 300; ++i)
        nodes.push_back(node(coordinate(), coordinate(), coordinate(), i % 2, i));
    auto forest = std::make_unique<zlKdForest>(2);
    forest->rebuild(pointers(nodes));
    for (const zlNetNode& n : nodes)
        EXPECT_NE(n.kdCell, nullptr);

    // Rebuilt over the first half only: the second half no longer points into any tree.
    QVector<zlNetNode*> half = pointers(nodes).mid(0, 150);
    forest->rebuild(half);
    int treeNodes = 0;
    EXPECT_EQ(countItems(forest->tree(0), treeNodes) + countItems(forest->tree(1), treeNodes), 150);
    for (size_t i = 150; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i].kdCell, nullptr);

    forest.reset();
    for (const zlNetNode& n : nodes)
        EXPECT_EQ(n.kdCell, nullptr);
}
