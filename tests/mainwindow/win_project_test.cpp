// Opening a project through the window (by name, by the Open action, from a script) on the
// example project, the failure boxes of each road, the recent list, the close prompt, the close
// event and saving.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "examples/example_project.h"
#include "fem/cfem_model.h"
#include "foundation/app_settings.h"
#include "foundation/box3f.h"
#include "foundation/host.h"
#include "mainwindow/application_main.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/open_project.h"
#include "script/add_commands.h"
#include "script/script_manager.h"
#include "view3d/gl_widget.h"

#include "holder_words.h"
#include "other_user.h"
#include "qt_print.h"
#include "scripted_host.h"
#include "test_files.h"
#include "tiny_example.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <omp.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char* const kGrey = "background-color: rgb(196, 196, 196);";
const char* const kGreen = "background-color: rgb(181, 230, 29);";

// Scene calls that compute nothing, so that the files an open leaves can be seen, and whose
// library load can fail.
class QuietCalls : public zlSceneCalls
{
  public:
    bool computeAndSave(zlNetScene&) override
    {
        ++computes;
        return computeSucceeds;
    }
    bool viewShowsBalls(const zlGlWidget&) override { return false; }
    void showNodeBalls(zlNetScene&, bool) override {}
    void refreshPartTextures(zlNetScene&) override {}
    bool loadLibrary(zlNetScene& scene, const QString& path) override
    {
        threadsWhileOpening = omp_get_max_threads();
        return libraryLoads && zlSceneCalls::loadLibrary(scene, path);
    }

    int computes = 0;
    bool computeSucceeds = true;
    bool libraryLoads = true;
    int threadsWhileOpening = 0;
};

class Touch : public QUndoCommand
{
  public:
    Touch() : QUndoCommand(QStringLiteral("touch")) {}
    void redo() override {}
    void undo() override {}
};

// The computed gaps of the net's complex nodes, in the net's order.
std::vector<double> computedGaps(const zlNetScene& scene, const zlCalcNet& net)
{
    std::vector<double> gaps;
    for (int k = 0; k < net.complexNodeCount(); ++k)
        for (const zlComplexNodePair& p : scene.complexNodes.at(net.complexNodeIndexAt(k)).pairs)
            gaps.push_back(p.computedGap);
    return gaps;
}

class WinProjectTest : public zlWindowTest
{
  protected:
    void SetUp() override { buildProjectWindow(); }

    QString writeExample(const zlExampleOptions& options = zlTinyExampleOptions())
    {
        QString failed;
        EXPECT_TRUE(zlWriteExampleProject(options, projectDir, &failed)) << failed.toStdString();
        return zlExampleProjectPath(options, projectDir);
    }
    QuietCalls* quiet()
    {
        auto calls = std::make_unique<QuietCalls>();
        QuietCalls* raw = calls.get();
        window->setSceneCalls(std::move(calls));
        return raw;
    }
    zlToolBar* tb() const { return window->getHorToolBar(); }
    zlLeftToolBar* vb() const { return window->getVertToolBar(); }
    QString calcStyle() const { return tb()->calcButton()->styleSheet(); }
    QStringList messageLines() const { return host->messageLines(); }
    // The actions that need a project and its fastening library.
    QList<QAction*> libraryActions() const
    {
        return {tb()->actLibrary,
                tb()->actDefaultFasteners,
                tb()->actRemoveFastenings,
                tb()->actLoadForces,
                tb()->actLoadForcesFromFile,
                tb()->actLoadForcesForDiam,
                tb()->actSaveCurrentFixinst,
                tb()->actSaveCurrentSLV,
                tb()->actLoadGapFromBin,
                tb()->actSaveGapToBin,
                tb()->actLoadGapFromTxt,
                tb()->actSaveInitGapToFile,
                tb()->actSaveCurrentGapToFile,
                tb()->actSaveCloudOfGaps,
                tb()->actReadStgData,
                tb()->actCompareGaps,
                tb()->actLoadStatisticFromBin,
                tb()->actResetGapWithStencil,
                tb()->actSaveGapStencil};
    }
};

} // namespace

TEST_F(WinProjectTest, OpenByNameShowsAndComputesTheExampleProject)
{
    const QString path = writeExample();
    window->undoStack()->push(new Touch);
    ASSERT_FALSE(window->undoStack()->isClean());

    ASSERT_TRUE(window->onActionOpenProject(path)) << messageLines().join("\n").toStdString();
    zlNetScene* s = window->scene();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(window->windowTitle(), "ZELT Simulator: example.zlt");
    EXPECT_EQ(window->projectFolder(), projectDir);
    EXPECT_EQ(window->projectFileName(), "example.zlt");
    EXPECT_EQ(window->exportFolder, projectDir);
    EXPECT_TRUE(window->gapFolder.isEmpty());
    EXPECT_EQ(s->projectFilePath, path);
    EXPECT_EQ(window->scriptManager()->scene(), s);
    EXPECT_TRUE(window->undoStack()->isClean());
    EXPECT_EQ(window->undoStack()->count(), 0);
    EXPECT_EQ(calcStyle(), kGrey);
    EXPECT_FALSE(s->calculationNeeded);
    for (QAction* a : libraryActions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(tb()->actCloseProject->isEnabled());
    // The open computed: nothing is left to calculate.
    EXPECT_FALSE(tb()->calcAction()->isEnabled());
    // The user scale of the result type and the rainbow texture.
    EXPECT_EQ(s->rangeMode, zlRANGE_USER);
    EXPECT_TRUE(vb()->actUserScale->isChecked());
    EXPECT_EQ(s->textureMode, zlTEXTURE_RAINBOW);
    EXPECT_TRUE(vb()->actTextureRainbow->isChecked());
    EXPECT_FALSE(vb()->actNoTexture->isChecked());
    // The first results of the project show the legend.
    EXPECT_TRUE(window->rangeAction()->isChecked());
    // Journaling is off: no journal was started. An open by name leaves the recent list alone.
    EXPECT_TRUE(window->journal().fileName().isEmpty());
    EXPECT_TRUE(zlSettingRecentFiles().isEmpty());
    EXPECT_TRUE(messageLines().isEmpty()) << messageLines().join("\n").toStdString();
    // The results are those of the tiny case.
    EXPECT_EQ(computedGaps(*s, *s->netSet->baseNet), (std::vector<double>{0.0, 0.5, 0.5, 0.5}));
}

// Issue 39's check: Calculate through the window on the opened example leaves the results and
// the gap file of the run, and turns the button grey again.
TEST_F(WinProjectTest, CalculateOnTheExampleLeavesResultsAndAGreyButton)
{
    ASSERT_TRUE(window->onActionOpenProject(writeExample()));
    zlNetScene* s = window->scene();
    ASSERT_NE(s, nullptr);
    s->resetComputedGaps();
    s->setCalculationNeeded(true, false);
    tb()->setCalcButtonState(zlCALC_NEEDED);
    const int run = s->netSet->runCounter;

    EXPECT_TRUE(window->onActionCalculate());
    EXPECT_EQ(calcStyle(), kGrey);
    EXPECT_FALSE(s->calculationNeeded);
    EXPECT_EQ(computedGaps(*s, *s->netSet->baseNet), (std::vector<double>{0.0, 0.5, 0.5, 0.5}));
    const zlNetNode& a = s->node(s->netSet->baseNet->nodeIndices().at(0));
    EXPECT_FLOAT_EQ(a.displacement.z, -0.25f);
    EXPECT_EQ(s->netSet->runCounter, run + 1);
    EXPECT_EQ(zlReadFileBytes(projectDir + QString("/calc_gap/calc%1_net0.dat").arg(run)),
              QByteArray(zlTinyGapFile));
    EXPECT_FALSE(window->calculationFailed());
}

TEST_F(WinProjectTest, OpenRemovesTheStaleComputationOutput)
{
    const struct {
        const char* name;
        QStringList files;  // in calc_gap before the open
        QStringList remain; // in calc_gap after it; empty: the folder is gone
    } cases[] = {
        {"text and data files only", {"calc0_net0.dat", "notes.txt", "x.dat"}, {}},
        {"other files stay", {"calc3_net1.dat", "keep.bin", "keep.dat.bak"}, {"keep.bin", "keep.dat.bak"}},
        {"no folder", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeExample();
        QDir(projectDir).removeRecursively();
        writeExample();
        if (!c.files.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(projectDir + "/calc_gap"));
        }
        for (const QString& f : c.files)
            zlWriteFileBytes(projectDir + "/calc_gap/" + f, "1\r\n");
        quiet();
        ASSERT_EQ(window->loadProject(path), 0);
        QDir folder(projectDir + "/calc_gap");
        if (c.remain.isEmpty()) {
            EXPECT_FALSE(folder.exists());
        } else {
            EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), c.remain);
        }
    }
}

namespace
{

// The project's folder, where it goes, and the user's other copy a link at its name then leads to.
QString g_folder;
QString g_moved;
QString g_other;
bool g_swapped = false;

// Once the open has read the project file from the folder it holds: the folder renamed away and a
// link to the user's other copy put at its name.
void swapOnceRead()
{
    g_swapped = !g_swapped && QDir().rename(g_folder, g_moved) && QFile::link(g_other, g_folder);
}

} // namespace

// What the open does in the project's folder after reading it (the exchange folder read, the stale
// computation output removed) it does in the folder it holds: a folder swapped for a link to the
// user's other copy during the open leaves the other copy as it was.
TEST_F(WinProjectTest, OpenActsInTheFolderItHoldsOnceSwapped)
{
    const struct {
        const char* name;
        std::function<void(const QString& held, const QString& other)> plant;
        std::function<void(zlNetScene& scene, const QString& held)> check;
    } cases[] = {
        {"the stale computation output",
         [](const QString& held, const QString& other) {
             for (const QString& folder : {held, other})
                 ASSERT_TRUE(QDir().mkpath(folder + "/calc_gap"));
             for (const char* name : {"calc0_net0.dat", "notes.txt", "keep.bin"})
                 zlWriteFileBytes(held + "/calc_gap/" + name, "1\r\n");
             zlWriteFileBytes(other + "/calc_gap/calc0_net0.dat", "the other copy's\r\n");
         },
         [](zlNetScene&, const QString& held) {
             EXPECT_EQ(QDir(held + "/calc_gap").entryList(QDir::Files | QDir::Hidden, QDir::Name),
                       QStringList({"keep.bin"}));
         }},
        {"the exchange folder",
         [](const QString& held, const QString&) {
             ASSERT_TRUE(QDir().mkpath(held + "/cfem"));
             zlWriteFileBytes(held + "/cfem/cfem.dat", "BDF = master.bdf\r\n");
         },
         [](zlNetScene& scene, const QString&) { EXPECT_NE(scene.cfemModel, nullptr); }},
    };
    const zlExampleOptions options = zlTinyExampleOptions();
    const QString other = temp.path() + "/other";
    const QString moved = temp.path() + "/project.moved";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeExample();
        QString failed;
        ASSERT_TRUE(zlWriteExampleProject(options, other, &failed)) << failed.toStdString();
        c.plant(projectDir, other);
        if (HasFatalFailure())
            return;
        const QMap<QString, QByteArray> before = zlTreeOf(other);
        g_folder = projectDir;
        g_moved = moved;
        g_other = other;
        g_swapped = false;
        quiet();
        zlSetOpenReadHook(swapOnceRead);
        const int status = window->loadProject(path);
        zlSetOpenReadHook(nullptr);
        ASSERT_TRUE(g_swapped);
        ASSERT_EQ(status, 0) << messageLines().join("\n").toStdString();
        c.check(*window->scene(), moved);
        EXPECT_EQ(zlTreeOf(other), before) << "the open changed the user's other copy";
        // The folders as they were for the next row.
        window->replaceScene(nullptr);
        ASSERT_TRUE(QFile::remove(projectDir));
        ASSERT_TRUE(QDir(moved).removeRecursively() && QDir(other).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(projectDir));
    }
}

TEST_F(WinProjectTest, ProjectFolderAndFileNameFromThePath)
{
    const struct {
        QString path;
        QString folder;
        QString file;
    } cases[] = {
        {"C:\\work\\p.zlt", "C:\\work", "p.zlt"},
        {"p.zlt", "p.zlt", "p.zlt"},
        {"/data/a\\b/p.zlt", "/data/a\\b", "p.zlt"},
        {"/data/p", "/data", "p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_NE(window->loadProject(c.path), 0);
        EXPECT_EQ(window->projectFolder(), c.folder);
        EXPECT_EQ(window->projectFileName(), c.file);
        EXPECT_EQ(window->exportFolder, c.folder);
        EXPECT_EQ(window->scene(), nullptr);
    }
}

// Each road's box for each failure: a missing project file (named, with the reason), glyph models or library
// that cannot be loaded (code 20) and a journal that cannot be created (code 28).
TEST_F(WinProjectTest, FailureBoxesByRoadAndCode)
{
    enum Road { BY_NAME, OPEN_ACTION, SCRIPT };
    enum Failure { MISSING, LIBRARY, JOURNAL };
    const struct {
        Road road;
        Failure failure;
        const char* title;
        const char* text; // empty: the status text of a file that cannot be opened, with its path
    } cases[] = {
        {BY_NAME, MISSING, "Error opening project", ""},
        {BY_NAME, LIBRARY, "Error opening project", "Can't read STL models or FIXLIB from /data/fixtures"},
        {BY_NAME, JOURNAL, "Error creating log", "Can't create folder /data/log"},
        {OPEN_ACTION, MISSING, "Error opening project", ""},
        {OPEN_ACTION, LIBRARY, "Error opening project",
         "Cannot read STL models or FIXLIB from /data/fixtures"},
        {OPEN_ACTION, JOURNAL, "Error creating log", "Can't create folder /data/log"},
        {SCRIPT, MISSING, "Error opening project", ""},
        {SCRIPT, LIBRARY, "Error opening project", "Cannot read FIXLIB or STL models from ./data/fixtures"},
        {SCRIPT, JOURNAL, "Error creating script log", "Cannot create folder /data/log"},
    };
    const QString good = writeExample();
    const QString missing = projectDir + "/missing.zlt";
    // A plain file where the journal's folder would have to be made.
    const QString blocked = temp.path() + "/blocked";
    zlWriteFileBytes(blocked, "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "road " << c.road << " failure " << c.failure);
        // A project is open before, and both files are in the recent list.
        window->journal().setOn(false);
        host->temp = temp.path() + "/tmp";
        QuietCalls* calls = quiet();
        ASSERT_EQ(window->loadProject(good), 0);
        const QString title = window->windowTitle();
        const QString file = c.failure == MISSING ? missing : good;
        zlSetSettingRecentFiles({"/other/a.zlt", file, "/other/b.zlt"});
        window->updateRecentFileActions();
        calls->libraryLoads = c.failure != LIBRARY;
        if (c.failure == JOURNAL) {
            window->journal().setOn(true);
            host->temp = blocked;
        }
        host->messages.clear();
        vb()->actTextureRainbow->setChecked(false);
        // A command of the project open before (saved, so that no road asks to save it).
        window->undoStack()->push(new Touch);
        window->undoStack()->setClean();

        switch (c.road) {
        case BY_NAME:
            EXPECT_FALSE(window->onActionOpenProject(file));
            break;
        case OPEN_ACTION:
            host->fileAnswers.enqueue(file);
            window->onActionOpenProject();
            break;
        case SCRIPT:
            EXPECT_EQ(window->openProjectFromScript(file), c.failure == JOURNAL);
            break;
        }

        const QString text = *c.text ? QString(c.text) : "Cannot open file \"" + file + "\" (no such file)";
        EXPECT_EQ(messageLines(), QStringList{QString(c.title) + " / " + text});
        // The journal failure leaves the new scene installed; the others leave no project.
        EXPECT_EQ(window->scene() != nullptr, c.failure == JOURNAL);
        EXPECT_EQ(window->scriptManager()->scene(), window->scene());
        EXPECT_EQ(window->undoStack()->count(), 0);
        // The window names the project only while one is open.
        EXPECT_EQ(window->windowTitle(), c.failure == JOURNAL ? title : QString("ZELT Simulator"));
        EXPECT_EQ(tb()->actLibrary->isEnabled(), c.failure == JOURNAL);
        EXPECT_EQ(tb()->actCloseProject->isEnabled(), c.failure == JOURNAL);
        // No road enables an action of the project after a failure that leaves none open.
        EXPECT_EQ(tb()->actSaveInitGapToFile->isEnabled(), c.failure == JOURNAL);
        // The rainbow texture is applied after every failure of the first two roads.
        EXPECT_EQ(vb()->actTextureRainbow->isChecked(), c.road != SCRIPT);
        const QStringList recent = c.road == SCRIPT ? QStringList{"/other/a.zlt", file, "/other/b.zlt"}
                                                    : QStringList{"/other/a.zlt", "/other/b.zlt"};
        EXPECT_EQ(zlSettingRecentFiles(), recent);
    }
}

// A failed open names the file at fault and why, whichever file of the project it is; a
// malformed project file shows no box before the message.
TEST_F(WinProjectTest, FailureMessageNamesTheFileAtFault)
{
    const struct {
        const char* what;
        const char* removed; // a file of the project taken away
        const char* blocker; // a plain file put where the cache folder must go
        const char* project; // the project file replaced by these bytes
        QString text;        // the message, with %1 the project folder
    } cases[] = {
        {"part model", "plate1.stl", nullptr, nullptr, "Cannot open file \"%1/plate1.stl\" (no such file)"},
        {"net structure", "example_netstruct0.txt", nullptr, nullptr,
         "Cannot open file \"%1/example_netstruct0.txt\" (no such file)"},
        {"initial gaps", "example_initgap0.dat", nullptr, nullptr,
         "Read error: initial gap file \"%1/example_initgap0.dat\" (no such file)"},
        {"rigidity", "rigidity_part0.bnr", nullptr, nullptr,
         "Cannot open file \"%1/rigidity_part0.bnr\" (no such file)"},
        {"fastener map", "example_fastmap.dat", nullptr, nullptr,
         "Cannot open file \"%1/example_fastmap.dat\" (no such file)"},
        {"project format", nullptr, nullptr,
         "NumParts 2 Plate0 plate0.stl Plate1 plate1.stl\r\nNetNumber 1\r\n",
         "Invalid file format \"%1/example.zlt\" (line 2 of \"%1/example.zlt\": wrong or unexpected "
         "\"NetNumber\" at "
         "word 7)"},
        {"empty project file", nullptr, nullptr, "",
         "Cannot open file \"%1/example.zlt\" (the file is empty)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(projectDir).removeRecursively();
        const QString path = writeExample();
        if (c.removed) {
            ASSERT_TRUE(QFile::remove(projectDir + "/" + c.removed));
        }
        if (c.blocker)
            zlWriteFileBytes(projectDir + "/" + c.blocker, "x");
        if (c.project)
            zlWriteFileBytes(path, c.project);
        quiet();
        host->messages.clear();
        host->errorLogs.clear();
        EXPECT_FALSE(window->onActionOpenProject(path));
        EXPECT_EQ(messageLines(), QStringList{"Error opening project / " + c.text.arg(projectDir)});
        EXPECT_TRUE(host->errorLogs.isEmpty());
    }
}

TEST_F(WinProjectTest, ScriptPathsAreCompletedWithTheCurrentFolder)
{
    const QString path = writeExample();
    quiet();
    const struct {
        QString given;
        QString opened;
    } cases[] = {
        {path, path},
        {"proj\\p.zlt", QDir::currentPath() + "/proj\\p.zlt"},
        {"sub/p.zlt", QDir::currentPath() + "/sub/p.zlt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        host->messages.clear();
        const bool opened = window->openProjectFromScript(c.given);
        EXPECT_EQ(opened, c.given == path);
        if (opened) {
            EXPECT_TRUE(host->messages.isEmpty());
            EXPECT_EQ(window->scene()->projectFilePath, c.opened);
        } else {
            // The name quoted, its backslash shown doubled.
            EXPECT_EQ(messageLines(),
                      QStringList{"Error opening project / Cannot open file \"" +
                                  QString(c.opened).replace("\\", "\\\\") + "\" (no such file)"});
        }
    }
}

TEST_F(WinProjectTest, JournalStartsWithTheOpenWhenJournalingIsOnAndStopsOtherwise)
{
    const QString path = writeExample();
    quiet();
    window->journal().setOn(true);
    ASSERT_EQ(window->loadProject(path), 0);
    const QString journal = window->journal().fileName();
    EXPECT_EQ(journal, temp.path() + "/tmp/Simulator_scripts/example.js");
    EXPECT_TRUE(QFile::exists(journal));
    window->journal().setOn(false);
    ASSERT_EQ(window->loadProject(path), 0);
    EXPECT_TRUE(window->journal().fileName().isEmpty());
}

TEST_F(WinProjectTest, OpenActionKeepsTheRecentListNewestFirstAndShort)
{
    const QString file = writeExample();
    const struct {
        const char* name;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"empty list", {}, {file}},
        {"moved to the front",
         {"/p/a.zlt", "/p/b.zlt", file, "/p/c.zlt"},
         {file, "/p/a.zlt", "/p/b.zlt", "/p/c.zlt"}},
        {"a fifth pushes the oldest out",
         {"/p/a.zlt", "/p/b.zlt", "/p/c.zlt", "/p/d.zlt"},
         {file, "/p/a.zlt", "/p/b.zlt", "/p/c.zlt"}},
        {"every copy removed", {file, "/p/a.zlt", file}, {file, "/p/a.zlt"}},
        {"long stored list cut",
         {"/p/a.zlt", "/p/b.zlt", "/p/c.zlt", "/p/d.zlt", "/p/e.zlt"},
         {file, "/p/a.zlt", "/p/b.zlt", "/p/c.zlt"}},
    };
    quiet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zlSetSettingRecentFiles(c.before);
        host->fileAnswers.enqueue(file);
        host->fileDialogs.clear();
        const QString folder = window->projectFolder();
        window->onActionOpenProject();
        ASSERT_NE(window->scene(), nullptr);
        EXPECT_EQ(zlSettingRecentFiles(), c.after);
        ASSERT_EQ(host->fileDialogs.size(), 1);
        EXPECT_EQ(host->fileDialogs.at(0).title, "Open Project File...");
        EXPECT_EQ(host->fileDialogs.at(0).text, folder); // the dialog starts in the project folder
        QStringList shown;
        for (const QAction* a : window->recentFileActions())
            if (a->isVisible())
                shown << a->text();
        EXPECT_EQ(shown.size(), c.after.size());
        EXPECT_EQ(shown.value(0), "&1 example.zlt");
    }
}

TEST_F(WinProjectTest, OpenActionCancelledRecomputesTheOpenProject)
{
    QuietCalls* calls = quiet();
    ASSERT_EQ(window->loadProject(writeExample()), 0);
    zlNetScene* s = window->scene();
    s->textureMode = zlTEXTURE_NONE;
    const int computes = calls->computes;
    window->onActionOpenProject(); // the dialog is cancelled
    EXPECT_EQ(window->scene(), s);
    EXPECT_EQ(s->textureMode, zlTEXTURE_RAINBOW);
    EXPECT_EQ(calls->computes, computes + 1);
    EXPECT_TRUE(host->questions.isEmpty());
}

// A recent entry opens only a project file, and asks to save a changed project only when it opens
// one.
TEST_F(WinProjectTest, RecentEntryOpensOnlyProjectFiles)
{
    const QString file = writeExample();
    const QString upper = projectDir + "/EXAMPLE.ZLT";
    ASSERT_TRUE(QFile::copy(file, upper));
    const struct {
        QString entry;
        bool opens;
    } cases[] = {
        {file, true}, {upper, true}, {projectDir + "/example.txt", false}, {projectDir + "/zlt", false}};
    quiet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        ASSERT_EQ(window->loadProject(file), 0);
        window->undoStack()->push(new Touch);
        zlSetSettingRecentFiles({c.entry});
        window->updateRecentFileActions();
        host->messages.clear();
        host->questions.clear();
        host->saveAnswers.clear();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
        window->recentFileActions().at(0)->trigger();
        EXPECT_EQ(host->questions.size(), c.opens ? 1 : 0);
        ASSERT_NE(window->scene(), nullptr);
        // An entry that opens nothing leaves the project with its changes.
        EXPECT_EQ(window->scene()->projectFilePath, c.opens ? c.entry : file);
        EXPECT_EQ(window->projectDiffersFromFiles(), !c.opens);
        EXPECT_TRUE(host->messages.isEmpty()) << messageLines().join("\n").toStdString();
        // An open by name does not put the file into the list.
        EXPECT_EQ(zlSettingRecentFiles(), QStringList{c.entry});
    }
}

// Close takes the project and its commands away and leaves the window as it started; without a
// project nothing is asked.
TEST_F(WinProjectTest, CloseLeavesNoProject)
{
    quiet();
    ASSERT_EQ(window->loadProject(writeExample()), 0);
    window->undoStack()->push(new Touch);
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
    window->onActionCloseProject();
    EXPECT_EQ(host->questions.size(), 1);
    EXPECT_EQ(window->scene(), nullptr);
    EXPECT_EQ(window->scriptManager()->scene(), nullptr);
    EXPECT_EQ(window->undoStack()->count(), 0);
    EXPECT_FALSE(tb()->actCloseProject->isEnabled());
    EXPECT_FALSE(tb()->actLibrary->isEnabled());
    EXPECT_EQ(window->windowTitle(), "ZELT Simulator");
    host->questions.clear();
    EXPECT_TRUE(window->askToSaveChanges());
    EXPECT_TRUE(host->questions.isEmpty());
}

TEST_F(WinProjectTest, CloseEventEndsTheRunOnlyWhenThePromptGoesOn)
{
    QList<int> ends;
    window->endProcess = [&ends](int code) { ends << code; };
    window->resize(700, 500);
    // No project: nothing is asked, the layout is stored and the run ends with 0.
    QCloseEvent first;
    QCoreApplication::sendEvent(window.get(), &first);
    EXPECT_TRUE(first.isAccepted());
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_TRUE(host->questions.isEmpty());
    EXPECT_EQ(zlSettingGeometry(), window->saveGeometry());
    EXPECT_EQ(zlSettingLayout(), window->saveState(0));

    quiet();
    ASSERT_EQ(window->loadProject(writeExample()), 0);
    window->undoStack()->push(new Touch);
    zlAppSettings()->remove("qmz_geo_winMain5");
    host->saveAnswers.enqueue(zlSAVE_ANSWER_CANCEL);
    QCloseEvent second;
    QCoreApplication::sendEvent(window.get(), &second);
    EXPECT_FALSE(second.isAccepted());
    EXPECT_EQ(ends.size(), 1);
    EXPECT_TRUE(zlSettingGeometry().isEmpty());
    EXPECT_EQ(host->questions.size(), 1);

    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
    QCloseEvent third;
    QCoreApplication::sendEvent(window.get(), &third);
    EXPECT_TRUE(third.isAccepted());
    EXPECT_EQ(ends, QList<int>({0, 0}));
}

// The interactive run: the window is shown and the event loop goes on through a close that the
// prompt cancels, until a close that goes on ends it.
TEST_F(WinProjectTest, WindowLoopRunsUntilACloseGoesOn)
{
    quiet();
    ASSERT_EQ(window->loadProject(writeExample()), 0);
    window->undoStack()->push(new Touch);
    QList<int> ends;
    window->endProcess = [&ends](int code) {
        ends << code;
        QCoreApplication::quit();
    };
    QStringList seen;
    QTimer::singleShot(0, window.get(), [&] {
        seen << (window->isVisible() ? "shown" : "hidden");
        host->saveAnswers.enqueue(zlSAVE_ANSWER_CANCEL);
        window->close();
        seen << (window->isVisible() ? "shown" : "hidden");
        QTimer::singleShot(0, window.get(), [&] {
            seen << "events";
            host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
            window->close();
        });
    });
    // A loop that never ends fails the test instead of hanging it.
    QTimer::singleShot(60000, window.get(), [] { QCoreApplication::quit(); });
    EXPECT_EQ(zlRunWindowLoop(*window), 0);
    EXPECT_EQ(seen, QStringList({"shown", "shown", "events"}));
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_EQ(host->saveAnswers.size(), 0);
    EXPECT_EQ(zlSettingGeometry(), window->saveGeometry());
}

TEST_F(WinProjectTest, SaveInPlaceAsksAndClearsTheEditsOnlyWhenSaved)
{
    quiet();
    const QString path = writeExample();
    // The project file with a line of its own, which the scene's next save does not write.
    const QString projectFile = path;
    zlWriteFileBytes(projectFile, zlReadFileBytes(projectFile) + "\r\n");
    const QByteArray edited = zlReadFileBytes(projectFile);
    ASSERT_EQ(window->loadProject(path), 0);
    zlNetScene* s = window->scene();

    // No: nothing written, the edits stay.
    window->undoStack()->push(new Touch);
    host->answers.enqueue(false);
    EXPECT_FALSE(window->onActionSaveProject());
    EXPECT_EQ(zlReadFileBytes(projectFile), edited);
    EXPECT_FALSE(window->undoStack()->isClean());
    ASSERT_EQ(host->questions.size(), 1);
    EXPECT_EQ(host->questions.at(0).title, "Save project");
    EXPECT_EQ(host->questions.at(0).text, "Save changes to \"example.zlt\" ?");

    // Yes, but the stage file cannot be written: the box, the edits stay.
    // The example names no stage file: a save writes the one named after the project.
    ASSERT_TRUE(s->project.operationStagesFile.isEmpty());
    const QString blocker = projectDir + "/example_stages.bin";
    ASSERT_TRUE(QDir().mkpath(blocker));
    host->answers.enqueue(true);
    EXPECT_FALSE(window->onActionSaveProject());
    EXPECT_EQ(messageLines(), QStringList{"Cannot save project / Cannot write one of the project files \"" +
                                          projectDir + "/example_stages.bin\" (Is a directory)"});
    EXPECT_FALSE(window->undoStack()->isClean());
    ASSERT_TRUE(QDir(blocker).removeRecursively());

    // Yes: the project file is written again, the edits are cleared.
    host->messages.clear();
    host->answers.enqueue(true);
    EXPECT_TRUE(window->onActionSaveProject());
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_NE(zlReadFileBytes(projectFile), edited);
    EXPECT_TRUE(window->undoStack()->isClean());

    // Without a project nothing happens.
    window->onActionCloseProject();
    host->questions.clear();
    EXPECT_FALSE(window->onActionSaveProject());
    EXPECT_TRUE(host->questions.isEmpty());
}

namespace
{

// Another process that holds a flock of a folder or file until it ends: no save or open of this
// program.
class FolderLocker
{
  public:
    FolderLocker(const QString& folder, int how)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY);
            const char c = fd >= 0 && ::flock(fd, how | LOCK_NB) == 0 ? '1' : '0';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        m_locked = m_pid > 0 && ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
    }
    ~FolderLocker()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool locked() const { return m_locked; }
    // "process N ("<program>") of <user>", as the words name it.
    QString who() const { return zlTestHolder(m_pid, ::geteuid()); }
    // The words that name it as the holder of a project's folder, by how it holds the lock.
    QString said(int how) const
    {
        return (how == LOCK_EX
                    ? QStringLiteral("the project folder is locked exclusively, as a save locks it, by ")
                    : QStringLiteral("the project folder is locked shared, as an open reading the "
                                     "project's files locks it, by ")) +
               who();
    }

  private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

} // namespace

// A wait for another process that holds a project, cancelled by the user, says that nothing was
// opened or saved and that the work is as it was, and it is: the open project stays open, with its
// edits, and the project that was to be opened is kept in the recent list.
TEST_F(WinProjectTest, ACancelledWaitLeavesTheOpenProjectAsItWas)
{
    quiet();
    const QString path = writeExample();
    ASSERT_EQ(window->loadProject(path), 0);
    zlNetScene* const open = window->scene();
    window->undoStack()->push(new Touch);
    const QString otherDir = temp.path() + "/other";
    QString failed;
    ASSERT_TRUE(zlWriteExampleProject(zlTinyExampleOptions(), otherDir, &failed)) << failed.toStdString();
    const QString other = zlExampleProjectPath(zlTinyExampleOptions(), otherDir);
    zlSetSettingRecentFiles({other});
    host->cancelWaitAfterMs = 100;
    const QString cancelled = QStringLiteral(" (the wait was cancelled after 0.1 s)");
    {
        const FolderLocker locker(otherDir, LOCK_EX);
        ASSERT_TRUE(locker.locked());
        host->messages.clear();
        EXPECT_FALSE(window->onActionOpenProject(other));
        EXPECT_EQ(messageLines(),
                  QStringList{"Open project / The project \"" + other +
                              "\" was not opened: " + locker.said(LOCK_EX) + cancelled +
                              "; nothing was opened, and the work is as it was: open the project "
                              "again when it is done"});
    }
    ASSERT_EQ(window->scene(), open);
    EXPECT_EQ(open->projectFilePath, path);
    EXPECT_FALSE(window->undoStack()->isClean());
    EXPECT_EQ(zlSettingRecentFiles(), QStringList{other});
    // The same for a wait for a file at the name of the other project's journal, which the open's
    // recovery of a stopped save waits for.
    const QString journal = otherDir + "/." + QFileInfo(other).fileName() + ".zljournal";
    zlWriteFileBytes(journal, "somebody's notes");
    {
        const FolderLocker locker(journal, LOCK_EX);
        ASSERT_TRUE(locker.locked());
        host->messages.clear();
        EXPECT_FALSE(window->onActionOpenProject(other));
        EXPECT_EQ(
            messageLines(),
            QStringList{"Open project / The project \"" + other + "\" was not opened: \"" + journal +
                        "\", a file of " + zlTestUserName(::geteuid()) + " at the name of the journal of \"" +
                        other + "\"" + ", is locked exclusively, as a save locks its journal, by " +
                        locker.who() + cancelled +
                        "; nothing was opened, and the work is as it was: open the project again when it "
                        "is done"});
    }
    ASSERT_TRUE(QFile::remove(journal));
    ASSERT_EQ(window->scene(), open);
    EXPECT_EQ(open->projectFilePath, path);

    const QByteArray projectBytes = zlReadFileBytes(path);
    {
        const FolderLocker locker(projectDir, LOCK_SH);
        ASSERT_TRUE(locker.locked());
        host->messages.clear();
        host->answers.enqueue(true); // "Save project": Yes
        EXPECT_FALSE(window->onActionSaveProject());
        EXPECT_EQ(messageLines(),
                  QStringList{"Cannot save project / The project \"" + path +
                              "\" was not saved: " + locker.said(LOCK_SH) + cancelled +
                              "; nothing was saved, and the work is as it was: save again when "
                              "it is done"});
    }
    ASSERT_EQ(window->scene(), open);
    EXPECT_FALSE(window->undoStack()->isClean());
    EXPECT_EQ(zlReadFileBytes(path), projectBytes);
    // With the lock let go, the same save goes through.
    host->answers.enqueue(true);
    EXPECT_TRUE(window->onActionSaveProject());
}

// A received project whose folder and file are named with a line feed, a terminal's title set and
// a mark that turns the text after it around: the title shows the name escaped, and every box of
// an open names the project quoted, on its one line, with nothing of the name taken as a command.
TEST_F(WinProjectTest, ANameWithControlsIsQuotedInEveryBoxAndTheTitle)
{
    quiet();
    const QString odd = QStringLiteral("a\nb\x1b]2;PWN\x07") + QChar(0x202e) + QStringLiteral("c");
    // The same as a quoted name shows it.
    const QString oddShown = QStringLiteral("a\\nb\\x1b]2;PWN\\x07\\u202ec");
    const QString folder = temp.path() + "/" + odd;
    QString failed;
    ASSERT_TRUE(zlWriteExampleProject(zlTinyExampleOptions(), folder, &failed)) << failed.toStdString();
    const QString project = folder + "/" + odd + ".zlt";
    ASSERT_TRUE(QFile::rename(zlExampleProjectPath(zlTinyExampleOptions(), folder), project));
    // The received project's folder is the one the user works in.
    host->folder = folder;
    const QString quoted = "\"" + temp.path() + "/" + oddShown + "/" + oddShown + ".zlt\"";
    const QString cancelled = QStringLiteral(" (the wait was cancelled after 0.1 s)");
    host->cancelWaitAfterMs = 100;
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList boxes;
        QString title;
    } rows[] = {
        {"an open that fails",
         [&] { window->onActionOpenProject(folder + "/missing.zlt"); },
         {"Error opening project / Cannot open file \"" + temp.path() + "/" + oddShown +
          "/missing.zlt\" (no such file)"},
         "ZELT Simulator"},
        {"an open whose wait is given up",
         [&] {
             const FolderLocker locker(folder, LOCK_EX);
             ASSERT_TRUE(locker.locked());
             window->onActionOpenProject(project);
         },
         {},
         "ZELT Simulator"},
        {"an open that goes through",
         [&] { EXPECT_TRUE(window->onActionOpenProject(project)); },
         {},
         "ZELT Simulator: " + oddShown + ".zlt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host->messages.clear();
        row.act();
        const QStringList boxes = messageLines();
        if (row.boxes.isEmpty() && row.title == "ZELT Simulator") {
            // The wait's words name its holder, whose words are tested elsewhere.
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(
                boxes.first().startsWith("Open project / The project " + quoted + " was not opened: "))
                << boxes.first().toStdString();
            EXPECT_TRUE(boxes.first().contains(cancelled)) << boxes.first().toStdString();
        } else {
            EXPECT_EQ(boxes, row.boxes);
        }
        for (const QString& box : boxes)
            for (const QChar c : {QChar('\n'), QChar(0x1b), QChar(0x07), QChar(0x202e)})
                EXPECT_FALSE(box.contains(c)) << box.toStdString();
        EXPECT_EQ(window->windowTitle(), row.title);
    }
}

// A save in place refused by a folder the saver may not write names the folder and the way out;
// a file he may not write in a folder he may is told in the system's words.
TEST_F(WinProjectTest, SaveRefusedByAReadOnlyFolderSaysWhatToDo)
{
    quiet();
    const QString path = writeExample();
    ASSERT_EQ(window->loadProject(path), 0);
    ASSERT_TRUE(zlSetAttributes(temp.path(), -1, -1, 0755));
    const QString saverData = temp.path() + "/saver-data";
    ASSERT_TRUE(QDir().mkpath(saverData));
    ASSERT_TRUE(zlSetAttributes(saverData, zlTEST_SAVER, zlTEST_SAVER_GROUP, 0700));
    const QString fixtures = projectDir + "/example_fixinst.dat";
    const struct {
        const char* name;
        uid_t folderOwner;
        QString text;
    } rows[] = {
        {"a folder the saver may only read", zlTEST_OWNER,
         "Cannot save project / Cannot write one of the project files \"" + fixtures + "\" (the folder \"" +
             projectDir + "\" is read-only: use Save As to save the project elsewhere)"},
        {"a file the saver may only read in his own folder", zlTEST_SAVER,
         "Cannot save project / Cannot write one of the project files \"" + fixtures + "\" (" +
             QString::fromLocal8Bit(std::strerror(EACCES)) + ")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QFileInfo& f : QDir(projectDir).entryInfoList(QDir::Files))
            ASSERT_TRUE(zlSetAttributes(f.filePath(), zlTEST_OWNER, zlTEST_OWNER, 0444));
        ASSERT_TRUE(zlSetAttributes(projectDir, row.folderOwner, row.folderOwner, 0755));
        const QString shown = saverData + "/shown.txt";
        const int status = zlAsSaver([&] {
            qputenv("XDG_DATA_HOME", QFile::encodeName(saverData));
            host->messages.clear();
            window->undoStack()->push(new Touch);
            host->answers.enqueue(true); // "Save project": Yes
            const bool saved = window->onActionSaveProject();
            zlWriteFileBytes(shown, messageLines().join('\n').toUtf8());
            return saved ? 1 : 0;
        });
        if (status == zlNoOtherUser)
            GTEST_SKIP() << "the saver's ids cannot be taken here (not run as root)";
        EXPECT_EQ(status, 0) << "the save went through";
        EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(shown)).toStdString(), row.text.toStdString());
    }
}

// The script function that opens a project reaches the window as the host; journaling is off
// during its open and on afterwards, so the next open starts a journal.
TEST_F(WinProjectTest, ScriptFunctionOpensThroughTheWindow)
{
    host.reset();
    zlSetHost(window.get());
    quiet();
    const QString path = writeExample();
    EXPECT_EQ(window->scriptManager()->evaluate("OpenZlt(\"" + path + "\");", "open.js"), QString());
    ASSERT_NE(window->scene(), nullptr);
    EXPECT_EQ(window->scriptManager()->scene(), window->scene());
    EXPECT_TRUE(window->journal().isOn());
    EXPECT_TRUE(window->journal().fileName().isEmpty());

    ASSERT_TRUE(window->onActionOpenProject(path));
    const QString journal = temp.path() + "/tmp/Simulator_scripts/example.js";
    EXPECT_EQ(window->journal().fileName(), journal);
    const QList<QByteArray> lines = zlReadFileBytes(journal).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(1), "OpenZlt(\"" + path.toLatin1() + "\");\r");

    EXPECT_FALSE(window->scriptManager()->evaluate("OpenZlt(\"missing.zlt\");", "open.js").isEmpty());
    EXPECT_EQ(window->scene(), nullptr);
    EXPECT_EQ(window->scriptManager()->scene(), nullptr);
}

// An exchange folder whose point lies on no model: the open names the point in a box.
TEST_F(WinProjectTest, OpenReportsAnExchangePointThatCannotBeProjected)
{
    const QString path = writeExample();
    quiet();
    ASSERT_EQ(window->loadProject(path), 0);
    EXPECT_TRUE(host->messages.isEmpty());
    ASSERT_TRUE(QDir().mkpath(projectDir + "/cfem"));
    zlWriteFileBytes(projectDir + "/cfem/cfem.dat", "POINTS = points.txt\r\nOUT = out.txt\r\n");
    zlWriteFileBytes(projectDir + "/cfem/points.txt", "Rib7 1 2 3\r\n");
    ASSERT_EQ(window->loadProject(path), 0);
    EXPECT_EQ(messageLines(), QStringList{"Read CFEM / Point \"Rib7\" cannot be projected"});
    EXPECT_EQ(host->messageKinds, QList<int>{zlMESSAGE_INFO});
}

// A "-load" line fails when the project opens but its computation fails, and the next line
// starts with a clean outcome.
TEST_F(WinProjectTest, LoadLineFailsWhenItsComputationFails)
{
    const QString path = writeExample();
    QuietCalls* calls = quiet();
    zlWindowCommandSink sink(*window);
    calls->computeSucceeds = false;
    EXPECT_FALSE(sink.runCommand(zlCOMMAND_LOAD, zlChosenOnCommandLine(path)));
    EXPECT_NE(window->scene(), nullptr); // the project itself is open
    EXPECT_GT(calls->computes, 0);
    EXPECT_EQ(calcStyle(), kGreen); // no current results: a calculation is still needed
    calls->computeSucceeds = true;
    EXPECT_TRUE(sink.runCommand(zlCOMMAND_LOAD, zlChosenOnCommandLine(path)));
    EXPECT_TRUE(messageLines().isEmpty()) << messageLines().join("\n").toStdString();
}

// The project is read with the window's solver thread count, which is given back afterwards.
TEST_F(WinProjectTest, OpenRunsWithTheSolverThreadCount)
{
    const QString path = writeExample();
    QuietCalls* calls = quiet();
    const int before = omp_get_max_threads();
    const int wanted = before == 3 ? 2 : 3;
    window->solverThreadCount = wanted;
    ASSERT_EQ(window->loadProject(path), 0);
    EXPECT_EQ(calls->threadsWhileOpening, wanted);
    EXPECT_EQ(omp_get_max_threads(), before);
    calls->threadsWhileOpening = 0;
    ASSERT_TRUE(window->onActionOpenProject(path));
    EXPECT_EQ(calls->threadsWhileOpening, wanted);
    EXPECT_EQ(omp_get_max_threads(), before);
}

// The open looks at the parts from the isometric direction (sin 54 deg sin 72 deg, cos 72 deg,
// cos 54 deg sin 72 deg), up along y, with the visible parts' box as the view's model box.
TEST_F(WinProjectTest, OpenFitsTheCameraToTheVisibleParts)
{
    const QString path = writeExample();
    quiet();
    zlGlWidget* view = window->view();
    view->setCameraOrientation(5); // looking from elsewhere before the open
    ASSERT_EQ(window->loadProject(path), 0);
    zlBox3f visible;
    window->scene()->visibleBoundingBox(visible);
    ASSERT_FALSE(visible.isEmpty());
    const zlBox3d& box = view->camera.sceneBox;
    EXPECT_EQ(box.min.x, double(visible.minimum.x));
    EXPECT_EQ(box.min.y, double(visible.minimum.y));
    EXPECT_EQ(box.min.z, double(visible.minimum.z));
    EXPECT_EQ(box.max.x, double(visible.maximum.x));
    EXPECT_EQ(box.max.y, double(visible.maximum.y));
    EXPECT_EQ(box.max.z, double(visible.maximum.z));
    // By hand: sin 54 = 0.809017, sin 72 = 0.951057, cos 72 = 0.309017, cos 54 = 0.587785.
    zlVec3d back = view->camera.back;
    back.normalize();
    EXPECT_NEAR(back.x, 0.769421, 1e-6);
    EXPECT_NEAR(back.y, 0.309017, 1e-6);
    EXPECT_NEAR(back.z, 0.559017, 1e-6);
    EXPECT_NEAR(view->camera.up.y / view->camera.up.length(), 0.951057, 1e-6); // y, tilted by 18 deg
}

// Right after an open or a save closing loses nothing and asks nothing; an edit or a change
// that needs a new Calculate asks again.
TEST_F(WinProjectTest, NoClosePromptRightAfterAnOpenOrASave)
{
    const QString path = writeExample();
    quiet();
    ASSERT_EQ(window->loadProject(path), 0);
    auto prompts = [this] {
        host->questions.clear();
        host->saveAnswers.clear();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_CANCEL); // should it ask
        const bool goesOn = window->askToSaveChanges();
        EXPECT_EQ(goesOn, host->questions.isEmpty());
        return !host->questions.isEmpty();
    };
    EXPECT_FALSE(prompts()); // opened, nothing changed
    window->undoStack()->push(new Touch);
    EXPECT_TRUE(prompts());
    host->answers.enqueue(true);
    ASSERT_TRUE(window->onActionSaveProject());
    EXPECT_FALSE(prompts());
    window->undoStack()->push(new Touch);
    EXPECT_TRUE(prompts());
    host->answers.enqueue(true);
    ASSERT_TRUE(window->onActionSaveProject());
    EXPECT_FALSE(prompts());
    static_cast<zlHost*>(window.get())->projectChanged(); // a change outside the undo stack
    EXPECT_TRUE(prompts());
    // A Save As writes a copy: the project still differs from its own files. Another project
    // opened starts unchanged.
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/copy"));
    host->fileAnswers.enqueue(temp.path() + "/copy/copy.zlt");
    ASSERT_TRUE(window->onActionSaveProjectAs());
    EXPECT_TRUE(prompts());
    ASSERT_TRUE(window->onActionOpenProject(path));
    EXPECT_FALSE(prompts());
}

// The status bar says what the last step did: a reopen of a saved project, whose results it reads
// back with the gaps, tells of the stage it shows computed, not of the save before it.
TEST_F(WinProjectTest, StatusLineAfterAReopenTellsTheComputedStage)
{
    zlExampleOptions empty;
    empty.installFasteners = false;
    const QString path = writeExample(empty);
    ASSERT_TRUE(window->onActionOpenProject(path));
    const QString computed = "Computed stage \"Initial stage\" of \"example.zlt\"";
    EXPECT_EQ(window->statusLine()->text(), computed);
    host->answers.enqueue(true);
    ASSERT_TRUE(window->onActionSaveProject());
    EXPECT_EQ(window->statusLine()->text(), "Saved \"example.zlt\" in \"" + projectDir + "\"");

    struct Road {
        const char* what;
        std::function<bool()> open;
    } const roads[] = {
        {"open by name", [&] { return window->onActionOpenProject(path); }},
        {"Open action",
         [&] {
             host->fileAnswers.enqueue(path);
             window->onActionOpenProject();
             return window->scene() != nullptr;
         }},
        {"script", [&] { return window->openProjectFromScript(path); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        window->statusLine()->setText("Saved \"example.zlt\" in \"" + projectDir + "\"");
        ASSERT_TRUE(road.open());
        EXPECT_FALSE(window->scene()->calculationNeeded);
        EXPECT_EQ(window->statusLine()->text(), computed);
    }
}

// A Save As writes a copy and the window goes on with the project it opened: the title keeps
// naming it, the status bar says where the copy went, and a Save after it writes the project,
// never the copy.
TEST_F(WinProjectTest, SaveAsWritesACopyAndGoesOnWithTheProject)
{
    zlExampleOptions empty;
    empty.installFasteners = false;
    const QString path = writeExample(empty);
    ASSERT_TRUE(window->onActionOpenProject(path));
    const QString copyDir = temp.path() + "/copy";
    ASSERT_TRUE(QDir().mkpath(copyDir));
    host->fileAnswers.enqueue(copyDir + "/copy.zlt");
    ASSERT_TRUE(window->onActionSaveProjectAs());
    EXPECT_EQ(window->windowTitle(), "ZELT Simulator: example.zlt");
    EXPECT_EQ(window->statusLine()->text(), "Saved a copy as \"copy.zlt\" in \"" + copyDir + "\"");
    const QByteArray copied = zlReadFileBytes(copyDir + "/copy_fixinst.dat");
    ASSERT_FALSE(copied.isEmpty());
    window->undoStack()->push(new zlCommandAddFFEToSet({1}));
    host->answers.enqueue(true);
    ASSERT_TRUE(window->onActionSaveProject());
    EXPECT_EQ(window->statusLine()->text(), "Saved \"example.zlt\" in \"" + projectDir + "\"");
    EXPECT_EQ(zlReadFileBytes(copyDir + "/copy_fixinst.dat"), copied);
    ASSERT_EQ(window->loadProject(path), 0);
    EXPECT_EQ(window->scene()->fixtureCount(), 1);
    ASSERT_EQ(window->loadProject(copyDir + "/copy.zlt"), 0);
    EXPECT_EQ(window->scene()->fixtureCount(), 0);
}

// Open, place a fastener, Save As, Close: the project the window holds differs from its own files,
// so Close asks; Don't save leaves the project on the disk as it was, and the copy holds the work.
// Open and Exit ask alike.
TEST_F(WinProjectTest, CloseAsksAfterASaveAsAndDontSaveLeavesTheProjectAsItWas)
{
    zlExampleOptions empty;
    empty.installFasteners = false;
    const QString path = writeExample(empty);
    const QByteArray fixtures = zlReadFileBytes(projectDir + "/example_fixinst.dat");
    const QString copyDir = temp.path() + "/copy";
    ASSERT_TRUE(QDir().mkpath(copyDir));
    const QString question = "Save changes to \"example.zlt\" in \"" + projectDir + "\"?";
    struct Road {
        const char* what;
        std::function<void()> leave;
        bool closed; // the project is closed afterwards (Open and Exit go on with another or none)
    } const roads[] = {
        {"Close", [&] { window->onActionCloseProject(); }, true},
        {"Open",
         [&] {
             host->fileAnswers.enqueue(path);
             window->onActionOpenProject();
         },
         false},
        {"Exit",
         [&] {
             QCloseEvent close;
             QCoreApplication::sendEvent(window.get(), &close);
             EXPECT_TRUE(close.isAccepted());
         },
         false},
    };
    int ends = 0;
    window->endProcess = [&ends](int) { ++ends; };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        ASSERT_TRUE(window->onActionOpenProject(path));
        window->undoStack()->push(new zlCommandAddFFEToSet({1}));
        host->fileAnswers.enqueue(copyDir + "/sa.zlt");
        ASSERT_TRUE(window->onActionSaveProjectAs());
        EXPECT_EQ(window->windowTitle(), "ZELT Simulator: example.zlt");
        EXPECT_EQ(window->statusLine()->text(), "Saved a copy as \"sa.zlt\" in \"" + copyDir + "\"");
        host->saveQuestions.clear();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
        road.leave();
        EXPECT_EQ(host->saveQuestions.size(), 1);
        EXPECT_EQ(host->saveQuestions.value(0).text, question);
        if (road.closed) {
            EXPECT_EQ(window->scene(), nullptr);
        }
        EXPECT_EQ(zlReadFileBytes(projectDir + "/example_fixinst.dat"), fixtures);
        ASSERT_EQ(window->loadProject(path), 0);
        EXPECT_EQ(window->scene()->fixtureCount(), 0);
        ASSERT_EQ(window->loadProject(copyDir + "/sa.zlt"), 0);
        EXPECT_EQ(window->scene()->fixtureCount(), 1);
    }
    EXPECT_EQ(ends, 1);
}

// Save As through the window under names with blanks, then Open of the saved file: it opens
// with the side files it was saved with, and no box tells of a failure.
TEST_F(WinProjectTest, SaveAsUnderANameWithBlanksOpensAgain)
{
    quiet();
    ASSERT_EQ(window->loadProject(writeExample()), 0);
    for (const char* name : {"Bob's copy/Bob's copy", "two words/two words"}) {
        SCOPED_TRACE(name);
        const QString saved = temp.path() + "/" + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(saved).path()));
        host->fileAnswers.enqueue(saved + ".zlt");
        ASSERT_TRUE(window->onActionSaveProjectAs());
        host->messages.clear();
        host->fileAnswers.enqueue(saved + ".zlt");
        window->onActionOpenProject();
        EXPECT_TRUE(host->messages.isEmpty()) << host->messages.value(0).text.toStdString();
        ASSERT_NE(window->scene(), nullptr);
        EXPECT_EQ(window->scene()->projectFilePath, saved + ".zlt");
        EXPECT_EQ(window->scene()->project.fasteningMapFile, saved + "_fastmap.dat");
        EXPECT_EQ(window->scene()->holes.size(), 1);
    }
}

// Every visible action of the main tool bar is usable as its rule says before a project, once
// one is open (its library read) and after it is closed; the undo actions follow the empty
// stack throughout.
TEST_F(WinProjectTest, ToolBarActionsFollowTheirRulesThroughOpenAndClose)
{
    const QString path = writeExample();
    quiet();
    enum Moment { BEFORE, OPEN, CLOSED };
    auto check = [this](Moment moment) {
        int checked = 0;
        for (QAction* a : tb()->findChildren<QAction*>()) {
            if (a->isSeparator() || a->text().isEmpty() || !a->isVisible() || a == tb()->toggleViewAction())
                continue;
            bool usable = false;
            switch (tb()->rule(a)) {
            case zlACTION_ALWAYS:
                usable = true;
                break;
            case zlACTION_ON_OPEN:
            case zlACTION_WITH_PROJECT:
            case zlACTION_WITH_LIBRARY:
                usable = moment == OPEN;
                break;
            case zlACTION_BY_UNDO_STACK:
                usable = false;
                break;
            case zlACTION_WHEN_STALE:
                usable = moment == OPEN && window->scene()->calculationNeeded;
                break;
            }
            EXPECT_EQ(a->isEnabled(), usable) << "moment " << moment << ": " << a->text().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 50);
        EXPECT_EQ(tb()->resultTypeBox()->isEnabled(), moment == OPEN);
    };
    check(BEFORE);
    ASSERT_EQ(window->loadProject(path), 0);
    check(OPEN);
    window->onActionCloseProject();
    ASSERT_EQ(window->scene(), nullptr);
    check(CLOSED);
}
