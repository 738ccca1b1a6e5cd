// Trial evaluation over gap clouds (largest gap, mean share of points at a gap, the greedy vote)
// with the fake compute model on generated projects, the placement conversions and the removal
// and counting of stage fixtures.
#include "arrange_project.h"
#include "reader_words.h"
#include "test_files.h"

#include "arrange/arrange_greedy.h"
#include "calc/fixture_terms.h"
#include "verification/sample_cloud.h"

#include <QFile>

#include <gtest/gtest.h>

#include <omp.h>

namespace
{

TEST(CloudEvaluation, LargestGapAndMeanShareCostOneSolvePerSample)
{
    // 10 x 10 nodes: sample k has gap 1 on the k lowest rows (10 k of the 100 points), 0 elsewhere.
    zlArrangeProject p;
    ASSERT_TRUE(p.openGrid(10, {}, true));
    const QString folder = p.path("cloud");
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(p.writeSample(folder, QString("s%1.bin").arg(k),
                                  [k](float, float y) { return y <= 10.0f * k ? 0.25f * k : 0.0f; }));

    float largest = -1.0f;
    ASSERT_TRUE(p.scene->cloudMaxGap(folder, largest));
    EXPECT_EQ(largest, 0.75f);
    EXPECT_EQ(p.seam.solves, 3);

    float mean = -1.0f;
    ASSERT_TRUE(p.scene->cloudMeanPercent(folder, 0.25f, mean));
    EXPECT_EQ(mean, 20.0f); // (10 + 20 + 30) / 3
    EXPECT_EQ(p.seam.solves, 6);

    // Both from one pass over the samples.
    largest = -1.0f;
    mean = -1.0f;
    ASSERT_TRUE(arrangeCloudMeasure(*p.scene, folder, 0.25f, largest, mean));
    EXPECT_EQ(largest, 0.75f);
    EXPECT_EQ(mean, 20.0f);
    EXPECT_EQ(p.seam.solves, 9);
    EXPECT_FALSE(arrangeCloudMeasure(*p.scene, p.path("none"), 0.25f, largest, mean));
}

// The fake model, noting the thread count in force at each solve.
struct ThreadsSeen : zlFakeComputeSeam {
    QVector<int> seen;
    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override
    {
        seen.append(omp_get_max_threads());
        return zlFakeComputeSeam::computeNet(set, net);
    }
};

// Every trial of a run, on the initial gaps and over a cloud, solves with the thread count of
// the solver settings; the count in force before is back after the run.
TEST(ArrangementThreads, TrialsSolveWithTheSettingsThreadCount)
{
    for (const bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "cloud" : "initial gaps");
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        ThreadsSeen seam;
        seam.closing = p.seam.closing;
        seam.reach = p.seam.reach;
        p.scene->setComputeSeam(&seam);
        const QString folder = p.path("cloud");
        ASSERT_TRUE(p.writeSample(folder, "s1.bin", zlMiddleRowGaps({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}, 0.05f)));
        const int before = omp_get_max_threads();
        const int wanted = before == 3 ? 2 : 3;
        p.host.solverThreadSetting = wanted;
        EXPECT_EQ(p.scene->arrangeByNumber(false, 1, 10.5f, 2, 1, -1.0f, cloud, folder),
                  zlARRANGE_NUMBER_DONE);
        ASSERT_GT(seam.seen.size(), 2);
        EXPECT_EQ(seam.seen, QVector<int>(seam.seen.size(), wanted));
        EXPECT_EQ(omp_get_max_threads(), before);
    }
}

// An evaluation over a cloud of no sample, or over one whose sample cannot be read, fails without
// a box of its own: it notes for the run's box which sample (or that the folder holds none), why
// and after how many.
TEST(CloudEvaluation, EmptyFolderOrRefusedSampleFails)
{
    zlArrangeProject p;
    ASSERT_TRUE(p.openGrid(5, {}, true));
    const QString folder = p.path("cloud");
    ASSERT_TRUE(p.writeSample(folder, "good.bin", [](float, float) { return 0.5f; }));
    ASSERT_TRUE(QFile::rename(folder + "/good.bin", folder + "/a.BIN"));
    ASSERT_TRUE(QDir().mkpath(p.path("empty")));
    // A name that would colour a terminal is shown with its control character escaped.
    const QString odd = "\x1b[31m.bin";
    ASSERT_TRUE(QDir().mkpath(p.path("odd")));
    zlWriteFileBytes(p.path("odd") + "/" + odd, "not a sample");

    struct Case {
        QString folder;
        QStringList listed;
        QString stop; // "%R": the reader's words
    };
    const Case cases[] = {
        {p.path("empty"), {}, "the folder \"" + p.path("empty") + "\" holds no gap sample"},
        {p.path("odd"), {odd}, "sample \"\\x1b[31m.bin\" cannot be read, after 0 of 1 samples: %R"},
        {folder,
         {"a.BIN"},
         "sample \"a.BIN\" cannot be read, after 0 of 1 samples: its name does not end in \"bin\": it is no "
         "gap "
         "sample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(zlGapSampleFiles(p.scene->ownFileTarget(c.folder), zlSAMPLES_ARRANGEMENT_FILES), c.listed);
        float out = -7.0f;
        EXPECT_FALSE(p.scene->cloudMaxGap(c.folder, out));
        EXPECT_TRUE(zlTextWithReason(zlTakeCloudStop(), c.stop));
        EXPECT_FALSE(p.scene->cloudMeanPercent(c.folder, 0.1f, out));
        EXPECT_TRUE(zlTextWithReason(zlTakeCloudStop(), c.stop));
        EXPECT_EQ(out, -7.0f);
        EXPECT_EQ(p.seam.solves, 0);
        EXPECT_TRUE(p.host.messages.isEmpty());
    }
}

TEST(CloudBallot, TieGoesToTheFirstToReachTheCount)
{
    // Holes at the five nodes of the middle row; each sample's largest hole gap names its vote.
    zlArrangeProject p;
    ASSERT_TRUE(p.openGrid(5, {10, 11, 12, 13, 14}, true));
    const QString folder = p.path("cloud");
    ASSERT_TRUE(p.writeSample(folder, "s1.bin", zlMiddleRowGaps({0.1f, 0.2f, 0.3f, 0.9f, 0.1f}, 0.05f)));
    ASSERT_TRUE(p.writeSample(folder, "S2.bin", zlMiddleRowGaps({0.1f, 0.8f, 0.3f, 0.2f, 0.1f}, 0.05f)));
    zlArrangeOptions o;
    p.scene->collectEmptyHoles(o, false);
    ASSERT_EQ(o.holes, (QVector<int>{0, 1, 2, 3, 4}));
    o.cloudFolder = folder;

    struct Case {
        QVector<int> placement;
        int code;
        int leader;
    };
    const Case cases[] = {
        {{-1, -1, -1, -1, -1}, 0, 3},                    // 3 then 1: one vote each, 3 reached it first
        {{-1, -1, -1, 0, -1}, 0, 2},                     // 3 filled: s1 votes 2, S2 votes 1; 2 first
        {{0, 1, 2, 3, 4}, zlARRANGE_GAP_UNREACHABLE, 0}, // nothing free
    };
    for (const Case& c : cases) {
        int leader = -5;
        float maxGap = -5.0f;
        EXPECT_EQ(p.scene->cloudBallot(o, c.placement, leader, maxGap), c.code);
        EXPECT_EQ(leader, c.leader);
    }
    // Second case again: the largest maximum gap of the two samples (no fixture installed).
    int leader = -1;
    float maxGap = 0.0f;
    ASSERT_EQ(p.scene->cloudBallot(o, {-1, -1, -1, 0, -1}, leader, maxGap), 0);
    EXPECT_EQ(maxGap, 0.9f);
}

TEST(Placement, ConversionsBetweenPlacementAndHoles)
{
    zlArrangeOptions o;
    o.holes = {2, 5, 7, 9};
    QVector<int> list{99};
    EXPECT_EQ(holesFromPlacement(list, o, {-1, 4, -1, 0}), 2);
    EXPECT_EQ(list, (QVector<int>{5, 9}));

    struct Case {
        QVector<int> holes;
        int result;
        QVector<int> placement;
    };
    const Case cases[] = {
        {{9, 5}, 2, {-1, 5, -1, 9}},
        {{}, 0, {-1, -1, -1, -1}},
        {{5, 6, 9}, -1, {-1, 5, -1, -1}}, // 6 is not valid: what was set before it stays
    };
    for (const Case& c : cases) {
        QVector<int> placement{1, 1, 1, 1};
        EXPECT_EQ(placementFromHoles(c.holes, o, placement), c.result);
        EXPECT_EQ(placement, c.placement);
    }
}

TEST(StageFixtures, RemovalPastTheEndAndCountsOfSelectedHoles)
{
    zlArrangeProject p;
    zlExampleOptions o;
    o.gridSize = 5;
    o.holeNodes = {10, 11, 12, 13, 14};
    ASSERT_TRUE(p.open(o)); // a fastener in each hole, in hole order
    zlNetScene& s = *p.scene;
    ASSERT_EQ(s.fixtureCount(), 5);
    s.removeLastFixtures(3, 10); // positions 12 down to 5 do not exist
    EXPECT_EQ(s.fixtureCount(), 3);
    EXPECT_EQ(p.filledHoles(), (QVector<int>{0, 1, 2}));
    EXPECT_TRUE(s.calculationNeeded);

    // A clamp linked to a selected hole counts as a fixture of it.
    auto* clamp = new zlClampTerm;
    s.currentStageObject()->addTerm(clamp);
    s.holes[4]->perforationStructure = clamp;
    s.holes[0]->selected = true;
    s.holes[3]->selected = true;
    s.holes[4]->selected = true;
    EXPECT_EQ(s.stageFixtureCount(false), 4);
    EXPECT_EQ(s.stageFixtureCount(true), 2); // holes 0 and 4; 3 is empty

    zlArrangeOptions valid;
    valid.holes = {1, 2, 3};
    s.emptyValidHoles(valid);
    EXPECT_EQ(p.filledHoles(), (QVector<int>{0, 4}));
    EXPECT_EQ(s.fixtureCount(), 2);
}

} // namespace
