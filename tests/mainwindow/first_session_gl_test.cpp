// A user's first session in the shown window, driven through the X server (keys, menus, tool
// buttons and clicks in the 3D view): after each step Calculate is enabled exactly while the
// scene needs a computation, and the status bar's line says what a computation or save did.
#include "examples/example_project.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "qt_print.h"
#include "real_input.h"
#include "real_input_window.h"
#include "test_files.h"
#include "window_fixture.h"
#include "window_passing_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

namespace
{

class FirstSessionRealInputGl : public zlRealInputWindowTest
{
  protected:
    // The example of 5 x 5 nodes per plate with its five holes empty, in a shown window.
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_REAL_INPUT();
        startSettings();
        ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
        showWindow();
        window->setGeometry(0, 24, 1280, 900);
        zlSettleInput();
    }

    zlToolBar* bar() const { return window->getHorToolBar(); }
    zlGlWidget* view() const { return window->view(); }

    // A real click on a widget of the window, and the events it brings handled.
    static void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        ASSERT_TRUE(widget->isEnabled());
        ASSERT_TRUE(zlRealClick(widget->mapToGlobal(widget->rect().center())));
        zlSettleInput();
    }
    // A real click on a button of the Main Tool Bar, which stands behind the bar's extension
    // button when the bar is longer than the window is wide (how long depends on the fonts).
    void clickOnBar(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        if (!button->isVisible()) {
            click(bar()->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")));
            QElapsedTimer clock;
            clock.start();
            while (!button->isVisible() && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        click(button);
    }
    // The action chosen with the mouse: its menu's title in the menu bar, then its item.
    void chooseFromMenu(QAction* action) { zlChooseFromMenu(*window, action); }
    // A real left click at the pixel where the view shows a model point, seen from above plate 0
    // (its top face at z = 2).
    void clickInView(float x, float y, float z)
    {
        const zlV3d d = zlModelToDisplay(zlV3d(x, y, z));
        double px = -1.0;
        double py = -1.0;
        ASSERT_TRUE(view()->camera.projectPoint(zlVec3d(d.x, d.y, d.z), px, py));
        const QPoint at(static_cast<int>(px), static_cast<int>(py));
        ASSERT_TRUE(view()->rect().contains(at));
        ASSERT_TRUE(zlRealClick(view()->mapToGlobal(at)));
        zlSettleInput();
    }
    void lookOntoPlate0()
    {
        const auto display = [](float x, float y, float z) {
            const zlV3d d = zlModelToDisplay(zlV3d(x, y, z));
            return zlVec3d(d.x, d.y, d.z);
        };
        view()->camera.lookAt(display(30.0f, 30.0f, 200.0f), display(30.0f, 30.0f, 0.0f),
                              display(0.0f, 1.0f, 0.0f));
        view()->fitToScene();
        zlSettleInput();
    }

    zlExampleOptions options = [] {
        zlExampleOptions o;
        o.gridSize = 5;
        o.installFasteners = false;
        return o;
    }();
};

// Plates of 5 x 5 nodes 10 mm apart, empty holes 0 to 4 at x = 10 ... 50, y = 30.
TEST_F(FirstSessionRealInputGl, CalculateIsEnabledExactlyWhileNeededAndTheStatusBarTellsEachStep)
{
    const QString project = zlExampleProjectPath(options, projectDir);
    const QString computed = QStringLiteral("Computed stage \"Initial stage\" of \"example.zlt\"");
    const QString holeList = temp.path() + "/two.slv";
    zlWriteFileBytes(holeList, "0 2");
    const QString copyDir = temp.path() + "/copy";
    ASSERT_TRUE(QDir().mkpath(copyDir));

    struct Step {
        const char* name;
        std::function<void()> act;
        int fasteners;         // in the current stage afterwards
        bool calculateEnabled; // the Calculate action and its button
        QString statusLine;    // the status bar's line the step wrote, empty for none
    };
    const Step steps[] = {
        {"Ctrl+O: the open computes by itself",
         [&] {
             host->fileAnswers.enqueue(project);
             ASSERT_TRUE(zlRealKey(*window, "ctrl+o"));
             zlSettleInput();
             ASSERT_TRUE(host->fileAnswers.isEmpty()) << "the open dialog was not asked";
             ASSERT_NE(window->scene(), nullptr);
             lookOntoPlate0();
         },
         0, false, computed},
        {"Add Fastener, then a click on hole 3: placed by hand, not computed",
         [&] {
             clickOnBar(bar()->widgetForAction(bar()->actAddFastener));
             ASSERT_TRUE(bar()->actAddFastener->isChecked());
             clickInView(40.0f, 30.0f, 2.0f);
             // The tool put away again.
             clickOnBar(bar()->widgetForAction(bar()->actAddFastener));
         },
         1, true, ""},
        {"Calculate clicked", [&] { clickOnBar(bar()->calcButton()); }, 1, false, computed},
        {"Undo clicked: the fastener removed", [&] { clickOnBar(bar()->widgetForAction(bar()->actUndo)); }, 0,
         true, ""},
        {"a hole list loaded: it computes after each fastener",
         [&] {
             host->fileAnswers.enqueue(holeList);
             chooseFromMenu(bar()->actLoadFastenings);
             ASSERT_TRUE(host->fileAnswers.isEmpty()) << "the file dialog was not asked";
         },
         2, false, computed},
        {"Ctrl+S answered Yes",
         [&] {
             host->answers.enqueue(true);
             ASSERT_TRUE(zlRealKey(*window, "ctrl+s"));
             zlSettleInput();
             ASSERT_TRUE(host->answers.isEmpty()) << "the save question was not asked";
         },
         2, false, "Saved \"example.zlt\" in \"" + projectDir + "\""},
        {"Save project as... into another folder",
         [&] {
             host->fileAnswers.enqueue(copyDir + "/copy.zlt");
             chooseFromMenu(bar()->actSaveProjectAs);
             ASSERT_TRUE(host->fileAnswers.isEmpty()) << "the file dialog was not asked";
         },
         2, false, "Saved a copy as \"copy.zlt\" in \"" + copyDir + "\""},
    };
    QLabel* line = window->statusLine();
    ASSERT_NE(line, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        line->clear();
        step.act();
        ASSERT_FALSE(HasFatalFailure());
        const zlNetScene* s = window->scene();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->fixtureCount(), step.fasteners);
        EXPECT_EQ(s->calculationNeeded, step.calculateEnabled);
        EXPECT_EQ(bar()->calcAction()->isEnabled(), step.calculateEnabled);
        EXPECT_EQ(bar()->calcButton()->isEnabled(), step.calculateEnabled);
        EXPECT_EQ(line->text().toStdString(), step.statusLine.toStdString());
        EXPECT_TRUE(host->messages.isEmpty())
            << (host->messages.first().title + ": " + host->messages.first().text).toStdString();
        host->messages.clear();
    }
}

} // namespace
