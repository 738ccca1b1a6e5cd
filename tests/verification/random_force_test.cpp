// The random force test with the solver model in place: the draws pinned to the reference script
// (tests/verification/random_reference.py), the saved and restored forces, the trial files, the
// evaluation over a cloud of gap samples with its results file, and every early end.
#include "arrange/arrange_progress.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "contact_scene.h"
#include "fake_compute_seam.h"
#include "foundation/outside_path.h"
#include "foundation/random.h"
#include "foundation/run_guard.h"
#include "qt_print.h"
#include "reader_words.h"
#include "test_files.h"
#include "verification/random_force_run.h"
#include "verification/sample_cloud.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{

// Four points k = 0 .. 3 at x = 10 k between parts 0 and 1, a hole at each. The current stage:
// 0 a fastener in hole 0 (force 1000, normal along z), 1 a rivet in hole 1 (500), 2 a fastener in
// hole 2 (1000, normal along y), 3 a clamp, 4 a probe. The model closes nothing: every computed gap is the
// initial gap.
struct ForceScene : zlContactScene {
    zlFakeComputeSeam seam;
    QString previous = QDir::currentPath();

    explicit ForceScene(int parts = 2, const QVector<float>& gaps = {0.1f, 0.1f, 0.1f, 0.1f})
        : zlContactScene(parts)
    {
        host.folder = dir.path();
        QDir::setCurrent(dir.path()); // the gap bounds trace goes to the current folder
        for (int k = 0; k < gaps.size(); ++k) {
            const zlV3d p(10.0f * k, 0.0f, 0.0f);
            const int a = addNode(0, 2 * k + 1, false, 0, p);
            const int b = addNode(1, 2 * k + 2, false, 0, p);
            zlHoleTerm* h = addHole({0, 1}, addComplexNode({a, b}, {gaps.at(k)}));
            h->pivotPosition = p;
        }
        scene.addStage(QStringLiteral("s"));
        scene.setCurrentStage(0);
        zlFastenerTerm fastener;
        fastener.forceN = 1000.0f;
        zlRivetTerm rivet;
        rivet.forceN = 500.0f;
        EXPECT_TRUE(scene.installFixtureInHole(fastener, 0));
        EXPECT_TRUE(scene.installFixtureInHole(rivet, 1));
        EXPECT_TRUE(scene.installFixtureInHole(fastener, 2));
        term(0)->normal = zlV3d(0.0f, 0.0f, 1.0f);
        term(2)->normal = zlV3d(0.0f, 1.0f, 0.0f);
        scene.setFastenerForce(0, 1000.0f);
        scene.setFastenerForce(2, 1000.0f);
        EXPECT_TRUE(scene.addFixture(zlClampTerm()));
        EXPECT_TRUE(scene.addFixture(zlProbeTerm()));
        seam.closing = 0.0f;
        scene.setComputeSeam(&seam);
    }
    ~ForceScene() { QDir::setCurrent(previous); }

    zlFixtureTerm* term(int i) const { return static_cast<zlFixtureTerm*>(scene.fixture(i)); }
    QVector<zlFixtureForceRecord> forces() const
    {
        QVector<zlFixtureForceRecord> r;
        scene.saveFixtureForces(r);
        return r;
    }
    QString folder() const { return dir.filePath("gaps_TEST/random_forces_tests"); }
    QStringList trialFiles() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    void setGaps(const QVector<float>& gaps)
    {
        zlGapSample s;
        for (float g : gaps)
            s.append(QVector<float>{g});
        scene.setInitialGaps(s);
    }
    zlGapSample gaps() const
    {
        zlGapSample s;
        scene.initialGaps(s);
        return s;
    }
    // Writes a sample of the point gaps into the folder; the scene's gaps stay.
    void sample(const QString& cloud, const QString& name, const QVector<float>& gaps)
    {
        QDir().mkpath(cloud);
        const zlGapSample before = this->gaps();
        setGaps(gaps);
        ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + name), true));
        scene.setInitialGaps(before);
    }
};

bool sameForces(const QVector<zlFixtureForceRecord>& a, const QVector<zlFixtureForceRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].index != b[i].index || a[i].forceN != b[i].forceN || a[i].forceT != b[i].forceT ||
            a[i].forceX != b[i].forceX || a[i].forceY != b[i].forceY || a[i].forceZ != b[i].forceZ)
            return false;
    return true;
}

// Uniform and normal forces for a = 1000, d = 25, eight in a row from state 7 (reference script).
const float kUniform7[8] = {750.91552734375f,   1015.8314819335938f, 982.154296875f,     857.409912109375f,
                            986.8236083984375f, 849.4140625f,        1210.081787109375f, 929.952392578125f};
const float kNormal7[8] = {970.5115356445312f,  923.0780639648438f, 904.8941040039062f, 1102.1785888671875f,
                           1060.0299072265625f, 938.0678100585938f, 1050.58447265625f,  972.4545288085938f};

TEST(RandomForceDraws, FirstForcesPinnedToTheScript)
{
    zlSetRandomState(1);
    EXPECT_EQ(zlRandomForceUniform(100.0f, 10.0f), 90.0244140625f);
    EXPECT_EQ(zlRandomState(), 2745024u); // one value drawn
    zlSetRandomState(1);
    EXPECT_EQ(zlRandomForceNormal(100.0f, 10.0f), 101.60049438476562f);
}

TEST(RandomForceDraws, EveryRecordDrawsOnlyFastenersChange)
{
    const struct {
        bool uniform;
        float deviation;
        float first;  // term 0: draw 0
        float second; // term 2: draw 2
    } cases[] = {
        {true, 25.0f, kUniform7[0], kUniform7[2]},
        {false, 25.0f, kNormal7[0], kNormal7[2]},
        {true, 0.0f, 1000.0f, 1000.0f},
        {false, 0.0f, 1000.0f, 1000.0f},
    };
    for (const auto& c : cases) {
        ForceScene t;
        const QVector<zlFixtureForceRecord> saved = t.forces();
        ASSERT_EQ(saved.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(saved[i].index, i);
        EXPECT_EQ(saved[1].forceN, 500.0f);
        EXPECT_EQ(saved[3].forceN, 0.0f);
        t.term(0)->forceT = 3.0f;
        auto* clamp = static_cast<zlClampTerm*>(t.scene.fixture(3));
        clamp->forces = {zlV3d(1.0f, 2.0f, 3.0f)};
        zlSetRandomState(7);
        if (c.uniform)
            t.scene.randomizeForcesUniform(c.deviation, saved);
        else
            t.scene.randomizeForcesNormal(c.deviation, saved);
        EXPECT_EQ(t.term(0)->forceN, c.first) << c.uniform;
        EXPECT_EQ(t.term(0)->forceT, 0.0f);
        EXPECT_EQ(t.term(0)->forceZ, c.first);
        EXPECT_EQ(t.term(2)->forceN, c.second) << c.uniform;
        EXPECT_EQ(t.term(2)->forceY, c.second);
        EXPECT_EQ(t.term(2)->forceZ, 0.0f);
        // The rivet keeps its force; the clamp and probe are untouched, yet every record drew.
        const zlFixtureForceRecord rivet = t.forces().at(1);
        EXPECT_TRUE(sameForces({rivet}, {saved.at(1)}));
        EXPECT_EQ(clamp->forces, QVector<zlV3d>{zlV3d(1.0f, 2.0f, 3.0f)});
        // Five records: five values each uniform, twelve each normal.
        zlSetRandomState(7);
        for (int i = 0; i < 5 * (c.uniform ? 1 : 12); ++i)
            zlRandom();
        const std::uint32_t expectedState = zlRandomState();
        zlSetRandomState(7);
        if (c.uniform)
            t.scene.randomizeForcesUniform(c.deviation, saved);
        else
            t.scene.randomizeForcesNormal(c.deviation, saved);
        EXPECT_EQ(zlRandomState(), expectedState);

        t.scene.calculationNeeded = false;
        t.scene.restoreFixtureForces(saved);
        EXPECT_TRUE(sameForces(t.forces(), saved));
        EXPECT_TRUE(t.scene.calculationNeeded);
    }
}

TEST(RandomForceDraws, RestoreSkipsATermWhoseIndexMoved)
{
    ForceScene t;
    const QVector<zlFixtureForceRecord> saved = t.forces();
    t.scene.setFastenerForce(0, 1.0f);
    t.scene.setFastenerForce(2, 2.0f);
    t.term(2)->index = 9;
    t.scene.restoreFixtureForces(saved);
    EXPECT_EQ(t.term(0)->forceN, 1000.0f);
    EXPECT_EQ(t.term(2)->forceN, 2.0f);
}

TEST(RandomForceTest, TrialFilesVerdictsAndForcesBack)
{
    // The largest gap is 0.3: a critical gap of 0.3 passes every trial, anything below fails it.
    const struct {
        float limit;
        int failed;
        QStringList files;
    } cases[] = {
        {0.3f, 0, {"keep.txt", "random_fixinst_0.dat", "random_fixinst_1.dat"}},
        {0.29f, 2, {"keep.txt", "random_fixinst_0_failed.dat", "random_fixinst_1_failed.dat"}},
    };
    for (const auto& c : cases) {
        ForceScene t(2, {0.1f, 0.3f, 0.2f, 0.0f});
        const QVector<zlFixtureForceRecord> saved = t.forces();
        QDir().mkpath(t.folder() + "/old.dat");
        zlWriteFileBytes(t.folder() + "/stale_failed.dat", "x");
        zlWriteFileBytes(t.folder() + "/keep.txt", "k");
        zlSetRandomState(7);
        int failed = -1;
        ASSERT_TRUE(t.scene.randomForceTest(failed, c.limit, 2, 25.0f, true, false));
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(t.trialFiles(), c.files);
        EXPECT_TRUE(QFileInfo(t.folder() + "/old.dat").isDir());
        EXPECT_EQ(zlReadFileBytes(t.folder() + "/keep.txt"), QByteArray("k"));
        EXPECT_EQ(t.seam.solves, 2);
        EXPECT_TRUE(sameForces(t.forces(), saved));
        EXPECT_TRUE(t.scene.calculationNeeded);
        EXPECT_EQ(t.host.progressCalls, (QList<QPair<int, int>>{{0, 0}, {2, 0}, {2, 128}, {1, 0}}));

        // Trial 1 holds draws 5 and 7: set by hand, the same fixtures file.
        t.scene.setFastenerForce(0, kUniform7[5]);
        t.scene.setFastenerForce(2, kUniform7[7]);
        ASSERT_TRUE(t.scene.writeFixtures(zlOutsidePath(t.dir.filePath("expected.dat"))));
        EXPECT_EQ(zlReadFileBytes(t.folder() + "/" + c.files.at(2)),
                  zlReadFileBytes(t.dir.filePath("expected.dat")));
    }
}

TEST(RandomForceTest, FailingComputationEndsWithTheForcesBack)
{
    ForceScene t;
    const QVector<zlFixtureForceRecord> saved = t.forces();
    t.seam.failAt = 2;
    zlSetRandomState(7);
    int failed = -1;
    EXPECT_FALSE(t.scene.randomForceTest(failed, 1.0f, 3, 25.0f, false, false));
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(t.trialFiles(), QStringList{"random_fixinst_0.dat"});
    EXPECT_TRUE(sameForces(t.forces(), saved));
    EXPECT_EQ(t.host.progressCalls, (QList<QPair<int, int>>{{0, 0}, {2, 0}, {2, 85}, {1, 0}}));
}

TEST(RandomForceTest, StopEndsTheTestBetweenTwoTrials)
{
    // Stop (the flag the progress display sets) during the second trial's solve: that trial is
    // written, the third is not begun, the forces are back and one box says how far it came and
    // where the trials' files are.
    ForceScene t;
    const QVector<zlFixtureForceRecord> saved = t.forces();
    t.seam.hookAt = 2;
    t.seam.hook = [] { arrangeStopRequested = true; };
    zlSetRandomState(7);
    int failed = -1;
    EXPECT_FALSE(t.scene.randomForceTest(failed, 1.0f, 3, 25.0f, false, false));
    arrangeStopRequested = false;
    EXPECT_EQ(t.seam.solves, 2);
    EXPECT_EQ(t.trialFiles(), (QStringList{"random_fixinst_0.dat", "random_fixinst_1.dat"}));
    EXPECT_TRUE(sameForces(t.forces(), saved));
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(t.host.messages.first().title, "Random force test");
    // It counts tests, and says so.
    EXPECT_EQ(t.host.messages.first().text,
              "Interrupted by user: 2 of 3 tests done\r\nThe fixtures of the 2 trials tried are in \"" +
                  t.folder() + "\".");
    EXPECT_EQ(t.host.messageKinds.first(), zlMESSAGE_INFO);
}

// The "BoundGaps:" line of the starting class bounds: 0.01 to 0.39, 0.4 twice (the last step of
// 0.01 stays just under 0.4), 0.5 to 1.9 and 2, each in the shortest form and two blanks.
QString boundsLine()
{
    QString line = "BoundGaps:  ";
    for (int k = 1; k <= 39; ++k)
        line += QString::number(k / 100.0) + "  ";
    line += "0.4  0.4  ";
    for (int k = 5; k <= 19; ++k)
        line += QString::number(k / 10.0) + "  ";
    return line + "2  \r\n";
}

// A results row from the runs of equal values: each value repeated its count of times.
QString row(const QVector<QPair<const char*, int>>& runs)
{
    QString text;
    int n = 0;
    for (const auto& r : runs)
        for (int i = 0; i < r.second; ++i, ++n)
            text += QString(r.first) + "   ";
    EXPECT_EQ(n, 57);
    return text + "\r\n";
}

// Two samples of the four points: sorted 0.005, 0.055, 0.105, 0.105, 0.205, 0.305, 0.455, 3.
struct CloudCase : ForceScene {
    QString cloud = dir.filePath("cloud");
    QString results = dir.filePath("results.txt");
    explicit CloudCase(int parts = 2) : ForceScene(parts, {0.01f, 0.01f, 0.01f, 0.01f})
    {
        sample(cloud, "a.bin", {0.005f, 0.105f, 0.455f, 3.0f});
        sample(cloud, "b.bin", {0.055f, 0.105f, 0.205f, 0.305f});
        zlWriteFileBytes(cloud + "/notes.txt", "not a sample");
        host.folderAnswers.enqueue(cloud);
        host.fileAnswers.enqueue(results);
    }
};

// Shares of the eight values at or below each bound: 1 of 8 up to 0.05, 2 to 0.1, 4 to 0.2,
// 5 to 0.3, 6 to 0.4, 7 to 2.
const QString kAllEight =
    row({{"12.50", 5}, {"25.00", 5}, {"50.00", 10}, {"62.50", 10}, {"75.00", 11}, {"87.50", 16}});

TEST(RandomForceTest, CloudResultsFileBytes)
{
    CloudCase t;
    zlSetRandomState(7);
    int failed = -1;
    ASSERT_TRUE(t.scene.randomForceTest(failed, 0.2f, 2, 25.0f, false, true));
    EXPECT_EQ(zlReadFileBytes(t.results).toStdString(),
              QString(boundsLine() + "numFast = 5\r\nFor initial forces:\r\n" + kAllEight +
                      "For test forces:" + kAllEight + kAllEight)
                  .toStdString());
    const zlScriptedHost::Entry folderAsked{"Choose Directory with initial gaps", t.dir.path()};
    ASSERT_EQ(t.host.folderDialogs.size(), 1);
    EXPECT_EQ(t.host.folderDialogs[0].title, folderAsked.title);
    EXPECT_EQ(t.host.folderDialogs[0].text, folderAsked.text);
    ASSERT_EQ(t.host.fileDialogs.size(), 1);
    EXPECT_EQ(t.host.fileDialogs[0].title, "Save results of verification in ...");
    EXPECT_EQ(t.host.fileDialogs[0].text, t.folder());
    // Two parts: nobody is asked about a part to leave out.
    EXPECT_TRUE(t.host.questions.isEmpty());
    // Each trial is judged on the scene's own gaps (0.01), not on the last sample's (3 at most),
    // and the scene keeps them.
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(t.trialFiles(), (QStringList{"random_fixinst_0.dat", "random_fixinst_1.dat"}));
    EXPECT_EQ(t.gaps(), (zlGapSample{{0.01f}, {0.01f}, {0.01f}, {0.01f}}));
    // Three evaluations of two samples and two trials.
    EXPECT_EQ(t.seam.solves, 8);
}

// The results table is a text file: a name given without ".txt" gets it, one with it is kept.
TEST(RandomForceTest, CloudResultsNameEndsInTxt)
{
    const struct {
        const char* answer;
        const char* written;
    } cases[] = {{"rf1", "rf1.txt"}, {"rf2.txt", "rf2.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CloudCase t;
        t.host.fileAnswers.clear();
        t.host.fileAnswers.enqueue(t.dir.filePath(c.answer));
        int failed = -1;
        ASSERT_TRUE(t.scene.randomForceTest(failed, 0.2f, 1, 25.0f, true, true));
        EXPECT_EQ(QDir(t.dir.path()).entryList({"rf*"}, QDir::Files), QStringList{c.written});
        EXPECT_EQ(zlReadFileBytes(t.dir.filePath(c.written)).toStdString(),
                  QString(boundsLine() + "numFast = 5\r\nFor initial forces:\r\n" + kAllEight +
                          "For test forces:" + kAllEight)
                      .toStdString());
    }
}

TEST(RandomForceTest, CloudFileWithTextGetsNoHeader)
{
    CloudCase t;
    zlWriteFileBytes(t.results, "old\r\n");
    int failed = -1;
    ASSERT_TRUE(t.scene.randomForceTest(failed, 0.2f, 1, 25.0f, true, true));
    EXPECT_EQ(zlReadFileBytes(t.results).toStdString(),
              QString("old\r\n" + kAllEight + "For test forces:" + kAllEight).toStdString());
}

TEST(RandomForceTest, CloudCountsTheSelectionOnly)
{
    // The trial points (30, 0, 0) and (31, 0, 0) select point 3 alone: its gaps 3 and 0.305.
    CloudCase t(3);
    QDir().mkpath(t.dir.filePath("gaps_TEST"));
    zlWriteFileBytes(t.dir.filePath("gaps_TEST/trialPointsVerifyGap.txt"), "30 0 0\r\n31 0 0\r\n");
    int failed = -1;
    ASSERT_TRUE(t.scene.randomForceTest(failed, 0.2f, 1, 25.0f, true, true));
    EXPECT_TRUE(t.scene.subAreaSelectionOn);
    const QString one = row({{"0.00", 30}, {"50.00", 27}});
    EXPECT_EQ(
        zlReadFileBytes(t.results).toStdString(),
        QString(boundsLine() + "numFast = 5\r\nFor initial forces:\r\n" + one + "For test forces:" + one)
            .toStdString());
    // Three parts: asked once, declined by default.
    ASSERT_EQ(t.host.questions.size(), 1);
    EXPECT_EQ(t.host.questions[0].title, "Parameters");
    EXPECT_EQ(t.host.questions[0].text, "Do you want to EXCLUDE some part from analysis?");
}

TEST(RandomForceTest, ExcludedPartLeavesItsPairsOut)
{
    CloudCase t(3);
    t.scene.project.partNames[0] = "A";
    t.scene.project.partNames[1] = "B";
    t.scene.project.partNames[2] = "C";
    // Point 0's second node goes to part 2: its gaps 0.005 and 0.055 are left out.
    const int b = t.scene.complexNodes.at(0).pairs.at(0).nodeB;
    t.scene.nodes.update(b, [](zlNetNode& n) { n.partIndex = 2; });
    t.host.answers.enqueue(true);
    t.host.itemAnswers.enqueue(2);
    int failed = -1;
    ASSERT_TRUE(t.scene.randomForceTest(failed, 0.2f, 1, 25.0f, true, true));
    EXPECT_EQ(t.host.itemLists, (QList<QStringList>{{"A", "B", "C"}}));
    // Six values left: 0.105, 0.105, 0.205, 0.305, 0.455, 3.
    const QString six = row({{"0.00", 10}, {"33.33", 10}, {"50.00", 10}, {"66.67", 11}, {"83.33", 16}});
    EXPECT_EQ(
        zlReadFileBytes(t.results).toStdString(),
        QString(boundsLine() + "numFast = 5\r\nFor initial forces:\r\n" + six + "For test forces:" + six)
            .toStdString());
}

TEST(RandomForceTest, EarlyEnds)
{
    const struct {
        const char* name;
        bool folderGiven;
        bool fileGiven;
        bool emptyCloud;
        bool badSample;
    } cases[] = {
        {"folder cancelled", false, false, false, false},
        {"file cancelled", true, false, false, false},
        {"no samples", true, true, true, false},
        {"unreadable sample", true, true, false, true},
    };
    for (const auto& c : cases) {
        zlTakeCloudStop(); // the words a run before left
        ForceScene t(2, {0.01f, 0.01f, 0.01f, 0.01f});
        const QString cloud = t.dir.filePath("cloud");
        QDir().mkpath(cloud);
        if (!c.emptyCloud)
            t.sample(cloud, "a.bin", {1.0f, 1.0f, 1.0f, 1.0f});
        if (c.badSample)
            zlWriteFileBytes(cloud + "/b.bin", "short");
        zlWriteFileBytes(cloud + "/notes.txt", "x");
        if (c.folderGiven)
            t.host.folderAnswers.enqueue(cloud);
        const QString results = t.dir.filePath("results.txt");
        if (c.fileGiven)
            t.host.fileAnswers.enqueue(results);
        QDir().mkpath(t.folder());
        zlWriteFileBytes(t.folder() + "/random_fixinst_7.dat", "x");
        const QVector<zlFixtureForceRecord> saved = t.forces();
        int failed = -1;
        EXPECT_FALSE(t.scene.randomForceTest(failed, 0.2f, 2, 25.0f, true, true)) << c.name;
        EXPECT_EQ(failed, -1) << c.name;
        EXPECT_TRUE(sameForces(t.forces(), saved)) << c.name;
        EXPECT_EQ(t.gaps(), (zlGapSample{{0.01f}, {0.01f}, {0.01f}, {0.01f}})) << c.name;
        // A cancelled choice changes nothing; a cloud without samples appends nothing.
        EXPECT_EQ(t.trialFiles().contains("random_fixinst_7.dat"), !c.fileGiven) << c.name;
        if (c.emptyCloud) {
            EXPECT_FALSE(QFileInfo::exists(results)) << c.name;
        }
        // The sample is named for the box of the test's end, with why and what was written.
        const QString stop = zlTakeCloudStop();
        if (c.badSample) {
            EXPECT_TRUE(t.host.messages.isEmpty()) << c.name;
            EXPECT_TRUE(
                zlTextWithReason(stop, "the cloud of the set forces stopped: sample \"b.bin\" cannot be "
                                       "read, after 1 of 2 samples: %R\r\nNo row of the test is "
                                       "appended to \"" +
                                           results + "\", and no trial is tried."))
                << qPrintable(stop);
        } else {
            EXPECT_TRUE(stop.isEmpty()) << c.name;
        }
    }
}

// A sample of the cloud cut during the test ends it in the cloud of a trial: the words say which
// trial and sample, why, after how many, and what the test wrote before it; the results table
// keeps the row of the set forces.
TEST(RandomForceTest, ASampleCutDuringATrialEndsTheTestWithWhatWasWritten)
{
    CloudCase t;
    // Solves 1 and 2 are the set forces' cloud, 3 the first trial's own computation.
    t.seam.hookAt = 3;
    t.seam.hook = [&t] {
        const QByteArray whole = zlReadFileBytes(t.cloud + "/b.bin");
        zlWriteFileBytes(t.cloud + "/b.bin", whole.left(whole.size() / 2));
    };
    zlSetRandomState(7);
    int failed = -1;
    EXPECT_FALSE(t.scene.randomForceTest(failed, 0.2f, 2, 25.0f, false, true));
    const QString stop = zlTakeCloudStop();
    EXPECT_TRUE(
        zlTextWithReason(stop, "the cloud of trial 1 of 2 stopped: sample \"b.bin\" cannot be read, after "
                               "1 of 2 samples: %R\r\nAppended to \"" +
                                   t.results +
                                   "\": the row of the set forces.\r\nThe fixtures of the "
                                   "trial tried are in \"" +
                                   t.folder() + "\"."))
        << qPrintable(stop);
    EXPECT_EQ(t.trialFiles(), QStringList{"random_fixinst_0.dat"});
    EXPECT_EQ(
        zlReadFileBytes(t.results).toStdString(),
        QString(boundsLine() + "numFast = 5\r\nFor initial forces:\r\n" + kAllEight + "For test forces:")
            .toStdString());
    EXPECT_TRUE(t.host.messages.isEmpty());
    EXPECT_EQ(t.gaps(), (zlGapSample{{0.01f}, {0.01f}, {0.01f}, {0.01f}}));
}

// Stop in the cloud of the second trial: the box says how far that cloud came and what the test
// appended and wrote before it.
TEST(RandomForceTest, StopInTheCloudOfATrialSaysWhatWasWritten)
{
    CloudCase t;
    // Solves 1 and 2 are the set forces' cloud, 3 to 5 the first trial, 6 the second trial's own
    // computation and 7 the first sample of its cloud.
    t.seam.hookAt = 7;
    t.seam.hook = [] { arrangeStopRequested = true; };
    zlSetRandomState(7);
    int failed = -1;
    EXPECT_FALSE(t.scene.randomForceTest(failed, 0.2f, 3, 25.0f, false, true));
    arrangeStopRequested = false;
    EXPECT_EQ(t.seam.solves, 7);
    EXPECT_EQ(t.trialFiles().size(), 2);
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(t.host.messages.first().title, "Random force test");
    EXPECT_EQ(t.host.messages.first().text,
              "Interrupted by user: 1 of 2 samples done\r\nAppended to \"" + t.results +
                  "\": the row of the set forces and that of the first trial.\r\nThe "
                  "fixtures of the 2 trials tried are in \"" +
                  t.folder() + "\".");
    EXPECT_TRUE(zlTakeCloudStop().isEmpty());
    EXPECT_EQ(t.gaps(), (zlGapSample{{0.01f}, {0.01f}, {0.01f}, {0.01f}}));
}

TEST(RandomForceTest, CloudWithoutSamplesAppendsNothing)
{
    ForceScene t;
    const QString cloud = t.dir.filePath("empty");
    QDir().mkpath(cloud);
    const QString results = t.dir.filePath("r.txt");
    zlWriteFileBytes(results, "old\r\n");
    EXPECT_FALSE(t.scene.verifyForcesOverCloud(cloud, zlChosenOnCommandLine(results), -1,
                                               zlRunWritten([] { return QString(); })));
    EXPECT_EQ(zlReadFileBytes(results), QByteArray("old\r\n"));
    EXPECT_EQ(t.seam.solves, 0);
}

TEST(ExcludedPartChoice, AnswersAndCancels)
{
    const struct {
        int parts;
        bool yes;
        bool chosen;
        int expected;
        int questions; // the yes/no question and the item choice
    } cases[] = {
        {2, true, true, -1, 0},
        {3, false, true, -1, 1},
        {3, true, false, -1, 2},
        {3, true, true, 1, 2},
    };
    for (const auto& c : cases) {
        zlTestScene t(c.parts);
        for (int p = 0; p < c.parts; ++p)
            t.scene.project.partNames[p] = QString("P%1").arg(p);
        t.host.answers.enqueue(c.yes);
        if (c.chosen)
            t.host.itemAnswers.enqueue(1);
        EXPECT_EQ(zlChooseExcludedPart(t.scene), c.expected);
        EXPECT_EQ(t.host.questions.size(), c.questions);
    }
}

} // namespace

// A results table that cannot be written ends the test with a box that names it quoted, its line
// feed and ESC escaped, in the words and in the list of files not written.
TEST(RandomForceTest, ATableNotWrittenIsNamedQuoted)
{
    ForceScene t(2, {0.01f, 0.01f, 0.01f, 0.01f});
    const QString cloud = t.dir.filePath("cloud");
    t.sample(cloud, "a.bin", {1.0f, 1.0f, 1.0f, 1.0f});
    t.host.folderAnswers.enqueue(cloud);
    // Its folder is not there.
    t.host.fileAnswers.enqueue(t.dir.filePath("o\n\x1b/results.txt"));
    int failed = -1;
    EXPECT_FALSE(t.scene.randomForceTest(failed, 0.2f, 2, 25.0f, true, true));
    const QString shown = "\"" + t.dir.path() + "/o\\n\\x1b/results.txt\"";
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_TRUE(t.host.messages.first().text.startsWith(
        "Cannot write " + shown + "\n\nThese files could not be written:\n" + shown + ": "))
        << qPrintable(t.host.messages.first().text);
}
