// Gap samples taken from and put back into the scene, the statistics over the scene's computed
// gaps (largest gap test, share of points at a gap, class histogram), and the solves of the
// computation driver through the compute seam.
#include "contact_scene.h"
#include "fake_compute_seam.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Four complex nodes on the x axis at 0, 5, 20 and 30, each of parts 0-1 (the second also 1-2),
// initial gap 1; a fastener in a hole with its pivot at the origin. With the model's c = 0.5 and
// R = 10 the computed gaps are 0.5, 0.75 (both pairs), 1 and 1.
struct LineScene : zlContactScene {
    zlFakeComputeSeam seam;
    QTemporaryDir dir;

    LineScene()
    {
        host.folder = dir.path();
        const float xs[4] = {0.0f, 5.0f, 20.0f, 30.0f};
        for (int k = 0; k < 4; ++k) {
            const zlV3d p(xs[k], 0.0f, 0.0f);
            QVector<int> nodes = {addNode(0, 3 * k + 1, false, 0, p), addNode(1, 3 * k + 2, false, 0, p)};
            QVector<float> gaps = {1.0f};
            if (k == 1) {
                nodes.append(addNode(2, 3 * k + 3, false, 0, p));
                gaps.append(1.0f);
            }
            addComplexNode(nodes, gaps);
        }
        zlHoleTerm* hole = addHole({0, 1}, 0);
        hole->pivotPosition = zlV3d(0.0f, 0.0f, 0.0f);
        scene.addStage(QStringLiteral("s"));
        scene.setCurrentStage(0);
        auto* fastener = new zlFastenerTerm;
        fastener->holeIndex = 0;
        fastener->partIndices = {0, 1};
        fastener->startPositions = {zlV3d(), zlV3d()};
        fastener->endPositions = {zlV3d(), zlV3d()};
        scene.currentStageObject()->addTerm(fastener);
        seam.closing = 0.5f;
        seam.reach = 10.0f;
        scene.setComputeSeam(&seam);
    }
    QVector<float> computed() const
    {
        QVector<float> v;
        for (const zlComplexNode& r : scene.complexNodes)
            for (const zlComplexNodePair& p : r.pairs)
                v.append(p.computedGap);
        return v;
    }
};

TEST(GapSample, TakenAndPutBackRestoresEveryGap)
{
    LineScene t;
    t.scene.complexNodes.update(1, [](zlComplexNode& r) { r.pairs[1].initialGap = -0.25f; });
    zlGapSample sample;
    t.scene.initialGaps(sample);
    EXPECT_EQ(sample, (zlGapSample{{1.0f}, {1.0f, -0.25f}, {1.0f}, {1.0f}}));
    t.scene.setInitialGaps({{0.0f}, {0.0f, 0.0f}, {0.0f}, {0.0f}});
    t.scene.setInitialGaps(sample);
    zlGapSample again;
    t.scene.initialGaps(again);
    EXPECT_EQ(again, sample);
}

TEST(GapStatistics, LargestGapAndShareAtAGapEqualToX)
{
    LineScene t;
    t.scene.netSet->computeActive();
    ASSERT_EQ(t.computed(), (QVector<float>{0.5f, 0.75f, 0.75f, 1.0f, 1.0f}));
    EXPECT_EQ(t.scene.maxComputedGap, 1.0f);
    EXPECT_TRUE(t.scene.maxGapNotAbove(1.0f));
    EXPECT_FALSE(t.scene.maxGapNotAbove(0.99f));
    EXPECT_EQ(t.scene.percentPointsWithGapAtLeast(0.75f), 75.0f); // the point at 0.75 counts
    EXPECT_EQ(t.scene.percentPointsWithGapAtLeast(1.0f), 50.0f);
    EXPECT_EQ(t.scene.percentPointsWithGapAtLeast(1.5f), 0.0f);

    zlScriptedHost host;
    zlNetScene empty;
    EXPECT_TRUE(empty.maxGapNotAbove(-1.0f));
    EXPECT_EQ(empty.percentPointsWithGapAtLeast(0.0f), 0.0f);
}

TEST(GapStatistics, HistogramOverTheClassBounds)
{
    zlScriptedHost host;
    zlNetScene scene;
    ASSERT_EQ(scene.gapClassBounds.size(), 57);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float below = std::nextafter(scene.gapClassBounds.at(39), 0.0f);
    QVector<int> expected(58, 0);
    expected[0] = 2;  // 0.0 and 0.01 (the first bound itself)
    expected[39] = 1; // just below 0.39999989
    expected[40] = 1; // 0.4: the narrow class above 0.39999989
    expected[57] = 1; // above 2
    QVector<int> counts = {5};
    EXPECT_EQ(scene.gapHistogram({0.0f, 0.4f, 2.5f, -0.1f, nan, 0.01f, below}, counts, 0.4f), 4);
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(scene.gapHistogram({}, counts, 1.0f), 0);
    EXPECT_EQ(counts, QVector<int>(58, 0));

    scene.gapClassBounds = {0.1f, 0.3f};
    EXPECT_EQ(scene.gapHistogram({0.1f, 0.2f, 0.3f, 0.31f, 7.0f}, counts, 0.3f), 3);
    EXPECT_EQ(counts, (QVector<int>{1, 2, 2}));
}

TEST(ComputeSeam, SolvesGoThroughTheSeam)
{
    LineScene t;
    int seenAtHook = -1;
    t.seam.hookAt = 2;
    t.seam.hook = [&] { seenAtHook = t.seam.solves; };
    const struct {
        bool needed;
        int failAt;
        int solves;
        bool neededAfter;
    } steps[] = {
        {true, -1, 1, false},
        {false, -1, 1, false}, // nothing needed: no solve
        {true, 2, 2, true},    // the failed solve leaves the flag set
    };
    for (const auto& s : steps) {
        t.scene.calculationNeeded = s.needed;
        t.seam.failAt = s.failAt;
        t.scene.netSet->computeActive();
        EXPECT_EQ(t.seam.solves, s.solves);
        EXPECT_EQ(t.scene.calculationNeeded, s.neededAfter);
    }
    EXPECT_EQ(seenAtHook, 2);

    t.seam.failAt = -1;
    t.scene.calculationNeeded = true;
    ASSERT_TRUE(t.scene.netSet->computeAndSave());
    EXPECT_EQ(t.seam.solves, 3);
    EXPECT_FALSE(t.scene.calculationNeeded);

    // Forces from the same model: pairs within the reach (initial 1, delta 0.5) weigh by the
    // closing there: 0.5 x (0.5 + 0.25 + 0.25) = 0.5, rounded to 1 (half away from zero).
    const QVector<QPair<float, float>> forces =
        t.scene.computeSeam().calculateForces(*t.scene.calculation, 0, 0.5f);
    ASSERT_EQ(forces.size(), 1);
    EXPECT_EQ(forces[0].second, 1.0f);
    EXPECT_EQ(t.seam.solves, 4);

    t.scene.setComputeSeam(nullptr);
    EXPECT_EQ(&t.scene.computeSeam(), static_cast<zlComputeSeam*>(&t.scene.computeDriver()));
}

} // namespace
