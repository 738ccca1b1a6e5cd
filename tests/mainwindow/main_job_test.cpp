// The main job on the tiny example (3 x 3 nodes per plate, K = 100 I, gap 0.5, empty holes at grid
// nodes 0, 4 and 8): tables before and after the hole list "0 2" is installed, compared byte for
// byte with the tables that golden/make_main_job_tables.py works out in closed form.
#include "example_scene.h"
#include "program_run.h"
#include "qt_print.h"

#include "calc/calc_net_set.h"
#include "foundation/outside_path.h"
#include "mainwindow/fastening_actions.h"
#include "mainwindow/result_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

zlExampleOptions mainJobOptions()
{
    zlExampleOptions o;
    o.gridSize = 3;
    o.tiny = true;
    o.installFasteners = false;
    o.holeNodes = {0, 4, 8};
    return o;
}

QByteArray golden(const QString& name)
{
    return zlReadFileBytes(QStringLiteral(ZELT_GOLDEN_DIR "/") + name);
}

// The project of the main job and its hole list in a new folder; the project file's path.
QString writeMainJob(const QTemporaryDir& dir)
{
    if (!zlWriteExampleProject(mainJobOptions(), dir.path() + "/project"))
        return QString();
    zlWriteFileBytes(dir.filePath("holes.slv"), "0 2");
    return zlExampleProjectPath(mainJobOptions(), dir.path() + "/project");
}

const char* const kTables[] = {"before.dat", "before_allGaps.dat", "before_allNodes.dat",
                               "after.dat",  "after_allGaps.dat",  "after_allNodes.dat"};

} // namespace

// The scene road without the window: compute, save, install the list (each fastener followed by a
// computation), save again.
TEST(MainJob, SceneTablesEqualTheClosedForm)
{
    zlExampleScene p;
    ASSERT_TRUE(p.open(mainJobOptions()));
    zlNetScene& s = *p.scene;
    ASSERT_TRUE(s.netSet->computeAndSave());
    ASSERT_TRUE(zlSaveResultTables(s, zlChosenOnCommandLine(p.path("before.dat"))));

    zlWriteFileBytes(p.path("holes.slv"), "0 2");
    p.host.calculateResults << true << true;
    ASSERT_EQ(zlLoadFasteningFile(s, zlChosenOnCommandLine(p.path("holes.slv"))), zlFASTENING_LOADED);
    EXPECT_EQ(p.host.calculateCalls, 2);
    ASSERT_TRUE(s.netSet->computeAndSave());
    ASSERT_TRUE(zlSaveResultTables(s, zlChosenOnCommandLine(p.path("after.dat"))));

    for (const char* name : kTables) {
        const QByteArray expected = golden(name);
        ASSERT_FALSE(expected.isEmpty()) << name;
        EXPECT_EQ(zlReadFileBytes(p.path(name)).toStdString(), expected.toStdString()) << name;
    }
}

// The program on a command file: open and compute, save, install, save (twice more under a third
// name, which appends a second header and set of rows to each of its three files).
TEST(MainJob, ProgramTablesEqualTheClosedForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = writeMainJob(dir);
    ASSERT_FALSE(project.isEmpty());
    zlWriteFileBytes(dir.filePath("cmd.txt"),
                     ("-load=" + project +
                      "\r\n-save=before.dat\r\n-install=holes.slv\r\n-save=after.dat\r\n"
                      "-save=again.dat\r\n-save=again.dat\r\n")
                         .toLocal8Bit());
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    for (const char* name : kTables) {
        const QByteArray expected = golden(name);
        ASSERT_FALSE(expected.isEmpty()) << name;
        EXPECT_EQ(zlReadFileBytes(dir.filePath(name)).toStdString(), expected.toStdString()) << name;
    }
    const struct {
        const char* again;
        const char* after;
    } twice[] = {{"again.dat", "after.dat"},
                 {"again_allGaps.dat", "after_allGaps.dat"},
                 {"again_allNodes.dat", "after_allNodes.dat"}};
    for (const auto& t : twice)
        EXPECT_EQ(zlReadFileBytes(dir.filePath(t.again)), golden(t.after) + golden(t.after)) << t.again;
}

// A fixture file installs without computing; the run computes before the next line, so the tables
// describe the fasteners of holes 0 and 2 just as the hole list that installed them does.
TEST(MainJob, FixtureFileInstallIsComputedBeforeTheSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = writeMainJob(dir);
    ASSERT_FALSE(project.isEmpty());
    {
        // The fixture file of the two fasteners, written by a scene of its own.
        zlExampleScene p;
        ASSERT_TRUE(p.open(mainJobOptions()));
        p.host.calculateResults << true << true;
        zlWriteFileBytes(p.path("holes.slv"), "0 2");
        ASSERT_EQ(zlLoadFasteningFile(*p.scene, zlChosenOnCommandLine(p.path("holes.slv"))),
                  zlFASTENING_LOADED);
        ASSERT_TRUE(p.scene->writeFixtures(zlOutsidePath(dir.filePath("fasteners.dat"))));
    }
    zlWriteFileBytes(
        dir.filePath("cmd.txt"),
        ("-load=" + project + "\r\n-install=fasteners.dat\r\n-save=after.dat\r\n").toLocal8Bit());
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    for (const char* name : {"after.dat", "after_allGaps.dat", "after_allNodes.dat"})
        EXPECT_EQ(zlReadFileBytes(dir.filePath(name)).toStdString(), golden(name).toStdString()) << name;
}

// A "-save" onto a file of the open project is refused with a message naming it, however the
// name came about (a value with two "=" keeps the project file as the current name); the project
// is left as it was and opens again.
TEST(MainJob, SaveOntoAFileOfTheProjectIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = writeMainJob(dir);
    ASSERT_FALSE(project.isEmpty());
    const QString gaps = "project/example_initgap0.dat";
    const QByteArray projectBytes = zlReadFileBytes(project);
    const QByteArray gapBytes = zlReadFileBytes(dir.filePath(gaps));
    zlWriteFileBytes(dir.filePath("cmd.txt"), ("-load=" + project + "\r\n-save=a=b\r\n-save=" + gaps +
                                               "\r\n-load=" + project + "\r\n-save=before.dat\r\n")
                                                  .toLocal8Bit());
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, dir.path());
    EXPECT_EQ(run.code, 1);
    for (const QString& named : {project, gaps})
        EXPECT_TRUE(run.errors.contains("Save data: Cannot write \"" + named +
                                        "\": it is a file of the open project"))
            << named.toStdString() << "\n"
            << run.errors.toStdString();
    EXPECT_EQ(zlReadFileBytes(project), projectBytes);
    EXPECT_EQ(zlReadFileBytes(dir.filePath(gaps)), gapBytes);
    EXPECT_FALSE(run.errors.contains("Error opening project")) << run.errors.toStdString();
    for (const char* name : {"before.dat", "before_allGaps.dat", "before_allNodes.dat"})
        EXPECT_EQ(zlReadFileBytes(dir.filePath(name)), golden(name)) << name;
}

// Failing lines say why on standard error and the run goes on: the lines that succeeded leave
// complete tables, and the exit code is 1.
TEST(MainJob, BadCommandLinesFailAndTheRunGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = writeMainJob(dir);
    ASSERT_FALSE(project.isEmpty());
    zlWriteFileBytes(dir.filePath("cmd.txt"), ("-install=holes.slv\r\n"
                                               "-save=early.dat\r\n"
                                               "-load=" +
                                               project +
                                               "\r\n"
                                               "-frobnicate=x\r\n"
                                               "-install=missing.slv\r\n"
                                               "-save=no_folder/lost.dat\r\n"
                                               "-save=before.dat\r\n")
                                                  .toLocal8Bit());
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, dir.path());
    EXPECT_EQ(run.code, 1);
    const char* const said[] = {
        "Load fastenings: No project is open",
        "Save data: No project is open",
        "Unknown command \"-frobnicate\" at line 4 of \"cmd.txt\"",
        "Load fastenings: Cannot read \"missing.slv\"",
        "Save data: Cannot write \"lost.dat\": No such file or directory",
        "Save data: Cannot write \"lost_allGaps.dat\": No such file or directory",
        "Save data: Cannot write \"lost_allNodes.dat\": No such file or directory",
    };
    for (const char* text : said)
        EXPECT_TRUE(run.errors.contains(text)) << text << "\n" << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("early.dat")));
    for (const char* name : {"before.dat", "before_allGaps.dat", "before_allNodes.dat"})
        EXPECT_EQ(zlReadFileBytes(dir.filePath(name)), golden(name)) << name;

    // A command file that cannot be opened ends the run with 2, before the next one.
    const zlProgramRun missing = zlRunProgram({"-open=no_such.txt", "-open=cmd.txt"}, dir.path());
    EXPECT_EQ(missing.code, 2);
    EXPECT_FALSE(missing.errors.contains("No project is open")) << missing.errors.toStdString();
}
