// A run by number with the real driver on a generated project whose middle row of holes is
// empty: it pushes the holes that two rounds of Calculate and the greedy choice pick by hand on
// a second copy of the project.
#include "arrange_project.h"

#include "calc/calc_net_set.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

TEST(ArrangeEndToEnd, RunByNumberPicksWhatCalculateAndTheGreedyChoicePick)
{
    // By hand: Calculate, the free hole with the largest gap, fill it, Calculate, the next one.
    zlArrangeProject hand;
    ASSERT_TRUE(hand.openGrid(5, {}, false));
    zlNetScene& h = *hand.scene;
    const QVector<int> all{0, 1, 2, 3, 4};
    ASSERT_EQ(h.holes.size(), all.size());
    QVector<int> placement(all.size(), -1);
    QVector<int> picked;
    for (int round = 0; round < 2; ++round) {
        h.setCalculationNeeded(true);
        h.netSet->computeActive();
        ASSERT_FALSE(h.calculationNeeded);
        float best = 0.0f;
        const int pick = h.bestFreeHole(all, placement, best);
        ASSERT_GE(pick, 0);
        EXPECT_GT(best, 0.0f);
        placement[pick] = round;
        picked.append(pick);
        ASSERT_TRUE(h.setHoleFilled(pick, true));
    }
    std::sort(picked.begin(), picked.end());
    ASSERT_NE(picked.first(), picked.last());

    zlArrangeProject run;
    ASSERT_TRUE(run.openGrid(5, {}, false));
    EXPECT_EQ(run.scene->arrangeByNumber(false, 2, 0.0f, 0, 0, -1.0f, false, ""), zlARRANGE_NUMBER_DONE);
    ASSERT_EQ(run.stack.count(), 1);
    EXPECT_EQ(run.filledHoles(), picked);
    EXPECT_EQ(run.scene->fixtureCount(), 2);
    EXPECT_TRUE(run.host.errorLogs.isEmpty());
    run.stack.undo();
    EXPECT_EQ(run.scene->fixtureCount(), 0);
}

} // namespace
