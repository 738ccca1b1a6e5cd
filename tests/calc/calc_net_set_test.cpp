// The set of calculation nets: the active net, the order and its range checks.
#include "calc/calc_net_set.h"

#include <gtest/gtest.h>

namespace
{

// A set of a base net and n further nets with indices 1..n.
std::unique_ptr<zlCalcNetSet> makeSet(int n)
{
    auto set = std::make_unique<zlCalcNetSet>();
    zlCalcNetSet& s = *set;
    s.baseNet = std::make_unique<zlCalcNet>();
    s.baseNet->active = true;
    for (int k = 0; k < n; ++k) {
        auto* net = new zlCalcNet;
        net->index = k + 1;
        s.appendNet(net);
    }
    s.resetOrder();
    return set;
}

TEST(CalcNetSet, NewSet)
{
    zlCalcNetSet set;
    EXPECT_EQ(set.baseNet, nullptr);
    EXPECT_TRUE(set.nets.empty());
    EXPECT_TRUE(set.order.isEmpty());
    EXPECT_EQ(set.monitorNet, 0);
    EXPECT_EQ(set.runCounter, 0);
    EXPECT_EQ(set.activeNet(), nullptr);
}

TEST(CalcNetSet, OnlyTheBaseNet)
{
    auto owner = makeSet(0);
    zlCalcNetSet& set = *owner;
    EXPECT_EQ(set.activeNet(), set.baseNet.get());
}

TEST(CalcNetSet, ResetOrderAfterThreeAppends)
{
    auto owner = makeSet(3);
    zlCalcNetSet& set = *owner;
    EXPECT_EQ(set.order, QVector<int32_t>({0, 1, 2}));
    EXPECT_EQ(set.activeNet(), set.baseNet.get()); // no further net active
}

TEST(CalcNetSet, ActiveNetFollowsTheOrder)
{
    struct Case {
        QVector<int32_t> order;
        QVector<int> activePositions; // list positions of the active further nets
        int expectedIndex;            // net index of the active net
    };
    const Case cases[] = {
        {{2, 0, 1}, {0}, 1},    // found at the second position of the order
        {{2, 0, 1}, {0, 2}, 3}, // both active: the first in order wins
        {{0, 1, 2}, {0, 2}, 1},
        {{1, 2, 0}, {}, 0}, // none active: the base net
    };
    for (const Case& c : cases) {
        auto owner = makeSet(3);
        zlCalcNetSet& set = *owner;
        set.order = c.order;
        for (int p : c.activePositions)
            set.nets[p]->active = true;
        ASSERT_NE(set.activeNet(), nullptr);
        EXPECT_EQ(set.activeNet()->index, c.expectedIndex) << c.order[0] << c.activePositions.size();
    }
}

TEST(CalcNetSet, NetInOrderOutOfRangeIsNull)
{
    auto owner = makeSet(2);
    zlCalcNetSet& set = *owner;
    set.order = {1, 0, 5, -1};
    EXPECT_EQ(set.netInOrder(0)->index, 2);
    EXPECT_EQ(set.netInOrder(1)->index, 1);
    EXPECT_EQ(set.netInOrder(2), nullptr); // entry names no net
    EXPECT_EQ(set.netInOrder(3), nullptr);
    EXPECT_EQ(set.netInOrder(4), nullptr); // position outside the order
    EXPECT_EQ(set.netInOrder(-1), nullptr);
    set.nets[0]->active = true;
    EXPECT_EQ(set.activeNet()->index, 1); // bad entries are passed over
}

} // namespace
