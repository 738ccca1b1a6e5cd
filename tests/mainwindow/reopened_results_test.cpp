// What a saved project opens with. On the batch road: a project saved after a change that left its
// results out of date (fastenings removed; a verification over a gap cloud) is opened and
// computed by the program, and its tables equal those of a fresh project in the same state. And
// after each run over gap samples or random forces, a project saved and opened again shows the
// gaps that a fresh computation of the saved state gives.
#include "example_scene.h"
#include "program_run.h"
#include "saved_state_gaps.h"

#include "calc/calc_net_set.h"
#include "script/command_stack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>

namespace
{

zlExampleOptions reopenOptions(bool fasteners)
{
    zlExampleOptions o;
    o.gridSize = 4;
    o.holeNodes = {4, 7};
    o.installFasteners = fasteners;
    return o;
}

const char* const kTableSuffixes[] = {".dat", "_allGaps.dat", "_allNodes.dat"};

// Folders that outlive the scenes that wrote them, removed when the test ends.
struct KeptFolders {
    QStringList folders;
    ~KeptFolders()
    {
        for (const QString& folder : folders)
            QDir(folder).removeRecursively();
    }
};

} // namespace

TEST(ReopenedResults, ProgramComputesWhatTheSavedStateGives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct Case {
        const char* name;
        bool fastenersInReference;
        // The change after the first computation, and the name saved as (none: saved in place).
        std::function<void(zlExampleScene&)> change;
        const char* saveAs;
    } cases[] = {
        {"removed", false, [](zlExampleScene& p) { zlRemoveFastenings(*p.scene, p.manager.undoStack()); },
         nullptr},
        {"verified", true,
         [](zlExampleScene& p) {
             const QString cloud = zlGenerateTestCloud(*p.scene, 3);
             ASSERT_FALSE(cloud.isEmpty());
             ASSERT_TRUE(p.scene->verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, false));
         },
         "b.zlt"},
    };
    QByteArray commands;
    KeptFolders kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlExampleScene p;
        ASSERT_TRUE(p.open(reopenOptions(true)));
        // The run below reads the saved project after this scene has gone.
        p.dir.setAutoRemove(false);
        kept.folders << p.dir.path();
        ASSERT_TRUE(p.scene->netSet->computeAndSave());
        c.change(p);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(p.scene->calculationNeeded);
        const QString saved = c.saveAs ? p.path(c.saveAs) : p.scene->projectFilePath;
        ASSERT_EQ(p.scene->saveProject(saved, c.saveAs ? zlNetScene::SAVE_AS : zlNetScene::SAVE_IN_PLACE), 0);

        // The reference: the generated project of that state, never computed before.
        const zlExampleOptions reference = reopenOptions(c.fastenersInReference);
        const QString fresh = dir.filePath(QString(c.name) + "_fresh");
        ASSERT_TRUE(zlWriteExampleProject(reference, fresh));
        commands += "-load=" + saved.toLocal8Bit() + "\r\n-save=" + c.name +
                    "_saved.dat\r\n-load=" + zlExampleProjectPath(reference, fresh).toLocal8Bit() +
                    "\r\n-save=" + c.name + "_fresh.dat\r\n";
    }
    zlWriteFileBytes(dir.filePath("cmd.txt"), commands);
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    for (const Case& c : cases)
        for (const char* suffix : kTableSuffixes) {
            const QString saved = dir.filePath(QString(c.name) + "_saved" + suffix);
            const QString fresh = dir.filePath(QString(c.name) + "_fresh" + suffix);
            const QByteArray expected = zlReadFileBytes(fresh);
            ASSERT_FALSE(expected.isEmpty()) << fresh.toStdString();
            EXPECT_EQ(zlReadFileBytes(saved).toStdString(), expected.toStdString()) << c.name << suffix;
        }
}

TEST(ReopenedResults, EveryRunLeavesASaveThatOpensWithTheGapsOfItsState)
{
    const struct Case {
        const char* name;
        std::function<void(zlExampleScene&, const QString& cloud)> run;
    } cases[] = {
        {"gap cloud generated", [](zlExampleScene& p, const QString&) { zlGenerateTestCloud(*p.scene, 3); }},
        {"verification over a cloud",
         [](zlExampleScene& p, const QString& cloud) {
             EXPECT_TRUE(p.scene->verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, false));
         }},
        {"verification of a fastening order",
         [](zlExampleScene& p, const QString& cloud) {
             zlWriteFileBytes(p.path("order.slv"), "1 0");
             p.host.fileAnswers.enqueue(p.path("order.slv"));
             EXPECT_TRUE(p.scene->verifyGapArrange(cloud));
         }},
        {"forces over a cloud",
         [](zlExampleScene& p, const QString& cloud) {
             EXPECT_TRUE(p.scene->calculateForcesForCloud({}, cloud,
                                                          zlChosenOnCommandLine(p.path("forces.txt")), 0.1f));
         }},
        {"random force test",
         [](zlExampleScene& p, const QString&) {
             int failed = 0;
             EXPECT_TRUE(p.scene->randomForceTest(failed, 0.1f, 2, 0.5f, true, false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlExampleScene p;
        ASSERT_TRUE(p.open(reopenOptions(true)));
        ASSERT_TRUE(p.scene->netSet->computeAndSave());
        const QString cloud = zlGenerateTestCloud(*p.scene, 3);
        ASSERT_FALSE(cloud.isEmpty());
        c.run(p, cloud);
        const QString saved = p.path("after.zlt");
        ASSERT_EQ(p.scene->saveProject(saved, zlNetScene::SAVE_AS), 0);

        // Opened as the window opens it: the project, its library, then Calculate.
        zlNetScene reopened;
        ASSERT_EQ(reopened.openProject(saved), 0);
        ASSERT_TRUE(reopened.loadLibrary(saved));
        ASSERT_TRUE(reopened.netSet->computeAndSave());
        // The saved state computed afresh.
        p.scene->setCalculationNeeded(true);
        ASSERT_TRUE(p.scene->netSet->computeAndSave());

        zlExpectGapsNear(zlComputedGaps(reopened), zlComputedGaps(*p.scene));
    }
}
