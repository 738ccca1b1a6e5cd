// The tool bars on the example project "wing", clicked as a user would: the Main Tool Bar's tools
// and selection modes (check states, cursors, mouse modes, shown tool groups and the selection
// commands of Select All and Unselect All), and the View Tool Bar's display switches, initial-gap
// interpolation and gap-cloud operations, with the shared icon table.
#include "arrange/arrange_progress.h"
#include "byte_builder.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"
#include "mainwindow/icon_table.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "modal_driver.h"
#include "net_text_builder.h"
#include "qt_print.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"
#include "verification/win_dialog_plot.h"
#include "view3d/gl_widget.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace
{

const char* const kNoStgPoints = "No stg points.\r\nReload stg template";

class WinToolBars : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildProjectWindow();
        // The window reacts to the selection mode, repaints and Calculate states it is handed.
        host->passOn = true;
    }

    // Writes the example as "wing.zlt" (two plates of 5 x 5 nodes, a fastener in each of the
    // five holes of the middle row) into the folder (projectDir when empty), the lines added to
    // its project file, and opens it in the shown window.
    zlNetScene* openWing(const zlExampleOptions& given = zlExampleOptions(), const QString& into = QString(),
                         const QByteArray& added = QByteArray())
    {
        zlExampleOptions o = given;
        o.projectName = "wing";
        const QString folder = into.isEmpty() ? projectDir : into;
        QString failed;
        if (!zlWriteExampleProject(o, folder, &failed)) {
            ADD_FAILURE() << failed.toStdString();
            return nullptr;
        }
        const QString path = zlExampleProjectPath(o, folder);
        zlWriteFileBytes(path, zlReadFileBytes(path) + added);
        // The project open before, changed by the test, is left as it is.
        host->folder = folder;
        host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
        const bool opened = window->onActionOpenProject(path);
        host->saveAnswers.clear();
        if (!opened)
            return nullptr;
        // Large enough that no button of either bar moves into the bar's extension menu.
        window->resize(4000, 2400);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        host->messages.clear();
        host->treeRebuilds.clear();
        host->repaintCalls = 0;
        return window->scene();
    }

    zlToolBar* tb() const { return window->getHorToolBar(); }
    zlLeftToolBar* vb() const { return window->getVertToolBar(); }

    // A left click on the button that shows the action on either bar.
    void click(QAction* action)
    {
        // A tool group shown a moment ago gets its buttons when the bar lays itself out again.
        QCoreApplication::processEvents();
        QWidget* button = tb()->widgetForAction(action);
        if (!button)
            button = vb()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->text().toStdString();
        ASSERT_TRUE(button->isVisible()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Steps the combo box to the entry with the arrow keys (Home for the first entry), as a user
    // does: each entry on the way is chosen in turn.
    static void choose(QComboBox* box, int index)
    {
        if (index == 0)
            QTest::keyClick(box, Qt::Key_Home);
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), index);
    }

    // The entry of the window's cursor table the view shows: -1 the arrow, -2 any other cursor.
    int viewCursor() const
    {
        const QCursor shown = window->view()->cursor();
        if (shown.shape() == Qt::ArrowCursor)
            return -1;
        for (int i = 0; i < zlWinMain::cursorCount; ++i)
            if (shown.shape() == Qt::BitmapCursor &&
                shown.pixmap().cacheKey() == window->tableCursor(i).pixmap().cacheKey())
                return i;
        return -2;
    }

    // The lines of the action journal that select or unselect sets.
    QStringList selectLines() const
    {
        QStringList lines;
        const QString text = QString::fromLatin1(zlReadFileBytes(window->journal().fileName()));
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            if (line.startsWith(QLatin1String("SelectSet(")) ||
                line.startsWith(QLatin1String("DeselectSet(")))
                lines.append(line);
        return lines;
    }
};

// A journal statement of a selection command over indices 0 .. 4 whose old flags were all `old`.
QString setLine(const char* function, const char* mode, const char* select, const char* list, const char* old)
{
    return QString::fromLatin1(
               "%1(\"%2\", \"%3\", \"%4(0, 1, 2, 3, 4)\", \"OldSelectedStates(%5, %5, %5, %5, "
               "%5)\");")
        .arg(QLatin1String(function), QLatin1String(mode), QLatin1String(select), QLatin1String(list),
             QLatin1String(old));
}

// ---- Main Tool Bar: the tool state machine ----

TEST_F(WinToolBars, ToolsAndSelectionModesDriveTheViewState)
{
    window->journal().setOn(true);
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->holes.size(), 5);
    // After the five fasteners: a clamp, a probe and a black-fix fastener, which FFE group leaves
    // out.
    zlStage* stage = s->currentStageObject();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->termCount(), 5);
    stage->addTerm(new zlClampTerm);
    stage->addTerm(new zlProbeTerm);
    stage->addTerm(new zlBlackFixTerm);
    QUndoStack* stack = window->undoStack();
    zlGlWidget* view = window->view();

    enum Act { kClick, kSetTool, kUndo };
    struct Step {
        const char* what;
        int mode; // the selection mode chosen in the combo box first; -1 none
        Act act;
        QAction* action;
        int tool; // kSetTool: the index set
        int toolMode, checked, cursor, mouseMode;
        bool fixtureTools, pointTools, selectionTools;
        bool readOutHidden;
        QString journal; // the statement of the command pushed or undone; empty: none
    };
    const Step steps[] = {
        {"Add Rivet", -1, kClick, tb()->actAddRivet, 0, 1, 1, 1, zlMOUSE_SELECT_FIXTURE, true, true, false,
         true, ""},
        {"Add Rivet again", -1, kClick, tb()->actAddRivet, 0, -1, -1, -1, zlMOUSE_SELECT_FIXTURE, true, true,
         false, true, ""},
        {"Add Probe", -1, kClick, tb()->actAddProbe, 0, 4, 4, 4, zlMOUSE_CLICK_GEO, true, true, false, true,
         ""},
        {"Select All in Single", -1, kSetTool, nullptr, 6, 6, -1, -1, zlMOUSE_SELECT_FIXTURE, true, true,
         false, true, ""},
        {"Select All in Single again", -1, kSetTool, nullptr, 6, -1, -1, -1, zlMOUSE_SELECT_FIXTURE, true,
         true, false, true, ""},
        // The pushed command hands its mode to the window, which clears the tool.
        {"Select All in Hole group", 1, kClick, tb()->actSelectAll, 0, -1, -1, -1, zlMOUSE_SELECT_FIXTURE,
         true, false, true, true,
         setLine("SelectSet", "SELECTION_MODE_HOLE_GROUP", "Select", "SelectedIndicies", "false")},
        {"Select All in Hole group again", -1, kClick, tb()->actSelectAll, 0, -1, -1, -1,
         zlMOUSE_SELECT_FIXTURE, true, false, true, true,
         setLine("SelectSet", "SELECTION_MODE_HOLE_GROUP", "Select", "SelectedIndicies", "true")},
        {"Unselect All in FFE group", 2, kClick, tb()->actUnselectAll, 0, -1, -1, -1, zlMOUSE_SELECT_FIXTURE,
         false, false, true, true,
         setLine("SelectSet", "SELECTION_MODE_FFE_GROUP", "Deselect", "SelectedIndicies", "false")},
        {"Finish group", -1, kClick, tb()->actFinishGroup, 0, 14, -1, -1, zlMOUSE_SELECT_FIXTURE, false,
         false, true, true, ""},
        {"Finish group again", -1, kClick, tb()->actFinishGroup, 0, -1, -1, -1, zlMOUSE_SELECT_FIXTURE, false,
         false, true, true, ""},
        {"Select quad", -1, kClick, tb()->actSelectQuad, 0, 12, 12, 6, zlMOUSE_RECT_SELECT, false, false,
         true, true, ""},
        {"Probe group keeps the quad tool", 3, kClick, nullptr, 0, 12, 12, 6, zlMOUSE_RECT_SELECT, false,
         false, true, false, ""},
        {"Single clears it", 0, kClick, nullptr, 0, -1, -1, -1, zlMOUSE_SELECT_FIXTURE, true, true, false,
         true, ""},
        // The undo hands the command's mode to the window: FFE group again, no tool.
        {"Undo of the FFE group command", -1, kUndo, nullptr, 0, -1, -1, -1, zlMOUSE_SELECT_FIXTURE, false,
         false, true, true,
         setLine("DeselectSet", "SELECTION_MODE_FFE_GROUP", "Deselect", "DeselectedIndicies", "false")},
    };
    for (const Step& c : steps) {
        s->infoLabel->show();
        const int pushedBefore = stack->count();
        const QStringList linesBefore = selectLines();
        if (c.mode >= 0)
            choose(tb()->selectionModeBox(), c.mode);
        if (c.act == kClick && c.action)
            click(c.action);
        else if (c.act == kSetTool)
            tb()->setToolMode(c.tool);
        else if (c.act == kUndo)
            click(tb()->actUndo);

        EXPECT_EQ(s->toolMode, c.toolMode) << c.what;
        EXPECT_EQ(tb()->checkedToolIndex(), c.checked) << c.what;
        for (int i = 0; i < zlToolBar::toolCount; ++i)
            EXPECT_EQ(tb()->tool(i)->isChecked(), i == c.checked) << c.what << " tool " << i;
        EXPECT_EQ(viewCursor(), c.cursor) << c.what;
        EXPECT_EQ(view->mouseClickMode, c.mouseMode) << c.what;
        EXPECT_EQ(tb()->actAddFastener->isVisible(), c.fixtureTools) << c.what;
        EXPECT_EQ(tb()->actAddClamp->isVisible(), c.pointTools) << c.what;
        EXPECT_EQ(tb()->actSelectAll->isVisible(), c.selectionTools) << c.what;
        EXPECT_EQ(s->infoLabel->isHidden(), c.readOutHidden) << c.what;
        // A journal line comes with one pushed command, except for the undo.
        const int pushed = c.act != kUndo && !c.journal.isEmpty() ? 1 : 0;
        EXPECT_EQ(stack->count() - pushedBefore, pushed) << c.what;
        const QStringList added = selectLines().mid(linesBefore.size());
        EXPECT_EQ(added, c.journal.isEmpty() ? QStringList() : QStringList{c.journal}) << c.what;
    }
    EXPECT_EQ(s->selectionMode, 2);
    EXPECT_EQ(tb()->selectionModeBox()->currentIndex(), 2);
    for (zlHoleTerm* h : s->holes)
        EXPECT_TRUE(h->selected);
    for (int i = 0; i < s->fixtureCount(); ++i)
        EXPECT_FALSE(s->fixture(i)->selected) << i;
}

TEST_F(WinToolBars, SelectAllWithoutHolesPushesNothing)
{
    zlExampleOptions o;
    o.installFasteners = false;
    ASSERT_NE(openWing(o), nullptr);
    zlNetScene* s = window->scene();
    // The example always has holes: the scene is left with none.
    for (zlHoleTerm* h : s->holes)
        delete h;
    s->holes.clear();
    choose(tb()->selectionModeBox(), 1);
    const int before = window->undoStack()->count();
    click(tb()->actSelectAll);
    EXPECT_EQ(s->toolMode, 6);
    EXPECT_EQ(tb()->checkedToolIndex(), -1);
    click(tb()->actSelectAll);
    EXPECT_EQ(s->toolMode, -1);
    EXPECT_EQ(window->undoStack()->count(), before);
}

TEST_F(WinToolBars, VisualizationModeCalculatesEvenWhenNothingElseChanged)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    s->setCalculationNeeded(false);
    const int before = host->calculateCalls;
    choose(tb()->visualizationModeBox(), 1);
    EXPECT_EQ(s->visualizationMode, 1);
    EXPECT_EQ(host->calculateCalls, before + 1);
    choose(tb()->visualizationModeBox(), 2);
    EXPECT_EQ(s->visualizationMode, 2);
    EXPECT_EQ(host->calculateCalls, before + 2);
}

// A new project starts without a tool, even when the previous one left a tool checked and the
// selection mode combo box already shows Single.
TEST_F(WinToolBars, OpenClearsTheToolOfThePreviousProject)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    click(tb()->actAddFastener);
    ASSERT_EQ(tb()->checkedToolIndex(), 0);
    s = openWing();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->toolMode, -1);
    EXPECT_EQ(tb()->checkedToolIndex(), -1);
    EXPECT_EQ(viewCursor(), -1);
    EXPECT_TRUE(tb()->actAddFastener->isVisible());
    EXPECT_FALSE(tb()->actSelectAll->isVisible());
}

// A long run leaves only the actions that are always enabled, whatever the other flags say; when
// it ends, every action follows its rule again.
TEST(ActionEnabling, ARunLeavesOnlyTheAlwaysEnabledActions)
{
    const zlActionRule rules[] = {zlACTION_ALWAYS,       zlACTION_WITH_PROJECT,  zlACTION_ON_OPEN,
                                  zlACTION_WITH_LIBRARY, zlACTION_BY_UNDO_STACK, zlACTION_WHEN_STALE};
    zlActionFlags all;
    all.project = all.library = all.canUndo = all.canRedo = all.resultsStale = true;
    zlActionFlags running = all;
    running.running = true;
    for (zlActionRule r : rules) {
        SCOPED_TRACE(static_cast<int>(r));
        EXPECT_TRUE(zlActionEnabled(r, all));
        EXPECT_EQ(zlActionEnabled(r, running), r == zlACTION_ALWAYS);
        EXPECT_EQ(zlActionEnabled(r, running, true), r == zlACTION_ALWAYS);
    }
}

TEST_F(WinToolBars, ARunDisablesTheProjectActionsUntilItEnds)
{
    ASSERT_NE(openWing(), nullptr);
    const auto enabledOf = [&] {
        QStringList on;
        for (QAction* a : tb()->actions())
            if (a->isEnabled() && !a->text().isEmpty())
                on << a->text();
        return on;
    };
    const QStringList before = enabledOf();
    ASSERT_TRUE(tb()->actCalculateForces->isEnabled());
    {
        const zlRunGuard run;
        window->runStateChanged(true, false);
        EXPECT_FALSE(tb()->actCalculateForces->isEnabled());
        for (QAction* a : tb()->actions()) {
            if (a->isEnabled()) {
                EXPECT_EQ(tb()->rule(a), zlACTION_ALWAYS) << a->text().toStdString();
            }
        }
    }
    window->runStateChanged(false, false);
    EXPECT_EQ(enabledOf(), before);
}

// The actions that only a menu starts: each sits in its menu, is usable once the project (or its
// library) is read, and its trigger runs its slot, seen by the first file dialog that slot asks.
TEST_F(WinToolBars, MenuOnlyActionsRunTheirSlots)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    const struct {
        QAction* action;
        const char* menu;
        zlActionRule rule;
        const char* dialog;
        QString folder; // where the dialog starts
    } rows[] = {
        {tb()->actReadBestFitPattern, "&Gap", zlACTION_WITH_LIBRARY, "Open Best Fit Pattern File...",
         window->projectFolder()},
        // No "BestFit" folder beside the project: the dialog starts without a folder.
        {tb()->actFillBestFitData, "&Gap", zlACTION_WITH_LIBRARY, "Open Best Fit Pattern File...", QString()},
        {tb()->actResetGapWithBestFitData, "&Gap", zlACTION_WITH_LIBRARY,
         "Open Created Gap with Best Fit File...", window->projectFolder()},
        {tb()->actLoadGrid, "&Tools", zlACTION_WITH_PROJECT, "Load Grid", QString()},
        {tb()->actExportContact, "&File", zlACTION_WITH_PROJECT, "Export contact zone...",
         window->exportFolder},
    };
    for (const auto& r : rows) {
        ASSERT_NE(r.action, nullptr);
        SCOPED_TRACE(r.action->text().toStdString());
        QMenu* menu = nullptr;
        for (QAction* a : window->menuBar()->actions())
            if (a->text() == QLatin1String(r.menu))
                menu = a->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions().contains(r.action));
        EXPECT_EQ(tb()->rule(r.action), r.rule);
        EXPECT_TRUE(r.action->isEnabled());
        host->fileDialogs.clear();
        r.action->trigger(); // the dialog is cancelled
        ASSERT_EQ(host->fileDialogs.size(), 1);
        EXPECT_EQ(host->fileDialogs.at(0).title, QLatin1String(r.dialog));
        EXPECT_EQ(host->fileDialogs.at(0).text, r.folder);
    }
}

TEST_F(WinToolBars, WithoutASceneTheSlotsDoNothing)
{
    tb()->actAddRivet->setChecked(true);
    vb()->actInterpInitGap->setChecked(true);
    tb()->setToolMode(3);
    tb()->onActionSelectionMode(2);
    tb()->onActionVisualizationMode(1);
    vb()->onActionInterpInitGap();
    vb()->onActionFasteningInfo();
    vb()->onActionVerifyGapArrange();
    vb()->onActionCalcForces();
    EXPECT_TRUE(QMetaObject::invokeMethod(vb(), "onActionRunCFEM"));
    EXPECT_EQ(tb()->checkedToolIndex(), 1);
    EXPECT_TRUE(vb()->actInterpInitGap->isChecked());
    EXPECT_EQ(tb()->selectionModeBox()->currentIndex(), 0);
    EXPECT_FALSE(tb()->actSelectAll->isVisible());
    EXPECT_EQ(host->calculateCalls, 0);
    EXPECT_EQ(host->repaintCalls, 0);
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_TRUE(host->folderDialogs.isEmpty());
    EXPECT_TRUE(host->questions.isEmpty());
}

// ---- View Tool Bar ----

TEST_F(WinToolBars, DisplaySwitchesInvertTheirFlagsAndRepaint)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    const struct {
        QAction* action;
        bool* flag;
    } switches[] = {{vb()->actFasteningInfo, &s->showFixtureLabels},
                    {vb()->actMonitorPoints, &s->showMonitorLabels}};
    for (const auto& sw : switches) {
        const bool start = *sw.flag;
        const int repaints = host->repaintCalls;
        click(sw.action);
        EXPECT_EQ(*sw.flag, !start) << sw.action->text().toStdString();
        click(sw.action);
        EXPECT_EQ(*sw.flag, start) << sw.action->text().toStdString();
        EXPECT_EQ(host->repaintCalls, repaints + 2) << sw.action->text().toStdString();
    }
}

TEST_F(WinToolBars, InterpolateWritesTheStencilBesideTheProject)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    QAction* interp = vb()->actInterpInitGap;
    const QString stencil = projectDir + "/wing_initGapStencil.bin";

    // No stg point set: the warning, unchecked, nothing written.
    click(interp);
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages[0].title, "Warning");
    EXPECT_EQ(host->messages[0].text, kNoStgPoints);
    EXPECT_EQ(host->messageKinds[0], zlMESSAGE_WARNING);
    EXPECT_FALSE(interp->isChecked());
    EXPECT_FALSE(QFile::exists(stencil));
    EXPECT_TRUE(s->project.initGapStencilFile.isEmpty());

    const QString stg = projectDir + "/small.stg";
    zlWriteFileBytes(stg, zlSmallStencilText());
    ASSERT_EQ(s->readGapStencil(zlOutsidePath(stg)), 0);
    host->messages.clear();
    for (int pass = 0; pass < 2; ++pass) {
        QFile::remove(stencil);
        click(interp);
        EXPECT_TRUE(QFile::exists(stencil)) << pass;
        EXPECT_EQ(s->project.initGapStencilFile, stencil) << pass;
        EXPECT_FALSE(interp->isChecked()) << pass;
    }
    EXPECT_TRUE(host->messages.isEmpty());

    // A stencil file that cannot be written is reported.
    const QString unwritable = projectDir + "/no/such/folder/x.bin";
    s->project.initGapStencilFile = unwritable;
    click(interp);
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages[0].text,
              "Cannot write \"" + unwritable + "\": " + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(interp->isChecked());
}

// A stencil the project names outside its folder, or one the open could not read, is an input:
// "Interpolate initial gap" writes the project's own stencil beside the project file instead, the
// project names it from now on, and the box says so; the file the project named keeps every byte
// and nothing is made outside the project's folder. Where the project's own name is the one it
// could not read, nothing is written.
TEST_F(WinToolBars, InterpolateWritesNoStencilOutsideTheProjectNorOverOneNotRead)
{
    const QByteArray users = "the user's own file, no stencil\n";
    const QString outsideWords = "The initial gap stencil %1 lies outside the project's folder: it is not "
                                 "written there.";
    const QString unreadWords = "The initial gap stencil %1 could not be read at the open: it is not written "
                                "over.";
    const struct {
        const char* what;
        const char* named;  // the project file's "InitGapStencil"
        const char* user;   // the user's file, from the project's folder; null: none
        const char* linked; // a link at the named name, to this
        bool outside;       // said as outside the folder, else as not read
        bool written;       // the project's own stencil is written
    } rows[] = {
        {"a name leading out", "../victim.dat", "../victim.dat", nullptr, true, true},
        {"a name climbing out of a sub-folder", "sub/../../victim.dat", "../victim.dat", nullptr, true, true},
        {"a name of nothing outside", "../created.dat", nullptr, nullptr, true, true},
        {"a link inside leading out", "victim.lnk", "../victim.dat", "../victim.dat", true, true},
        {"a file inside the open could not read", "theirs.bin", "theirs.bin", nullptr, false, true},
        {"the project's own name, not read", "wing_initGapStencil.bin", "wing_initGapStencil.bin", nullptr,
         false, false},
    };
    const QString stg = temp.filePath("small.stg");
    zlWriteFileBytes(stg, zlSmallStencilText());
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString rowFolder = temp.filePath(QStringLiteral("row%1").arg(number++));
        const QString folder = rowFolder + "/project";
        ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
        if (row.user)
            zlWriteFileBytes(folder + "/" + row.user, users);
        if (row.linked) {
            ASSERT_TRUE(QFile::link(row.linked, folder + "/" + row.named));
        }
        zlNetScene* s =
            openWing(zlExampleOptions(), folder, QByteArray("InitGapStencil = ") + row.named + "\r\n");
        ASSERT_NE(s, nullptr);
        const QString named = s->project.initGapStencilFile;
        ASSERT_EQ(named, folder + "/" + row.named);
        ASSERT_EQ(s->readGapStencil(zlOutsidePath(stg)), 0);
        const QStringList before = QDir(rowFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        host->messages.clear();
        vb()->onActionInterpInitGap();

        if (row.user) {
            EXPECT_EQ(zlReadFileBytes(folder + "/" + row.user), users);
        }
        EXPECT_EQ(QDir(rowFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        const QString own = folder + "/wing_initGapStencil.bin";
        const QString said = (row.outside ? outsideWords : unreadWords).arg(zlQuotedName(named));
        ASSERT_EQ(host->messages.size(), 1);
        EXPECT_EQ(host->messages[0].title, "Interpolate initial gap");
        if (row.written) {
            EXPECT_EQ(
                host->messages[0].text,
                said + QStringLiteral(" The stencil was written to %1, which the project names from now on.")
                           .arg(zlQuotedName(own)));
            EXPECT_EQ(s->project.initGapStencilFile, own);
            // The set count and one set: its parts and point count, 4 points of a two-letter name
            // (27 bytes each), 2 masters, 2 slaves and one quadrangle with 2 masters.
            EXPECT_EQ(zlReadFileBytes(own).size(), 4 + 12 + 4 * 27 + 12 + 12 + 4 + 32);
            EXPECT_FALSE(s->stencilFileUnread);
        } else {
            EXPECT_EQ(host->messages[0].text, said + " The stencil was not written.");
            EXPECT_EQ(s->project.initGapStencilFile, named);
        }
    }
}

TEST_F(WinToolBars, VerifyArrangementRoads)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    const QString gapsTest = projectDir + "/gaps_TEST";
    const QString cannotRead = "Cannot read gap from folder:\r\n";

    // Cancelled folder dialog: the test folder is made, nothing else happens.
    ASSERT_FALSE(QDir(gapsTest).exists());
    click(vb()->actVerifyGapArrange);
    EXPECT_TRUE(QDir(gapsTest).exists());
    ASSERT_EQ(host->folderDialogs.size(), 1);
    EXPECT_EQ(host->folderDialogs[0].title, "Choose Directory with initial gaps");
    EXPECT_EQ(host->folderDialogs[0].text, projectDir);
    EXPECT_TRUE(host->messages.isEmpty());

    // "gapsToVerify": each sub-folder in name order regardless of case, no question; a plain
    // file is not a sub-folder.
    const QString toVerify = projectDir + "/gapsToVerify";
    for (const char* sub : {"c", "A", "b"})
        ASSERT_TRUE(QDir().mkpath(toVerify + "/" + sub));
    zlWriteFileBytes(toVerify + "/a.bin", "x");
    host->folderAnswers.enqueue(toVerify);
    host->questions.clear();
    click(vb()->actVerifyGapArrange);
    QStringList texts;
    for (const auto& m : host->messages)
        texts << m.text;
    EXPECT_EQ(texts,
              QStringList({cannotRead + "\"" + toVerify + "/A\"", cannotRead + "\"" + toVerify + "/b\"",
                           cannotRead + "\"" + toVerify + "/c\""}));
    EXPECT_TRUE(host->questions.isEmpty());
    EXPECT_EQ(host->treeRebuilds, QList<int>({zlTREE_STAGE, zlTREE_FASTENER}));

    // A run that fails: no trees, no question.
    const QString empty = projectDir + "/emptyCloud";
    ASSERT_TRUE(QDir().mkpath(empty));
    // The picture of the last run is repainted once the event loop runs again, before this one.
    QCoreApplication::processEvents();
    host->messages.clear();
    host->treeRebuilds.clear();
    host->folderAnswers.enqueue(empty);
    click(vb()->actVerifyGapArrange);
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages[0].text, cannotRead + "\"" + empty + "\"");
    EXPECT_TRUE(host->questions.isEmpty());
    EXPECT_TRUE(host->treeRebuilds.isEmpty());

    // FFE order mode: Cancel ends it; Yes runs the order verification (which finds no sample)
    // and rebuilds the trees.
    s->ffeOrderMode = true;
    const QString orderText = "FFE order mode is turned on. The statistics on the order will be calculated. "
                              "Press cancel and turn off the FFE order mode unless it is required";
    for (int answer : {1, 0}) {
        host->messages.clear();
        host->questions.clear();
        host->fileDialogs.clear();
        host->choiceAnswers.clear();
        host->treeRebuilds.clear();
        host->folderAnswers.enqueue(empty);
        host->choices.enqueue(answer);
        click(vb()->actVerifyGapArrange);
        ASSERT_GE(host->questions.size(), 1) << answer;
        EXPECT_EQ(host->questions[0].title, "FFE order") << answer;
        EXPECT_EQ(host->questions[0].text, orderText) << answer;
        EXPECT_EQ(host->choiceAnswers.value(0), QStringList({"Yes", "Cancel"})) << answer;
        if (answer == 1) {
            EXPECT_EQ(host->questions.size(), 1);
            EXPECT_TRUE(host->fileDialogs.isEmpty());
            EXPECT_TRUE(host->messages.isEmpty());
            EXPECT_TRUE(host->treeRebuilds.isEmpty());
        } else {
            ASSERT_EQ(host->messages.size(), 1);
            EXPECT_EQ(host->messages[0].text, "Cannot  read gap from folder:\r\n\"" + empty + "\"");
            EXPECT_EQ(host->treeRebuilds, QList<int>({zlTREE_STAGE, zlTREE_FASTENER}));
        }
    }
}

// Stop pressed while the first of two folders to verify computes its only sample: that folder is
// verified whole, the second is not begun, and the box says how far the run came and where the
// verification it did is.
TEST_F(WinToolBars, StopBetweenTheFoldersToVerifySaysWhereTheirVerificationIs)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    const QString toVerify = projectDir + "/gapsToVerify";
    for (const QString sub : {"A", "b"}) {
        ASSERT_TRUE(QDir().mkpath(toVerify + "/" + sub));
        ASSERT_TRUE(s->saveRandomGapToBinFile(zlOutsidePath(toVerify + "/" + sub + "/sample1.bin"), true));
    }
    struct StopAtCalculate : zlScriptedHost {
        bool calculate() override
        {
            arrangeStopRequested = true;
            return zlScriptedHost::calculate();
        }
    };
    host.reset();
    host = std::make_unique<StopAtCalculate>();
    host->temp = temp.path() + "/tmp";
    host->folder = projectDir;
    host->folderAnswers.enqueue(toVerify);
    host->calculateResults.enqueue(true);
    host->calculateResults.enqueue(true);
    click(vb()->actVerifyGapArrange);
    arrangeStopRequested = false;
    EXPECT_EQ(host->calculateCalls, 1);
    const QString gapsTest = projectDir + "/gaps_TEST";
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages[0].title, "Verify arrangement");
    EXPECT_EQ(host->messages[0].text,
              "Interrupted by user: 1 of 2 folders done\r\nThe verification of the folder "
              "done is appended to \"" +
                  gapsTest + "/__verify_INFO.txt\" and \"" + gapsTest + "/__verify_TABLE.txt\".");
    const QString info = QString::fromLatin1(zlReadFileBytes(gapsTest + "/__verify_INFO.txt"));
    EXPECT_TRUE(info.contains(toVerify + "/A\r\n"));
    EXPECT_FALSE(info.contains(toVerify + "/b"));
}

// A verification that succeeds rebuilds the trees and asks to plot; Yes opens the plot dialog
// on the window, modally.
TEST_F(WinToolBars, VerifyArrangementOffersThePlot)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    const QString cloud = projectDir + "/cloud";
    ASSERT_TRUE(QDir().mkpath(cloud));
    ASSERT_TRUE(s->saveRandomGapToBinFile(zlOutsidePath(cloud + "/sample1.bin"), true));

    for (bool plot : {false, true}) {
        // The picture of the last run is repainted once the event loop runs again, before this one.
        QCoreApplication::processEvents();
        host->questions.clear();
        host->treeRebuilds.clear();
        host->folderAnswers.enqueue(cloud);
        host->answers.enqueue(plot);
        // The rainbow texture computes each sample through the window's Calculate.
        host->calculateResults.enqueue(true);
        zlModalDriver driver;
        bool plotShown = false;
        QWidget* parent = nullptr;
        if (plot)
            driver.then([&](QWidget* w) {
                plotShown = qobject_cast<zlWinDialogPlot*>(w) != nullptr;
                parent = w->parentWidget();
                static_cast<QDialog*>(w)->reject();
            });
        click(vb()->actVerifyGapArrange);
        ASSERT_EQ(host->questions.size(), 1) << plot;
        EXPECT_EQ(host->questions[0].title, "Visualisation");
        EXPECT_EQ(host->questions[0].text, "Do you want to plot the result for all slots?");
        EXPECT_EQ(host->treeRebuilds.mid(0, 2), QList<int>({zlTREE_STAGE, zlTREE_FASTENER})) << plot;
        EXPECT_EQ(plotShown, plot);
        if (plot) {
            EXPECT_EQ(parent, window.get());
        }
    }
}

TEST_F(WinToolBars, CalculateForcesAsksNumberFolderAndFile)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    const QString cloud = projectDir + "/cloud";
    ASSERT_TRUE(QDir().mkpath(cloud));
    const QString results = projectDir + "/gaps_TEST/Forces_results/";

    // Each cancel ends the operation silently at its own dialog.
    struct Case {
        const char* what;
        bool number, folder;
        int numbers, folders, files;
    } cancels[] = {
        {"number cancelled", false, false, 1, 0, 0},
        {"folder cancelled", true, false, 1, 1, 0},
        {"file cancelled", true, true, 1, 1, 1},
    };
    for (const Case& c : cancels) {
        host->questions.clear();
        host->doubleRequests.clear();
        host->folderDialogs.clear();
        host->fileDialogs.clear();
        if (c.number)
            host->doubleAnswers.enqueue(0.05);
        if (c.folder)
            host->folderAnswers.enqueue(cloud);
        click(vb()->actCalcForces);
        EXPECT_EQ(host->doubleRequests.size(), c.numbers) << c.what;
        EXPECT_EQ(host->folderDialogs.size(), c.folders) << c.what;
        EXPECT_EQ(host->fileDialogs.size(), c.files) << c.what;
        EXPECT_TRUE(host->messages.isEmpty()) << c.what;
        EXPECT_TRUE(QDir(projectDir + "/gaps_TEST").exists()) << c.what;
        EXPECT_EQ(QDir(results).exists(), c.folder) << c.what;
    }
    ASSERT_EQ(host->questions.size(), 1);
    EXPECT_EQ(host->questions[0].title, "Forces calculation");
    EXPECT_EQ(host->questions[0].text, "The gap should be reduced to ... [mm]:");
    EXPECT_EQ(host->doubleRequests[0], QVector<double>({0.0, 0.0, 10.0, 3.0}));
    ASSERT_EQ(host->fileDialogs.size(), 1);
    EXPECT_EQ(host->fileDialogs[0].title, "Save Forces Results As...");
    EXPECT_EQ(host->fileDialogs[0].text, results);

    // All answered: the run over the chosen folder, which holds no sample.
    host->doubleAnswers.enqueue(0.05);
    host->folderAnswers.enqueue(cloud);
    host->fileAnswers.enqueue(results + "forces.txt");
    click(vb()->actCalcForces);
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages[0].text, "Cannot  read gap from this folder");
    EXPECT_FALSE(QFile::exists(results + "forces.txt"));
}

TEST_F(WinToolBars, RunCfemByNameCalculatesFirstWhenNeeded)
{
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    for (bool needed : {true, false}) {
        s->calculationNeeded = needed;
        const int before = host->calculateCalls;
        EXPECT_TRUE(QMetaObject::invokeMethod(vb(), "onActionRunCFEM"));
        EXPECT_EQ(host->calculateCalls - before, needed ? 1 : 0) << needed;
    }
}

TEST(IconTable, NamesAndBlankPictures)
{
    EXPECT_EQ(zlIconResource(4), ":let_s.png");
    EXPECT_EQ(zlIconResource(102), ":tb_gap_arrows.png");
    EXPECT_EQ(zlIconResource(103), QString());
    EXPECT_EQ(zlIconResource(-1), QString());

    // A resource that loads keeps its own size and is not blank.
    const QImage arrows(":tb_gap_arrows.png");
    ASSERT_FALSE(arrows.isNull());
    EXPECT_EQ(zlIconPixmap32(102).size(), arrows.size());
    EXPECT_EQ(zlIconPixmap16(102).size(), arrows.size());

    // Outside the table or missing: a blank (fully transparent) picture of the helper's size.
    auto blank = [](const QPixmap& p, int size) {
        if (p.width() != size || p.height() != size)
            return false;
        const QImage image = p.toImage();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
        return true;
    };
    EXPECT_TRUE(blank(zlIconPixmap32(103), 32));
    EXPECT_TRUE(blank(zlIconPixmap16(103), 16));
    EXPECT_TRUE(blank(zlResourcePixmap32(":no_such_icon.png"), 32));
}

} // namespace

namespace
{

// The scene node of the part at (x, y, 0), found by a scan; -1 when none.
int nodeAt(const zlNetScene& s, int part, float x, float y)
{
    for (int i = 0; i < s.nodes.size(); ++i) {
        const zlNetNode& n = s.nodes.at(i);
        if (n.partIndex == part && n.position.x == x && n.position.y == y && n.position.z == 0.0f)
            return i;
    }
    return -1;
}

// The window as the program builds it, on the example opened through its Open road: Hole group
// and Select All chosen by clicks, undone and redone, then the initial gap interpolated from a
// stencil read beside the project.
TEST_F(WinToolBars, SelectUndoRedoAndInterpolateEndToEnd)
{
    window->journal().setOn(true);
    zlNetScene* s = openWing();
    ASSERT_NE(s, nullptr);
    choose(tb()->selectionModeBox(), 1);
    click(tb()->actSelectAll);
    for (zlHoleTerm* h : s->holes)
        EXPECT_TRUE(h->selected);
    click(tb()->actUndo);
    for (zlHoleTerm* h : s->holes)
        EXPECT_FALSE(h->selected);
    click(tb()->actRedo);
    for (zlHoleTerm* h : s->holes)
        EXPECT_TRUE(h->selected);
    EXPECT_EQ(
        selectLines(),
        QStringList(
            {setLine("SelectSet", "SELECTION_MODE_HOLE_GROUP", "Select", "SelectedIndicies", "false"),
             setLine("DeselectSet", "SELECTION_MODE_HOLE_GROUP", "Select", "DeselectedIndicies", "false"),
             setLine("SelectSet", "SELECTION_MODE_HOLE_GROUP", "Select", "SelectedIndicies", "false")}));

    const QString stg = projectDir + "/small.stg";
    zlWriteFileBytes(stg, zlSmallStencilText());
    ASSERT_EQ(s->readGapStencil(zlOutsidePath(stg)), 0);
    click(vb()->actInterpInitGap);
    EXPECT_TRUE(host->messages.isEmpty());

    // One set of parts 0 and 1; each point with its nearest node of plate 0 (the node it sits
    // on), its position, name and gap, the slaves taking the gap of the master across the
    // square; masters 1 2, slaves 3 4, the quadrangle 0 over 1 2 3 4 with masters 1 2.
    zlByteBuilder expected;
    expected.i32(1).i32(0).i32(1).i32(4);
    const struct {
        float x, y, gap;
        const char* name;
    } points[] = {{10, 10, 0.25f, "A1"}, {20, 10, 0.75f, "A2"}, {20, 20, 0.75f, "B2"}, {10, 20, 0.25f, "B1"}};
    for (const auto& p : points) {
        const int node = nodeAt(*s, 0, p.x, p.y);
        ASSERT_GE(node, 0) << p.name;
        expected.i32(node).f32(p.x).f32(p.y).f32(0.0f).text(QLatin1String(p.name)).f32(p.gap);
    }
    expected.i32(2).i32(1).i32(2).i32(2).i32(3).i32(4);
    expected.i32(1).i32(0).i32(1).i32(2).i32(3).i32(4).i32(2).i32(1).i32(2);
    EXPECT_EQ(zlReadFileBytes(projectDir + "/wing_initGapStencil.bin"), expected.bytes());
}

} // namespace
