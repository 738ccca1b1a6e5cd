// The shown view follows changes of stages and fixtures at once: each road that changes them is
// followed by a paint of the 3D view, without waiting for the next Calculate, and leaves the
// results marked as needing a calculation. The labels over the view follow its camera: placed
// after each paint (never moved inside one, which leaves their old pictures behind), one per
// fixture, gone when switched off, and the point read-out stays on its point when the view is
// resized.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "scripted_host.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "tool_choice.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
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

// Counts the moves, shows and hides of the labels it watches, and those among them that came
// while the view was painting.
class LabelEvents : public QObject
{
  public:
    bool painting = false;
    int changes = 0;
    int changesInPaint = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::Move || t == QEvent::Show || t == QEvent::Hide) {
            ++changes;
            if (painting)
                ++changesInPaint;
        }
        return QObject::eventFilter(watched, event);
    }
};

class ViewFollowsGl : public zlWindowTest
{
  protected:
    void openShown()
    {
        ASSERT_TRUE(loadExampleWindow(zlExampleOptions()));
        host->passOn = true;
        window->show();
        window->resize(1000, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }

    // The window pixel where the camera projects a model point.
    QPoint pixelOf(const zlV3d& model) const
    {
        const zlV3d d = zlModelToDisplay(model);
        double x = -1.0;
        double y = -1.0;
        window->view()->camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y);
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }
};

TEST_F(ViewFollowsGl, StageAndFixtureChangesRepaintTheViewAndAskForACalculation)
{
    openShown();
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
        // Results current for the state the road starts from, and for it alone.
        s->setCalculationNeeded(true);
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

TEST_F(ViewFollowsGl, LabelsArePlacedAfterEachPaintOnePerFixture)
{
    openShown();
    zlNetScene* s = window->scene();
    ASSERT_NE(s, nullptr);
    const int count = s->fixtureCount();
    ASSERT_GT(count, 2);
    for (int i = 0; i < count; ++i)
        s->fixture(i)->fieldMask = 0x40; // the name
    window->getVertToolBar()->actFasteningInfo->trigger();
    ASSERT_TRUE(s->showFixtureLabels);
    window->view()->grabImage();
    QCoreApplication::processEvents();
    ASSERT_EQ(s->fixtureLabels.size(), count);

    LabelEvents events;
    for (QLabel* label : s->fixtureLabels)
        label->installEventFilter(&events);
    for (int preset : {1, 5, 0, 3}) {
        SCOPED_TRACE(preset);
        window->view()->setCameraOrientation(preset);
        events.painting = true;
        window->view()->grabImage(); // a paint for the new camera
        events.painting = false;
        QCoreApplication::processEvents();
        EXPECT_EQ(events.changesInPaint, 0);
        // One label per fixture, each at the projection of its hole.
        ASSERT_EQ(s->fixtureLabels.size(), count);
        int shown = 0;
        for (int i = 0; i < count; ++i) {
            QString text;
            zlV3d anchor;
            ASSERT_TRUE(s->fixtureLabelText(i, text, anchor));
            const QLabel* label = s->fixtureLabels.at(i);
            if (!label->isVisible())
                continue;
            ++shown;
            EXPECT_EQ(label->text(), text);
            EXPECT_EQ(label->geometry().topLeft(), pixelOf(anchor)) << i;
        }
        EXPECT_GT(shown, 0);
    }
    EXPECT_GT(events.changes, 0);
    for (QLabel* label : s->fixtureLabels)
        label->removeEventFilter(&events);

    // Switched off, no label is left over the view.
    window->getVertToolBar()->actFasteningInfo->trigger();
    window->view()->grabImage();
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->showFixtureLabels);
    EXPECT_TRUE(s->fixtureLabels.isEmpty());
    int visible = 0;
    for (const QLabel* label : window->view()->findChildren<QLabel*>())
        if (label->isVisible() && label != s->legendLabel && label != s->legendLabel2)
            ++visible;
    EXPECT_EQ(visible, 0);
}

TEST_F(ViewFollowsGl, PointReadOutFollowsItsPointWhenTheViewIsResized)
{
    openShown();
    zlNetScene* s = window->scene();
    ASSERT_NE(s, nullptr);
    zlUseTool(*window, zlSELECTION_SINGLE, zlTOOL_POINT_EXPLORE);
    // A click from above onto the upper plate, between two nodes.
    const zlV3d point(25.0f, 35.0f, 2.0f);
    zlV3d origin = zlModelToDisplay(zlV3d(point.x, point.y, 100.0f));
    zlV3d direction = zlModelToDisplay(zlV3d(0.0f, 0.0f, -1.0f));
    window->onClickGeo(origin, direction);
    ASSERT_FALSE(s->pickInfoText.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_TRUE(s->infoLabel->isVisible());
    const QPoint before = s->infoLabel->geometry().topLeft();
    EXPECT_LE((before - pixelOf(point)).manhattanLength(), 2);

    // The view grows as a narrower dock would leave it; the read-out moves with its point.
    window->resize(1400, 900);
    QCoreApplication::processEvents();
    window->view()->grabImage();
    QCoreApplication::processEvents();
    const QPoint after = pixelOf(point);
    ASSERT_GT((after - before).manhattanLength(), 20);
    EXPECT_LE((s->infoLabel->geometry().topLeft() - after).manhattanLength(), 2);
}

} // namespace
