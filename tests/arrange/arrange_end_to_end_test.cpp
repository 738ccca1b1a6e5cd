// Runs with the real driver on generated projects with empty holes. A run by number pushes the
// holes that two rounds of Calculate and the greedy choice pick by hand on a second copy of the
// project; a run by gap leaves an arrangement that meets its bound on the next Calculate; a run
// by probability stops at its level with the share that Calculate and the gap collector give
// sample by sample on the arrangement it leaves.
#include "arrange_project.h"

#include "arrange/arrange_prob_dialog.h"
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/net_distance.h"
#include "foundation/outside_path.h"
#include "verification/sample_cloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

TEST(ArrangeEndToEnd, RunByProbabilityStopsAtTheRecountedShare)
{
    // A 3 x 3 grid of empty holes on 7 x 7 plates; 10 samples: the project's gaps scaled by 0.6
    // to 1.5.
    const std::vector<int> nodes{8, 10, 12, 22, 24, 26, 36, 38, 40};
    zlArrangeProject p;
    ASSERT_TRUE(p.openGrid(7, nodes, false));
    zlNetScene& s = *p.scene;
    const QString folder = p.dir.path() + "/cloud";
    zlGapSample base;
    s.initialGaps(base);
    QVector<zlGapSample> samples;
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int k = 0; k < 10; ++k) {
        zlGapSample sample = base;
        for (QVector<float>& pairs : sample)
            for (float& g : pairs)
                g *= 0.6f + 0.1f * static_cast<float>(k);
        samples.append(sample);
        s.setInitialGaps(sample);
        ASSERT_TRUE(s.saveRandomGapToBinFile(zlOutsidePath(folder + QString("/s%1.bin").arg(k)), true));
    }
    s.setInitialGaps(base);

    // The share within the gap over every sample, recounted on the scene as it stands.
    const float gap = 0.05f;
    const float level = 0.5f;
    auto share = [&] {
        int within = 0;
        int counted = 0;
        for (const zlGapSample& sample : samples) {
            s.setInitialGaps(sample);
            s.setCalculationNeeded(true);
            s.netSet->computeActive();
            QVector<float> gaps;
            s.netSet->activeNet()->collectGaps(gaps, -1);
            for (float g : gaps) {
                counted += g >= 0.0f ? 1 : 0;
                within += g >= 0.0f && g <= gap ? 1 : 0;
            }
        }
        s.setInitialGaps(base);
        return static_cast<float>(within) / static_cast<float>(counted);
    };
    ASSERT_LT(share(), level);

    zlWinDialogArrangeProb d(&s);
    d.m_gapLimit->setValue(gap);
    d.m_probLimit->setValue(static_cast<double>(level));
    p.host.folderAnswers.enqueue(folder);
    d.onPressedArrange();
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.first().title, "Result");
    const QVector<int> placed = p.filledHoles();
    EXPECT_FALSE(placed.isEmpty());
    EXPECT_EQ(d.m_progressBar->value(), 100);
    const float after = share();
    // A share of points, not the 1 of an estimate that finds no hole above the gap.
    EXPECT_GE(after, level);
    EXPECT_LT(after, 1.0f);
    EXPECT_EQ(d.m_prob->text(), QString::number(static_cast<double>(after * 100.0f), 'g', 6) + "%");
}

TEST(ArrangeEndToEnd, GeodesicPositioningFillsTheEmptyHoleOfLargestMeanForce)
{
    // A 3 x 3 grid of empty holes on 7 x 7 plates, every grid cell a quadrangle, and 10 samples
    // that differ node by node, larger around the middle hole (4). By hand on a second copy: the nodal forces
    // of every sample with the gaps shifted by Delta, the lp-norm p = 3 node by node, the mean force at the
    // corners of the quadrangle whose centre is nearest to each hole; the hole where it is largest heads the
    // order.
    const std::vector<int> nodes{8, 10, 12, 22, 24, 26, 36, 38, 40};
    const float delta = 0.1f;
    const int n = 3;
    zlArrangeProject hand;
    ASSERT_TRUE(hand.openGrid(7, nodes, false, true));
    const QString folder = hand.path("cloud");
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(hand.writeSample(folder, QString("s%1.bin").arg(k), [k](float x, float y) {
            const int step = (7 * k + 3 * static_cast<int>(x / 10.0f) + 5 * static_cast<int>(y / 10.0f)) % 11;
            const bool nearHole4 = std::abs(x - 40.0f) <= 10.0f && std::abs(y - 40.0f) <= 10.0f;
            return (nearHole4 ? 0.4f : 0.1f) + 0.01f * static_cast<float>(step);
        }));
    zlNetScene& h = *hand.scene;
    zlCalcNet* net = h.netSet->activeNet();
    ASSERT_NE(net, nullptr);
    std::vector<double> cubes;
    QVector<QPair<float, float>> forces;
    const QStringList files = zlGapSampleFiles(zlOutsidePath(folder), zlSAMPLES_ARRANGEMENT_FILES);
    ASSERT_EQ(files.size(), 10);
    for (const QString& file : files) {
        ASSERT_TRUE(h.readGapFile(zlOutsidePath(folder + "/" + file), false));
        h.calculation->nodalForces(forces, net->index, delta);
        cubes.resize(static_cast<size_t>(forces.size()), 0.0);
        for (int j = 0; j < forces.size(); ++j)
            cubes[static_cast<size_t>(j)] += std::pow(static_cast<double>(forces[j].second), 3);
    }
    for (int j = 0; j < forces.size(); ++j)
        forces[j].second = static_cast<float>(std::cbrt(cubes[static_cast<size_t>(j)]));
    zlNetDistance tool(&h);
    const std::vector<zlNetDistanceRecord> records = tool.distancesFrom(0, forces, 0, 1);
    ASSERT_EQ(records.size(), size_t(36));
    int largest = -1;
    float best = 0.0f;
    for (int hole = 0; hole < h.holes.size(); ++hole) {
        zlV3d at;
        ASSERT_TRUE(h.holeLocation(hole, at));
        size_t nearest = 0;
        for (size_t r = 1; r < records.size(); ++r)
            if ((zlV3d(records[r].x, records[r].y, records[r].z) - at).length() <
                (zlV3d(records[nearest].x, records[nearest].y, records[nearest].z) - at).length())
                nearest = r;
        if (records[nearest].value > best) {
            best = records[nearest].value;
            largest = hole;
        }
    }
    ASSERT_EQ(largest, 4); // the samples open the middle hole's cells by 0.3 more

    zlArrangeProject run;
    ASSERT_TRUE(run.openGrid(7, nodes, false, true));
    run.host.doubleAnswers.enqueue(1.0);
    run.host.intAnswers.enqueue(3);
    EXPECT_EQ(run.scene->arrangeByNumber(false, n, 0.0f, 1, 0, delta, true, folder), zlARRANGE_NUMBER_DONE);
    const QVector<int> filled = run.filledHoles();
    EXPECT_EQ(filled.size(), n);
    EXPECT_TRUE(filled.contains(largest)) << largest;
    EXPECT_TRUE(run.host.errorLogs.isEmpty());
    EXPECT_TRUE(run.host.messages.isEmpty());
}

} // namespace
