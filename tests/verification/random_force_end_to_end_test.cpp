// The random force test with the real driver on a generated project with installed fasteners:
// two runs from one generator state write the same trial files and count the same failures, and
// the fasteners get their own forces back.
#include "../calc/driver_project.h"

#include "calc/calc_net_set.h"
#include "child_process.h"
#include "foundation/file_steps.h"
#include "foundation/random.h"
#include "verification/random_force_run.h"

#include <QDir>
#include <QMap>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <unistd.h>

namespace
{

struct TestRun {
    bool ok = false;
    int failed = -1;
    QMap<QString, QByteArray> files;
};

TestRun runFrom(zlNetScene& scene, const QString& folder, float limit)
{
    TestRun run;
    zlSetRandomState(4242);
    run.ok = scene.randomForceTest(run.failed, limit, 3, 10.0f, false, false);
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        run.files.insert(name, zlReadFileBytes(dir.filePath(name)));
    return run;
}

TEST(RandomForceEndToEnd, NormalTestRunTwiceFromOneStateRepeats)
{
    zlDriverProject p;
    zlExampleOptions o;
    o.gridSize = 8;
    ASSERT_TRUE(p.open(o));
    zlNetScene& scene = *p.scene;
    ASSERT_GT(scene.fixtureCount(), 1);
    QVector<zlFixtureForceRecord> own;
    scene.saveFixtureForces(own);

    // The critical gap: the largest gap with the fasteners' own forces.
    ASSERT_TRUE(scene.netSet->computeAndSave());
    const float limit = scene.largestComputedGap();

    const QString folder = p.path("gaps_TEST/random_forces_tests");
    const TestRun first = runFrom(scene, folder, limit);
    const TestRun second = runFrom(scene, folder, limit);
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(first.files.size(), 3);
    EXPECT_EQ(first.files.keys(), second.files.keys());
    EXPECT_EQ(first.files, second.files);
    EXPECT_EQ(first.failed, second.failed);
    // Every trial drew its own forces.
    const QList<QByteArray> trials = first.files.values();
    ASSERT_EQ(trials.size(), 3);
    EXPECT_NE(trials[0], trials[1]);
    EXPECT_NE(trials[1], trials[2]);
    int failedNames = 0;
    for (const QString& name : first.files.keys())
        failedNames += name.endsWith("_failed.dat") ? 1 : 0;
    EXPECT_EQ(failedNames, first.failed);

    QVector<zlFixtureForceRecord> after;
    scene.saveFixtureForces(after);
    ASSERT_EQ(after.size(), own.size());
    for (int i = 0; i < own.size(); ++i) {
        EXPECT_EQ(after[i].index, own[i].index);
        EXPECT_EQ(after[i].forceN, own[i].forceN);
        EXPECT_EQ(after[i].forceX, own[i].forceX);
        EXPECT_EQ(after[i].forceY, own[i].forceY);
        EXPECT_EQ(after[i].forceZ, own[i].forceZ);
        EXPECT_EQ(after[i].forceT, own[i].forceT);
    }
    EXPECT_TRUE(scene.calculationNeeded);
}

// The writer's temporaries (".zl<pid>-<n>.tmp") in the folder.
QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({".zl*.tmp"}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A test killed at half its writes, inside the write of a trial file, leaves that file's writer
// temporary in "gaps_TEST/random_forces_tests"; the next open of the project removes it, as it
// removes a killed writer's temporaries in the project's other folders.
TEST(RandomForceEndToEnd, AKilledTestLeavesNoTemporaryPastTheNextOpen)
{
    zlDriverProject p;
    zlExampleOptions o;
    o.gridSize = 8;
    ASSERT_TRUE(p.open(o));
    const QString folder = p.path("gaps_TEST/random_forces_tests");
    const QString counted = p.path("steps");
    // The test in a child, its own write steps counted; with killAt, the child kills itself at the
    // first step from that one on that finds a trial file's temporary in the folder.
    auto run = [&](int killAt) {
        return zlRunInChild([&]() {
            int steps = 0;
            const std::thread::id tester = std::this_thread::get_id();
            zlSetWriteStepHook([&](const char*) {
                if (std::this_thread::get_id() != tester)
                    return true;
                if (++steps >= killAt && killAt > 0 && !temporaries(folder).isEmpty())
                    ::kill(::getpid(), SIGKILL);
                return true;
            });
            int failed = -1;
            zlSetRandomState(4242);
            const bool ok = p.scene->randomForceTest(failed, 1.0f, 6, 10.0f, false, false);
            zlSetWriteStepHook(nullptr);
            zlWriteFileBytes(counted, QByteArray::number(steps));
            return ok ? 0 : 1;
        });
    };
    ASSERT_EQ(run(0), 0);
    const int steps = zlReadFileBytes(counted).toInt();
    ASSERT_GT(steps, 2);
    EXPECT_TRUE(temporaries(folder).isEmpty());
    EXPECT_EQ(run(steps / 2), 128 + SIGKILL);
    ASSERT_FALSE(temporaries(folder).isEmpty()) << "the kill left no temporary: nothing to sweep";

    zlNetScene reopened;
    ASSERT_EQ(reopened.openProject(zlExampleProjectPath(o, p.dir.path())), 0);
    EXPECT_EQ(temporaries(folder), QStringList());
    EXPECT_FALSE(QDir(folder).entryList(QDir::Files).isEmpty()) << "the trials written stay";
}

} // namespace
