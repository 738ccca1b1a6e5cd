// Runs with the real driver on generated projects with empty holes. A run by number pushes the
// holes that two rounds of Calculate and the greedy choice pick by hand on a second copy of the
// project; a run by gap leaves an arrangement that meets its bound on the next Calculate.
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

TEST(ArrangeEndToEnd, RunByGapMeetsItsBoundOnTheNextCalculate)
{
    // A 3 x 3 grid of empty holes on 7 x 7 plates. The initial and the all-filled maximum gap are
    // taken on a second copy; the bound lies halfway between them.
    const std::vector<int> nodes{8, 10, 12, 22, 24, 26, 36, 38, 40};
    zlArrangeProject hand;
    ASSERT_TRUE(hand.openGrid(7, nodes, false));
    zlNetScene& h = *hand.scene;
    ASSERT_EQ(h.holes.size(), static_cast<int>(nodes.size()));
    h.setCalculationNeeded(true);
    h.netSet->computeActive();
    const float initial = h.maxComputedGap;
    for (int i = 0; i < h.holes.size(); ++i)
        ASSERT_TRUE(h.setHoleFilled(i, true));
    h.setCalculationNeeded(true);
    h.netSet->computeActive();
    const float allFilled = h.maxComputedGap;
    ASSERT_LT(allFilled + 0.001f, initial);
    const float bound = (initial + allFilled) / 2.0f;

    zlArrangeProject run;
    ASSERT_TRUE(run.openGrid(7, nodes, false));
    EXPECT_EQ(run.scene->arrangeByGap(false, bound, 1000.0f, 1, 2, false, ""), zlARRANGE_GAP_DONE);
    ASSERT_EQ(run.stack.count(), 1);
    EXPECT_FALSE(run.filledHoles().isEmpty());
    EXPECT_TRUE(run.host.errorLogs.isEmpty());
    run.scene->setCalculationNeeded(true);
    run.scene->netSet->computeActive();
    EXPECT_LE(run.scene->maxComputedGap, bound + 0.0001f);
}

} // namespace
