// The window while a long run works on its project, with a user (a real display, the batch flag
// cleared) and the solver model in place: the window takes no input, every road to another
// project or a second run is refused, and the run's dialog or progress display closes only when
// Stop has ended the run; the probability dialog runs modally. Stop and Escape given through the
// window system reach a run over samples at its next sample.
#include "arrange/arrange_number_dialog.h"
#include "arrange/arrange_prob_dialog.h"
#include "arrange/arrange_progress.h"
#include "examples/example_project.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "fake_compute_seam.h"
#include "foundation/outside_path.h"
#include "modal_count.h"
#include "modal_driver.h"
#include "qt_print.h"
#include "window_fixture.h"
#include "window_system.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QToolBar>
#include <QUndoStack>
#include <QWindow>

namespace
{

class RunLockGl : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        // Without a window system (the offscreen platform) the program runs without a user.
        ZL_SKIP_WITHOUT_WINDOW_SYSTEM();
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
        host->messageKinds.clear();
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
        host->messageKinds.clear();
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
            ASSERT_TRUE(s->saveRandomGapToBinFile(zlOutsidePath(folder + QString("/s%1.bin").arg(k)), true));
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
    EXPECT_TRUE(host->errorLogs.isEmpty());
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.first().title + ": " + host->messages.first().text,
              "autoArrange: Auto arrange is interrupted by user");
    EXPECT_EQ(host->messageKinds.first(), zlMESSAGE_INFO);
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
    // The project holds no fastener: neither sample stopped gave forces, and nothing is written.
    EXPECT_EQ(host->messages.first().text,
              "Interrupted by user: 2 of 3 samples done\r\n"
              "Samples computed: 0, failed: 2\r\n"
              "\"s1.bin\": no result was computed\r\n"
              "\"s2.bin\": no result was computed\r\n"
              "No table of mean and maximum forces is written.\r\n"
              "Nothing else is written: the files of the run before stay as they were.");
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

// Input through the X server, given with xdotool (XTest) on a shown top-level widget: a click at a
// point of the widget, or a key with the widget focused.
void runXdotool(const QStringList& args)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "tools/bootstrap installs xdotool";
    ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
}

void clickAt(QWidget* window, const QPoint& at)
{
    const QString id = QString::number(window->winId());
    runXdotool({"windowraise", id, "mousemove", "--window", id, QString::number(at.x()),
                QString::number(at.y()), "click", "1"});
}

void pressKey(QWidget* window, const QString& key)
{
    const QString id = QString::number(window->winId());
    runXdotool({"windowraise", id, "windowfocus", "--sync", id, "key", key});
}

// The user stops a run over 100 samples at its 20th sample, through the X server as a person
// would: a click on the Stop button of the run's display, or Escape with the display focused.
// The input reaches the program while the sample is being computed, the run's progress calls
// then process events without user input, and the run is to end before its next sample.
struct StopInputCase {
    const char* run;   // "forces" (forces for a cloud of gaps) or "verification" (of an arrangement)
    bool escape;       // Escape instead of the click
    const char* title; // of the run's box
};

class RunStopInputGl : public RunLockGl, public ::testing::WithParamInterface<StopInputCase>
{
  protected:
    // The input, given with xdotool (XTest) on the display's native window.
    static void giveStop(QDialog* display, bool escape)
    {
        if (escape)
            pressKey(display, "Escape");
        else
            clickAt(display, display->findChild<QPushButton*>()->geometry().center());
    }
};

TEST_P(RunStopInputGl, EndsTheRunAtTheNextSample)
{
    ZL_SKIP_WITHOUT_WINDOW_SYSTEM();
    const StopInputCase& c = GetParam();
    const QString cloud = projectDir + "/cloud";
    writeSamples(cloud, 100);
    const bool forces = QString(c.run) == "forces";
    if (forces) {
        host->doubleAnswers.enqueue(0.1);
        host->fileAnswers.enqueue(projectDir + "/forces.txt");
    }
    host->folderAnswers.enqueue(cloud);
    // One solve per sample, each taking a while; the input comes during the 20th.
    seam.solveMilliseconds = 20;
    seam.hookAt = 20;
    bool given = false;
    seam.hook = [&] {
        QDialog* display = window->runStopDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(display->isVisible());
        giveStop(display, c.escape);
        given = true;
    };
    zlLeftToolBar* bar = window->getVertToolBar();
    (forces ? bar->actCalcForces : bar->actVerifyGapArrange)->trigger();
    EXPECT_TRUE(given);
    EXPECT_EQ(seam.solves, 20);
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.first().title, c.title);
    // What the run wrote follows on the next lines.
    EXPECT_TRUE(host->messages.first().text.startsWith("Interrupted by user: 20 of 100 samples done\r\n"))
        << qPrintable(host->messages.first().text);
    EXPECT_EQ(window->runStopDisplay(), nullptr);
    EXPECT_FALSE(zlRunInProgress());
}

// A click given while an operation computes outside a run is set aside by the operation's forced
// repaint, which takes no user input; the next pass that takes input, here one turn of the
// window's own loop after the operation, delivers it without waiting for another window-system
// event (the user moving the mouse).
TEST_F(RunLockGl, RealInputSetAsideByAForcedRepaintIsTakenByTheNextPass)
{
    ZL_SKIP_WITHOUT_WINDOW_SYSTEM();
    QPushButton button("Press");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    button.show();
    QElapsedTimer shown;
    shown.start();
    while (!(button.windowHandle() && button.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(button.windowHandle()->isExposed());
    clickAt(&button, button.rect().center());
    QThread::msleep(100); // the operation computes
    zlWinMain::forceRepaint(window.get());
    EXPECT_EQ(clicks, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    StopByRealInput, RunStopInputGl,
    ::testing::Values(StopInputCase{"forces", false, "Calculate forces for cloud of gaps"},
                      StopInputCase{"forces", true, "Calculate forces for cloud of gaps"},
                      StopInputCase{"verification", false, "Verify arrangement"},
                      StopInputCase{"verification", true, "Verify arrangement"}),
    [](const ::testing::TestParamInfo<StopInputCase>& info) {
        return std::string(info.param.run) + (info.param.escape ? "Escape" : "Click");
    });

} // namespace
