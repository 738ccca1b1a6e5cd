// What a reopened project shows, driven as a user drives the window (menus, keys and tool buttons
// through the X server): a project saved after its fastenings were removed, or saved as after a
// verification over a gap cloud, opens with the gaps of its own state computed, not with the
// results of an earlier state passed off as current.
#include "examples/example_project.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "qt_print.h"
#include "real_input.h"
#include "real_input_window.h"
#include "saved_state_gaps.h"
#include "window_fixture.h"
#include "window_passing_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace
{

class ReopenedResultsRealInputGl : public zlRealInputWindowTest
{
  protected:
    // The example of 5 x 5 nodes per plate with fasteners in the five holes of its middle row,
    // opened in a shown window (which computes it).
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_REAL_INPUT();
        startSettings();
        ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
        showWindow();
        // Tall enough for every button of the left tool bar.
        window->setGeometry(280, 24, 1000, 1000);
        zlSettleInput();
        ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(options, projectDir)));
        ASSERT_NE(window->scene(), nullptr);
        ASSERT_FALSE(window->scene()->calculationNeeded);
        zlSettleInput();
    }

    // The action chosen with the mouse: its menu's title in the menu bar, then its item.
    void chooseFromMenu(QAction* action) { zlChooseFromMenu(*window, action); }
    // Ctrl+O answered with the project file.
    void openWithKeys(const QString& path)
    {
        host->fileAnswers.enqueue(path);
        ASSERT_TRUE(zlRealKey(*window, "ctrl+o"));
        zlSettleInput();
        ASSERT_TRUE(host->fileAnswers.isEmpty()) << "the open dialog was not asked";
        ASSERT_NE(window->scene(), nullptr);
        ASSERT_EQ(window->scene()->projectFilePath, path);
    }
    // The colour range the window shows for the gaps.
    QString shownRange() const { return window->minField()->text() + " .. " + window->maxField()->text(); }
    QString calculateLook() const { return window->getHorToolBar()->calcButton()->styleSheet(); }

    zlExampleOptions options = [] {
        zlExampleOptions o;
        o.gridSize = 5;
        return o;
    }();
};

TEST_F(ReopenedResultsRealInputGl, FastenersRemovedAndSavedReopenWithTheirOwnGaps)
{
    // Fastening > Remove fastenings, Ctrl+S answered Yes, Ctrl+O on the same project.
    chooseFromMenu(window->getHorToolBar()->actRemoveFastenings);
    ASSERT_EQ(window->scene()->fixtureCount(), 0);
    ASSERT_TRUE(window->scene()->calculationNeeded);
    host->answers.enqueue(true);
    ASSERT_TRUE(zlRealKey(*window, "ctrl+s"));
    zlSettleInput();
    ASSERT_FALSE(host->questions.isEmpty());
    EXPECT_EQ(host->questions.last().title, "Save project");
    ASSERT_TRUE(host->answers.isEmpty());
    const QString path = window->scene()->projectFilePath;
    openWithKeys(path);

    // Nothing holds the plates and nothing loads them: every gap is its initial gap,
    // 0.1 + 0.4 sin(pi x / 60) sin(pi y / 60) over the nodes at 10 .. 50 mm, so 0.2 .. 0.5.
    const zlNetScene& s = *window->scene();
    ASSERT_EQ(s.fixtureCount(), 0);
    QVector<float> initial;
    for (const zlComplexNode& c : s.complexNodes)
        for (const zlComplexNodePair& p : c.pairs)
            initial.append(p.initialGap);
    zlExpectGapsNear(zlComputedGaps(s), initial);
    EXPECT_EQ(shownRange(), "0.200 .. 0.500");
    EXPECT_FALSE(s.calculationNeeded);
    EXPECT_EQ(calculateLook(), zlToolBar::calcButtonStyle(zlCALC_CURRENT));
}

TEST_F(ReopenedResultsRealInputGl, ProjectSavedAsAfterAVerificationReopensWithItsOwnGaps)
{
    // The gaps computed at the open are those of the project's state: the fastened plates.
    const QVector<float> atOpen = zlComputedGaps(*window->scene());
    const QString rangeAtOpen = shownRange();
    ASSERT_LT(window->minField()->text().toFloat(), 0.05f) << "the fasteners close the gaps at their holes";

    // A cloud of three samples from the program's generator, verified with the "D" button.
    const QString cloud = zlGenerateTestCloud(*window->scene(), 3);
    ASSERT_FALSE(cloud.isEmpty());
    host->folderAnswers.enqueue(cloud);
    const int before = host->calculateCalls;
    QAction* verify = window->getVertToolBar()->actVerifyGapArrange;
    QWidget* button = window->getVertToolBar()->widgetForAction(verify);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << "the left tool bar shows its last buttons";
    ASSERT_TRUE(zlRealClick(button->mapToGlobal(button->rect().center())));
    zlSettleInput();
    ASSERT_TRUE(host->folderAnswers.isEmpty()) << "the cloud was not asked for";
    ASSERT_EQ(host->calculateCalls - before, 3) << "one computation per sample";
    ASSERT_TRUE(window->scene()->calculationNeeded) << "the run put the project's gaps back";

    // File > Save project as... b.zlt, then Ctrl+O on b.zlt.
    const QString saved = projectDir + "/b.zlt";
    host->fileAnswers.enqueue(saved);
    chooseFromMenu(window->getHorToolBar()->actSaveProjectAs);
    ASSERT_TRUE(host->fileAnswers.isEmpty()) << "the save-as dialog was not asked";
    openWithKeys(saved);

    zlExpectGapsNear(zlComputedGaps(*window->scene()), atOpen);
    EXPECT_EQ(shownRange(), rangeAtOpen);
    EXPECT_EQ(calculateLook(), zlToolBar::calcButtonStyle(zlCALC_CURRENT));
}

} // namespace
