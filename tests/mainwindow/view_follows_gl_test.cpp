// The shown view follows changes of stages and fixtures at once: each road that changes them is
// followed by a paint of the 3D view, without waiting for the next Calculate, and leaves the
// results marked as needing a calculation.
#include "examples/example_project.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "scripted_host.h"
#include "view3d/gl_widget.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QUndoStack>

#include <functional>

namespace
{

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
  public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class ViewFollowsGl : public zlWindowTest
{
};

TEST_F(ViewFollowsGl, StageAndFixtureChangesRepaintTheViewAndAskForACalculation)
{
    ASSERT_TRUE(loadExampleWindow(zlExampleOptions()));
    host->passOn = true;
    window->show();
    window->resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    zlNetScene* s = window->scene();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(window->onActionCalculate());
    QCoreApplication::processEvents();
    ASSERT_FALSE(s->calculationNeeded);
    const int fastened = s->fixtureCount();
    ASSERT_GT(fastened, 2);

    PaintCounter counter;
    window->view()->installEventFilter(&counter);
    const struct {
        const char* road;
        std::function<void()> run;
        int fixtures; // in the current stage afterwards
    } roads[] = {
        {"Create empty stage", [&] { window->getHorToolBar()->actCreateNewStage->trigger(); }, 0},
        {"fasteners into two holes",
         [&] {
             window->undoStack()->push(new zlCommandAddFFEToSet({0, 1}));
         },
         2},
        {"undo", [&] { window->undoStack()->undo(); }, 0},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        s->setCalculationNeeded(false);
        QCoreApplication::processEvents();
        counter.paints = 0;
        r.run();
        QCoreApplication::processEvents();
        EXPECT_EQ(s->fixtureCount(), r.fixtures);
        EXPECT_GT(counter.paints, 0);
        EXPECT_TRUE(s->calculationNeeded);
    }
    window->view()->removeEventFilter(&counter);
}

} // namespace
