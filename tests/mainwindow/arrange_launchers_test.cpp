// The window's arrangement launchers on the tiny example: with every hole's default fastener in
// the library the dialog is built on the open scene; a hole without one offers the
// default-fastener dialog (the probability launcher the window's own) and then shows the "Error"
// box and builds no dialog; no dialog is run modally without a user. Without a project the
// probability launcher does nothing.
#include "arrange/arrange_progress.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "modal_count.h"
#include "scripted_host.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QChildEvent>
#include <QDialog>

namespace
{

class ArrangeLaunchers : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildProjectWindow();
        ASSERT_TRUE(openTinyExample());
    }
};

TEST_F(ArrangeLaunchers, DefaultFastenerCheckBeforeTheDialog)
{
    zlToolBar* tb = window->getHorToolBar();
    struct Case {
        const char* name;
        QAction* action;
        bool libraryHasFastener;
    };
    const Case cases[] = {{"by number", tb->actArrangeByNumber, true},
                          {"by gap", tb->actArrangeByGap, true},
                          {"by number, fastener missing", tb->actArrangeByNumber, false},
                          {"by gap, fastener missing", tb->actArrangeByGap, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlNetScene* scene = window->scene();
        for (zlFastenerHoleLink& entry : scene->defaultFasteners)
            entry.fastenerName = c.libraryHasFastener ? "ExampleFastener" : "Missing";
        host->messages.clear();
        host->assignDialogCalls = 0;
        arrangeStopRequested = true; // a dialog built on a project clears it
        c.action->trigger();
        EXPECT_EQ(host->assignDialogCalls, c.libraryHasFastener ? 0 : 1);
        EXPECT_EQ(arrangeStopRequested, !c.libraryHasFastener);
        ASSERT_EQ(host->messages.size(), c.libraryHasFastener ? 0 : 1);
        if (!c.libraryHasFastener) {
            EXPECT_EQ(host->messages.first().title, "Error");
            EXPECT_EQ(host->messages.first().text, "Not all holes have default fasteners.");
        }
        EXPECT_EQ(currentArrangeNumberDialog, nullptr);
        EXPECT_EQ(currentArrangeGapDialog, nullptr);
    }
    arrangeStopRequested = false;
}

// Counts the window's children of an object name that go away (a dialog built on the window
// and destroyed when its launcher returns).
struct ChildCounter : QObject {
    explicit ChildCounter(QString objectName) : name(std::move(objectName)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildRemoved &&
            static_cast<QChildEvent*>(event)->child()->objectName() == name)
            ++removed;
        return false;
    }
    QString name;
    int removed = 0;
};

TEST_F(ArrangeLaunchers, ProbabilityDialogAfterTheDefaultFastenerCheck)
{
    QAction* action = window->getHorToolBar()->actArrangeByProbability;
    for (bool libraryHasFastener : {true, false}) {
        SCOPED_TRACE(libraryHasFastener);
        for (zlFastenerHoleLink& entry : window->scene()->defaultFasteners)
            entry.fastenerName = libraryHasFastener ? "ExampleFastener" : "Missing";
        host->messages.clear();
        host->assignDialogCalls = 0;
        ChildCounter arrangeDialogs("Dialog_Arrange_Prob");
        ChildCounter tableDialogs("Dialog_Default_Fasteners");
        window->installEventFilter(&arrangeDialogs);
        window->installEventFilter(&tableDialogs);
        if (libraryHasFastener) {
            // Without a user the dialog is built and destroyed; nothing waits (run modally with
            // a user: the window's GL tests).
            EXPECT_EQ(zlModalsDuring([action] { action->trigger(); }), 0);
        } else {
            // The window's own default-fastener dialog, closed with a hole still uncovered; a
            // stray arrangement dialog would be a second one.
            EXPECT_EQ(zlModalsDuring([action] { action->trigger(); }), 1);
        }
        window->removeEventFilter(&arrangeDialogs);
        window->removeEventFilter(&tableDialogs);
        EXPECT_EQ(arrangeDialogs.removed, libraryHasFastener ? 1 : 0);
        EXPECT_EQ(tableDialogs.removed, libraryHasFastener ? 0 : 1);
        EXPECT_EQ(host->assignDialogCalls, 0);
        ASSERT_EQ(host->messages.size(), libraryHasFastener ? 0 : 1);
        if (!libraryHasFastener) {
            EXPECT_EQ(host->messages.first().title, "Error");
            EXPECT_EQ(host->messages.first().text, "Not all holes have default fasteners.");
        }
    }
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
    window->onActionCloseProject();
    ASSERT_EQ(window->scene(), nullptr);
    host->messages.clear();
    ChildCounter dialogs("Dialog_Arrange_Prob");
    window->installEventFilter(&dialogs);
    window->onActionArrangeByProbability();
    window->removeEventFilter(&dialogs);
    EXPECT_EQ(dialogs.removed, 0);
    EXPECT_TRUE(host->messages.isEmpty());
}

} // namespace
