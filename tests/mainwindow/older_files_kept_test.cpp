// Every writer that replaces a file the user named or keeps, on a disk that fills during the write
// (a file-size limit): the older file stays whole, no temporary file is left beside it and the
// failure is reported (a box or a false result), never success. Which writes wait for the disk:
// the user's saves do, the caches of a load do not.
#include "arrange/geodesic_arrangement.h"
#include "calc/fastener_library.h"
#include "calc/monitor_points.h"
#include "examples/example_project.h"
#include "foundation/file_bytes.h"
#include "mainwindow/application_main.h"
#include "mainwindow/fastening_actions.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/saved_names.h"

#include "file_size_limit.h"
#include "foundation/outside_path.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace
{

class OlderFilesKept : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 3;
        ASSERT_TRUE(loadExampleWindow(o));
        host->passOn = true;
        ASSERT_EQ(scene().monitorPoints.addNew(0), 0);
        host->messages.clear();
    }
    zlNetScene& scene() { return *window->scene(); }
};

TEST_F(OlderFilesKept, ADiskThatFillsLeavesTheOlderFileWhole)
{
    const QString out = temp.filePath("out");
    const QString deck = temp.filePath("decks/model.bdf");
    QDir().mkpath(QFileInfo(deck).path());
    // A deck the bulk-data reader takes (a deck it refuses is merged with nothing).
    zlWriteFileBytes(
        deck, "BEGIN BULK\nGRID    1               0.      0.      0.\n"
              "GRID    2               1.      0.      0.\nGRID    3               1.      1.      0.\n"
              "GRID    4               0.      1.      0.\nMAT1    1       2.1+5           .3\n"
              "PSHELL  1       1       .1\nCQUAD4  1       1       1       2       3       4\n"
              "ENDDATA\n");
    const QString pattern = projectDir + "/two_patterns_geodesic/pattern1_lp-norm3_delta0.5_a_pow1.slv";

    // Each case writes the target; true when it claimed success (no "Cannot write" box, or a true
    // result).
    struct Case {
        const char* name;
        QString target;
        std::function<bool(const QString&)> write;
    };
    const auto quiet = [this] {
        for (const zlScriptedHost::Entry& e : host->messages)
            if (e.text.startsWith("Cannot write "))
                return false;
        return true;
    };
    const auto answered = [this](const QString& answer) { host->fileAnswers.enqueue(answer); };
    const Case cases[] = {
        {"Save fixtures", out + "/fix.dat",
         [&](const QString& t) { return answered(t), zlSaveCurrentFixtures(scene()) && quiet(); }},
        {"Save hole list", out + "/holes.slv",
         [&](const QString& t) { return answered(t), zlSaveCurrentHoleList(scene()) && quiet(); }},
        {"Save summary", out + "/summary.csv",
         [&](const QString& t) { return answered(t), zlSaveFasteningSummary(scene()) && quiet(); }},
        {"monitor report", out + "/monitor.txt",
         [&](const QString& t) { return answered(t), window->onActionReportMonitor(), quiet(); }},
        {"contact zone", out + "/zone.jac",
         [&](const QString&) { return answered(out + "/zone"), window->onActionExportContact(), quiet(); }},
        {"contact zone deck", out + "/zone.ntc",
         [&](const QString& t) { return scene().exportContactNtc(zlChosenOnCommandLine(t)); }},
        {"hole ids", out + "/ids.txt",
         [&](const QString& t) { return answered(t), window->onActionExportHoleInd(), quiet(); }},
        {"camera", out + "/view.cam",
         [&](const QString&) {
             return answered(out + "/view"), window->onTriggeredCameraSave(false), quiet();
         }},
        {"contact forces into a deck", temp.filePath("decks/model_contForce.bdf"),
         [&](const QString&) { return answered(deck), window->onActionContactForces(), quiet(); }},
        {"contact constraints into a deck", temp.filePath("decks/model_contact.bdf"),
         [&](const QString&) { return answered(deck), window->onActionContactBDF(), quiet(); }},
        {"geodesic pattern", pattern,
         [&](const QString&) {
             return writeGeodesicPattern(scene(), {2, 0, 1}, 1, 0.5, 1.0, 3);
         }},
        {"fastener library", out + "/fixlib.dat",
         [&](const QString& t) { return scene().fastenerLibrary.save(zlOutsidePath(t)); }},
        {"installed fixtures", out + "/fixinst.dat",
         [&](const QString& t) { return scene().writeFixtures(zlOutsidePath(t)); }},
        {"fastener map", out + "/fastmap.dat",
         [&](const QString& t) { return scene().writeFasteningMap(zlOutsidePath(t)) == 0; }},
        {"stages", out + "/stages.bin",
         [&](const QString& t) { return scene().writeStages(zlOutsidePath(t)); }},
        {"project file", out + "/p.zlt",
         [&](const QString& t) {
             return scene().writeProjectFile(zlOutsidePath(t),
                                             zlSavedNames::saveAs(scene().project, t, {})) == 0;
         }},
    };
    const QByteArray older = QByteArray("the older file, kept whole\r\n").repeated(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QFileInfo(c.target).path();
        QDir().mkpath(folder);
        zlWriteFileBytes(c.target, older);
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        host->messages.clear();
        host->fileAnswers.clear();
        bool claimed = false;
        {
            zlFileSizeLimit limit(4);
            claimed = c.write(c.target);
        }
        EXPECT_FALSE(claimed);
        EXPECT_EQ(zlReadFileBytes(c.target), older);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        // And without the limit the same writer replaces it.
        host->messages.clear();
        EXPECT_TRUE(c.write(c.target));
        EXPECT_NE(zlReadFileBytes(c.target), older);
        QFile::remove(c.target);
    }
}

// The files a load makes are caches ("calc_tmp", "calc_gap"), written whole but not waited for on
// the disk: loading a project again and again costs no sync. What the user saves is synced.
class SyncedWhereItMatters : public zlWindowTest
{
};

TEST_F(SyncedWhereItMatters, LoadsWaitForNoDiskSavesDo)
{
    zlExampleOptions o;
    o.gridSize = 3;
    const long before = zlSyncCount();
    ASSERT_TRUE(loadExampleWindow(o));
    const QString project = zlExampleProjectPath(o, projectDir);
    zlWindowCommandSink sink(*window);
    ASSERT_TRUE(sink.runCommand(zlCOMMAND_LOAD, zlChosenOnCommandLine(project)));
    ASSERT_TRUE(sink.runCommand(zlCOMMAND_LOAD, zlChosenOnCommandLine(project)));
    ASSERT_TRUE(QDir(projectDir + "/calc_tmp").exists());
    ASSERT_FALSE(QDir(projectDir + "/calc_gap").entryList(QDir::Files).isEmpty());
    EXPECT_EQ(zlSyncCount(), before);
    // The saved project: its side files and its folder at least.
    ASSERT_TRUE(window->onActionSaveProject());
    EXPECT_GE(zlSyncCount(), before + 2);
}

} // namespace
