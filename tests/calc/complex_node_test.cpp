// Operations of a complex node: pair gaps, pair lookup, sorting, and the twelve result kinds
// against values worked out by hand.
#include "foundation/complex_node.h"
#include "foundation/net_node.h"

#include <gtest/gtest.h>

namespace
{

// The mark for "no value", returned by nodeValue and by maxGap on a record without pairs. It is
// compared exactly, so it must stay the same number that the complex node returns.
const float kNone = -3.4e38f;

zlNetNode makeNode(int part, zlV3d u, zlV3d normal, float scalar, zlV3d reaction)
{
    zlNetNode n;
    n.partIndex = part;
    n.displacement = u;
    n.normal = normal;
    n.scalarValue = scalar;
    n.reactionForce = reaction;
    return n;
}

// Nodes 0 (part 10) and 1 (part 11) joined by one pair with computed gap 0.3, initial gap 0.5.
//   node 0: u (3, 4, 0), N (0, 0, 1), pressure 2.5, R (0, 3, -4)
//   node 1: u (0, 0, 2), N (0, 0, 1), pressure 1.0, R (6, 8, 1)
struct TwoParts {
    QVector<zlNetNode> nodes;
    zlComplexNode record;
    TwoParts()
    {
        nodes = {makeNode(10, {3, 4, 0}, {0, 0, 1}, 2.5f, {0, 3, -4}),
                 makeNode(11, {0, 0, 2}, {0, 0, 1}, 1.0f, {6, 8, 1})};
        // The two lists run in parallel: partIds[k] is the part of node nodeIndices[k]. A pair
        // names its nodes by node index, not by their position in the record.
        record.nodeIndices = {0, 1};
        record.partIds = {10, 11};
        record.pairs = {{0, 1, 0.3f, 0.5f}};
    }
};

TEST(ComplexNodeKinds, TableOfResultKinds)
{
    // nodeValue is seen from part 10 against part 11.
    //   0, 1: the pair's gaps; 2: |tang(u0) - tang(u1)| = |(3,4,0) - 0| = 5;
    //   3..5: u0; 6: u0.N = 0; 7: |u0| = 5; 8: |tang u0| = 5; 9: 2.5;
    //   10: |tang R0| = |(0,3,0)| = 3; 11: |R0.N| = 4.
    // maxValue / minValue run over both nodes (the single pair for kinds 0..2); results below
    // 1e-4 in magnitude read 0.
    struct Case {
        int kind;
        float value, largest, smallest;
    };
    // Several extremes come from node 1: kind 7 has |u1| = 2, kind 10 has |(6, 8, 0)| = 10 and
    // kind 11 has |1| = 1. Kinds 12 and -1 are unknown and give 0, not the no-value mark.
    const Case cases[] = {
        {0, 0.3f, 0.3f, 0.3f},  {1, 0.5f, 0.5f, 0.5f},  {2, 5.0f, 5.0f, 5.0f},   {3, 3.0f, 3.0f, 0.0f},
        {4, 4.0f, 4.0f, 0.0f},  {5, 0.0f, 2.0f, 0.0f},  {6, 0.0f, 2.0f, 0.0f},   {7, 5.0f, 5.0f, 2.0f},
        {8, 5.0f, 5.0f, 0.0f},  {9, 2.5f, 2.5f, 1.0f},  {10, 3.0f, 10.0f, 3.0f}, {11, 4.0f, 4.0f, 1.0f},
        {12, 0.0f, 0.0f, 0.0f}, {-1, 0.0f, 0.0f, 0.0f},
    };
    TwoParts t;
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(t.record.nodeValue(10, {11}, c.kind, t.nodes), c.value) << c.kind;
        EXPECT_FLOAT_EQ(t.record.maxValue(c.kind, t.nodes), c.largest) << c.kind;
        EXPECT_FLOAT_EQ(t.record.minValue(c.kind, t.nodes), c.smallest) << c.kind;
    }
}

TEST(ComplexNodeKinds, NoValueCases)
{
    TwoParts t;
    struct Case {
        const char* what;
        int part;
        QVector<int> list;
        int kind;
        float expected;
    };
    // For the node quantities the list just decides whether there is a value: one listed part
    // present is enough, and the result is still the part's own quantity. Slip differs, since with
    // an empty list nothing is subtracted: |(3, 4, 0)| = 5.
    const Case cases[] = {
        {"part not in the record", 12, {11}, 0, kNone},
        {"no listed part present", 10, {12}, 0, kNone},
        {"only the part itself listed", 10, {10}, 0, kNone},
        {"slip with no listed part present", 10, {12}, 2, kNone},
        {"slip with an empty list: own tangential displacement", 10, {}, 2, 5.0f},
        {"node quantity with an empty list", 10, {}, 5, kNone},
        {"node quantity with no listed part present", 10, {7}, 3, kNone},
        {"node quantity with one listed part present", 10, {7, 11}, 3, 3.0f},
        {"slip against the last listed part present", 11, {10, 99}, 2, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.record.nodeValue(c.part, c.list, c.kind, t.nodes), c.expected) << c.what;

    // Done last because it changes the record. An index of -1 means no node, unlike an index past
    // the end of the list, which reads entry zero. The scalar result is then the no-value mark,
    // the vector result zero.
    t.record.nodeIndices[0] = -1; // a part without a node
    EXPECT_EQ(t.record.nodeValue(10, {11}, 3, t.nodes), kNone);
    EXPECT_EQ(t.record.pairVector(10, {11}, t.nodes), zlV3d());
}

TEST(ComplexNodeKinds, ChainSumsSegments)
{
    QVector<zlNetNode> nodes(3);
    zlComplexNode r;
    r.nodeIndices = {0, 1, 2};
    r.partIds = {1, 2, 3};
    r.pairs = {{0, 1, 0.2f, -5000.0f}, {1, 2, 0.1f, -5000.0f}};
    EXPECT_FLOAT_EQ(r.nodeValue(1, {3}, 0, nodes), 0.2f + 0.1f);
    // Seen from the middle part, the listed parts on both sides count, so both segments are
    // summed.
    EXPECT_FLOAT_EQ(r.nodeValue(2, {1, 3}, 0, nodes), 0.2f + 0.1f);
    EXPECT_FLOAT_EQ(r.nodeValue(3, {2}, 0, nodes), 0.1f);
    EXPECT_FLOAT_EQ(r.nodeValue(3, {1}, 1, nodes), -10000.0f);
}

TEST(ComplexNodeKinds, LargestAndSmallestGaps)
{
    QVector<zlNetNode> nodes(3);
    zlComplexNode r;
    r.nodeIndices = {0, 1, 2};
    r.partIds = {1, 2, 3};
    r.pairs = {{0, 1, -0.2f, 0.4f}, {1, 2, 0.1f, 0.2f}};
    EXPECT_FLOAT_EQ(r.maxValue(0, nodes), 0.4f + 0.2f); // computed sum negative: initial sum
    // The smallest value is a single pair's gap, not a chain sum, and the switch to initial gaps
    // does not apply to it.
    EXPECT_FLOAT_EQ(r.minValue(0, nodes), -0.2f);
    EXPECT_FLOAT_EQ(r.maxValue(1, nodes), 0.6f);
    EXPECT_FLOAT_EQ(r.minValue(1, nodes), 0.2f);
    EXPECT_FLOAT_EQ(r.maxGap(), 0.1f);

    // The sum 5e-5 + 3e-5 = 8e-5 stays under 1e-4, so the largest value reads 0 as well.
    r.pairs = {{0, 1, 5e-5f, 0.4f}, {1, 2, 3e-5f, 0.2f}};
    EXPECT_EQ(r.minValue(0, nodes), 0.0f); // positive but below 1e-4
    EXPECT_EQ(r.maxValue(0, nodes), 0.0f);
    EXPECT_EQ(r.maxValue(3, nodes), 0.0f); // all displacements 0

    zlComplexNode empty;
    EXPECT_EQ(empty.maxGap(), kNone);
    // With no pair the slip search returns an extreme bound whose sign depends on the direction.
    // minValue passes that bound on for kind 2 but gives 0 for a gap kind.
    EXPECT_EQ(empty.extremeSlip(true, nodes), -3.4e38f);
    EXPECT_EQ(empty.extremeSlip(false, nodes), 3.4e38f);
    EXPECT_EQ(empty.maxValue(3, nodes), 0.0f);    // no node
    EXPECT_EQ(empty.minValue(0, nodes), 0.0f);    // no pair
    EXPECT_EQ(empty.minValue(2, nodes), 3.4e38f); // slip unchanged
}

TEST(ComplexNodePairs, SetValuesAndGaps)
{
    zlComplexNode r;
    r.pairs = {{7, 3, 0.1f, 0.2f}, {3, 9, 0.3f, 0.4f}};
    // The order of the two nodes does not matter. The flag picks the field: true for the initial
    // gap, false for the computed one.
    r.setPairValue(3, 7, 0.7f, true); // stored as (7, 3)
    EXPECT_EQ(r.pairs[0].initialGap, 0.7f);
    EXPECT_EQ(r.pairs[0].computedGap, 0.1f);
    r.setPairValue(9, 3, 0.8f, false);
    EXPECT_EQ(r.pairs[1].computedGap, 0.8f);
    EXPECT_EQ(r.pairs[1].initialGap, 0.4f);

    const QVector<zlComplexNodePair> before = r.pairs;
    // Positions outside the two pairs are ignored.
    r.setGap(-1, 9.0f);
    r.setGap(2, 9.0f);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(r.pairs[k].computedGap, before[k].computedGap);
    r.setGap(1, 9.0f);
    EXPECT_EQ(r.pairs[1].computedGap, 9.0f);
}

TEST(ComplexNodePairs, PairIndexAndVector)
{
    zlComplexNode r;
    r.nodeIndices = {0, 1, 2, 3};
    r.partIds = {5, 6, 5, 7}; // part 5 twice: its last node (2) counts
    r.pairs = {{0, 1, 0, 0}, {2, 1, 0, 0}, {2, 3, 0, 0}};
    // pairs[0] also joins parts 5 and 6, but through node 0; the lookup takes node 2 for part 5
    // and so gives 1.
    EXPECT_EQ(r.pairIndex(5, 6), 1);
    EXPECT_EQ(r.pairIndex(6, 5), 1);
    EXPECT_EQ(r.pairIndex(7, 5), 2);
    EXPECT_EQ(r.pairIndex(6, 7), -1); // no pair joins them
    EXPECT_EQ(r.pairIndex(5, 8), -1);

    QVector<zlNetNode> nodes(4);
    nodes[0].displacement = zlV3d(1, 2, 3);
    nodes[0].normal = zlV3d(0, 0, 1);
    nodes[3].displacement = zlV3d(0, 5, 7);
    nodes[3].normal = zlV3d(0, 1, 0);
    // Here part 5 is read at node 0, its first node, unlike in pairIndex: (1, 2, 3) without its
    // component along N leaves (1, 2, 0).
    EXPECT_EQ(r.pairVector(5, {}, nodes), zlV3d(1, 2, 0));
    // Part 7 has the tangential displacement (0, 0, 7), and (1, 2, 0) - (0, 0, 7) = (1, 2, -7).
    EXPECT_EQ(r.pairVector(5, {9, 7, 6}, nodes), zlV3d(1, 2, -7)); // first present: part 7
    EXPECT_EQ(r.pairVector(5, {9}, nodes), zlV3d());
    EXPECT_EQ(r.pairVector(9, {}, nodes), zlV3d());
}

TEST(ComplexNodePairs, NodesOutsideTheListReadEntryZero)
{
    QVector<zlNetNode> nodes(1);
    nodes[0].displacement = zlV3d(0, 0, 2);
    nodes[0].normal = zlV3d(0, 0, 1);
    zlComplexNode r;
    // Index 40 lies past the single node, so part 1 reads entry 0, where u.N = 2.
    r.nodeIndices = {40, 0};
    r.partIds = {1, 2};
    EXPECT_EQ(r.nodeValue(1, {2}, 6, nodes), 2.0f);
    EXPECT_EQ(r.nodeValue(1, {2}, 6, QVector<zlNetNode>()), 0.0f); // an empty list: a default node
}

TEST(ComplexNodePairs, SortPairs)
{
    // Node numbers differ from their positions in the list, so a mix-up of the two would show.
    const int a = 10, b = 11, c = 12, d = 13;
    const zlComplexNodePair fill{-1, -1, -1.0f, -1.0f};
    auto same = [](const zlComplexNodePair& x, const zlComplexNodePair& y) {
        return x.nodeA == y.nodeA && x.nodeB == y.nodeB && x.computedGap == y.computedGap &&
               x.initialGap == y.initialGap;
    };
    struct Case {
        const char* what;
        QVector<int> nodes;
        QVector<zlComplexNodePair> pairs;
        QVector<zlComplexNodePair> expected;
    };
    // A pair moves to the slot given by the position of its first node in the node list, and there
    // is one slot fewer than nodes. In the growing case c is at position 2, so (c, d) lands in
    // slot 2 while slots 0 and 1 get the fill pair.
    const Case cases[] = {
        {"reversed chain",
         {a, b, c},
         {{b, c, 0.2f, 0.3f}, {a, b, 0.1f, 0.4f}},
         {{a, b, 0.1f, 0.4f}, {b, c, 0.2f, 0.3f}}},
        {"first node is the last node: skipped",
         {a, b, c},
         {{c, b, 1, 1}, {a, b, 2, 2}},
         {{a, b, 2, 2}, fill}},
        {"first node absent: skipped", {a, b, c}, {{d, a, 1, 1}, {b, c, 2, 2}}, {fill, {b, c, 2, 2}}},
        {"a pair beyond nodes - 1 is left",
         {a, b},
         {{a, b, 1, 1}, {b, a, 2, 2}},
         {{a, b, 1, 1}, {b, a, 2, 2}}},
        {"too few pairs: the list grows", {a, b, c, d}, {{c, d, 3, 3}}, {fill, fill, {c, d, 3, 3}}},
        {"a single node: nothing to do", {a}, {{a, b, 1, 1}}, {{a, b, 1, 1}}},
    };
    for (const Case& t : cases) {
        zlComplexNode r;
        r.nodeIndices = t.nodes;
        r.pairs = t.pairs;
        r.sortPairs();
        ASSERT_EQ(r.pairs.size(), t.expected.size()) << t.what;
        for (int k = 0; k < t.expected.size(); ++k)
            EXPECT_TRUE(same(r.pairs[k], t.expected[k])) << t.what << " pair " << k;
    }
}

TEST(ComplexNodeRecord, BuildAndCopy)
{
    zlComplexNode r;
    // Node and part are appended by separate calls, which must come in matching number and order
    // to keep the two lists parallel.
    r.appendNode(4);
    r.appendPart(2);
    r.appendNode(5);
    r.appendPart(3);
    EXPECT_EQ(r.nodeIndices, QVector<int>({4, 5}));
    EXPECT_EQ(r.partIds, QVector<int>({2, 3}));
    zlComplexNode copy = r;
    // Writing to the copy must leave the original alone, both for a changed entry and for an added
    // pair.
    copy.nodeIndices[0] = 9;
    copy.pairs.append({4, 5, 0.1f, 0.2f});
    EXPECT_EQ(r.nodeIndices[0], 4);
    EXPECT_TRUE(r.pairs.isEmpty());
}

} // namespace
