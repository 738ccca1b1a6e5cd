// The window while a long run works on its project, with a user (a real display, the batch flag
// cleared) and the solver model in place: the window takes no input, every road to another
// project or a second run is refused, and the run's dialog or progress display closes only when
// Stop has ended the run; the probability dialog runs modally.
#include "arrange/arrange_number_dialog.h"
#include "arrange/arrange_prob_dialog.h"
#include "arrange/arrange_progress.h"
#include "examples/example_project.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "fake_compute_seam.h"
#include "modal_count.h"
#include "modal_driver.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QUndoStack>

namespace
{

class RunLockGl : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        // Holes on the middle row of the 5 x 5 example, all empty.
        zlExampleOptions o;
        o.installFasteners = false;
        o.holeNodes = {10, 11, 12, 13, 14};
        ASSERT_TRUE(loadExampleWindow(o));
        window->scene()->setComputeSeam(&seam);
        host->passOn = true; // the run's start and end reach the window
        qunsetenv("ZELT_BATCH");
        ASSERT_FALSE(zlIsBatchRun());
    }
    void TearDown() override
    {
        qputenv("ZELT_BATCH", "1");
        if (window && window->scene())
            window->scene()->setComputeSeam(nullptr);
        zlWindowTest::TearDown();
    }

    // Whether the menus, the tool bars, the workspace and the view take input.
    int enabledParts() const
    {
        int enabled = window->menuBar()->isEnabled() ? 1 : 0;
        for (QToolBar* bar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            enabled += bar->isEnabled() ? 1 : 0;
        for (QDockWidget* dock : window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
            enabled += dock->isEnabled() ? 1 : 0;
        return enabled + (window->centralWidget()->isEnabled() ? 1 : 0);
    }
    int partCount() const
    {
        return 2 + window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly).size() +
               window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
    }

    // While a run is in progress: the window locked; its close, Close project, Open and both
    // arrangement launchers refused with a box each, no dialog opened, the scene the same.
    void expectProjectHeld(zlNetScene* scene)
    {
        EXPECT_TRUE(zlRunInProgress());
        EXPECT_EQ(enabledParts(), 0);
        host->messages.clear();
        EXPECT_FALSE(window->close());
        window->onActionCloseProject();
        host->fileAnswers.enqueue(zlExampleProjectPath(zlExampleOptions(), projectDir));
        window->onActionOpenProject();
        zlToolBar* tb = window->getHorToolBar();
        EXPECT_EQ(zlModalsDuring([tb] {
                      tb->actArrangeByNumber->trigger();
                      tb->actArrangeByGap->trigger();
                      tb->actArrangeByProbability->trigger();
                  }),
                  0);
        EXPECT_EQ(window->scene(), scene);
        EXPECT_EQ(host->messages.size(), 6);
        for (const zlScriptedHost::Entry& e : host->messages)
            EXPECT_EQ(e.title + ": " + e.text, "Run in progress: A run is in progress. Stop it first.");
        host->messages.clear();
    }

    static void pressEscape(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }

    // Writes n samples of the scene's initial gaps scaled by 1, 2 … into folder.
    void writeSamples(const QString& folder, int n)
    {
        QDir().mkpath(folder);
        zlNetScene* s = window->scene();
        zlGapSample before;
        s->initialGaps(before);
        for (int k = 1; k <= n; ++k) {
            zlGapSample scaled = before;
            for (QVector<float>& pairs : scaled)
                for (float& g : pairs)
                    g *= static_cast<float>(k);
            s->setInitialGaps(scaled);
            ASSERT_TRUE(s->saveRandomGapToBinFile(folder + QString("/s%1.bin").arg(k), true));
        }
        s->setInitialGaps(before);
    }

    zlFakeComputeSeam seam;
};

TEST_F(RunLockGl, ArrangementDialogHoldsTheProjectUntilStopEndsTheRun)
{
    zlNetScene* scene = window->scene();
    zlWinDialogArrangeNumber* dialog = nullptr;
    bool seen = false;
    // The fourth solve is a trial move of the iterative run.
    seam.hookAt = 4;
    seam.hook = [&] {
        seen = true;
        expectProjectHeld(scene);
        // Escape and the title-bar close press Stop; the dialog stays until the run has ended.
        pressEscape(dialog);
        EXPECT_TRUE(arrangeStopRequested);
        EXPECT_FALSE(dialog->m_buttonStop->isEnabled());
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
    };
    zlModalDriver driver;
    driver.then([&](QWidget* w) {
        dialog = qobject_cast<zlWinDialogArrangeNumber*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->m_spinNumFasteners->setValue(2);
        dialog->m_optimizationLevel->setCurrentIndex(2);
        dialog->m_buttonArrange->click();
    });
    window->getHorToolBar()->actArrangeByNumber->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(seam.solves, 4);
    EXPECT_EQ(host->errorLogs, QList<QString>{"Auto arrange is interrupted by user"});
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_EQ(window->undoStack()->count(), 0);
    EXPECT_EQ(scene->fixtureCount(), 0);
    EXPECT_EQ(window->scene(), scene);
    EXPECT_FALSE(zlRunInProgress());
    EXPECT_EQ(enabledParts(), partCount());
    EXPECT_EQ(host->runStates, (QList<QPair<bool, bool>>{{true, false}, {false, false}}));
}

TEST_F(RunLockGl, RunOverSamplesShowsAStopDisplayThatEndsItAtTheNextSample)
{
    zlNetScene* scene = window->scene();
    const QString cloud = projectDir + "/cloud";
    writeSamples(cloud, 3);
    zlGapSample before;
    scene->initialGaps(before);
    host->doubleAnswers.enqueue(0.1);
    host->folderAnswers.enqueue(cloud);
    host->fileAnswers.enqueue(projectDir + "/forces.txt");
    bool seen = false;
    // One solve per sample: Stop during the second.
    seam.hookAt = 2;
    seam.hook = [&] {
        seen = true;
        QDialog* display = window->runStopDisplay();
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->isVisible());
        EXPECT_TRUE(display->isModal());
        expectProjectHeld(scene);
        pressEscape(display);
        EXPECT_TRUE(arrangeStopRequested);
        display->close();
        EXPECT_TRUE(display->isVisible());
        EXPECT_FALSE(display->findChild<QPushButton*>()->isEnabled());
    };
    window->getVertToolBar()->actCalcForces->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(seam.solves, 2);
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.first().title, "Calculate forces for cloud of gaps");
    EXPECT_EQ(host->messages.first().text, "Interrupted by user: 2 of 3 samples done");
    EXPECT_FALSE(QFileInfo::exists(projectDir + "/forces.txt"));
    zlGapSample after;
    scene->initialGaps(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(window->runStopDisplay(), nullptr);
    EXPECT_EQ(enabledParts(), partCount());
    EXPECT_EQ(host->runStates, (QList<QPair<bool, bool>>{{true, true}, {false, false}}));
}

TEST_F(RunLockGl, ProbabilityDialogRunsModallyWithAUser)
{
    zlModalDriver driver;
    bool arrangeDialog = false;
    driver.then([&](QWidget* w) {
        arrangeDialog = qobject_cast<zlWinDialogArrangeProb*>(w) != nullptr;
        static_cast<QDialog*>(w)->reject();
    });
    window->getHorToolBar()->actArrangeByProbability->trigger();
    EXPECT_TRUE(arrangeDialog);
}

} // namespace
