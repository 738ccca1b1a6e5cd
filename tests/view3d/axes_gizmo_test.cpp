// The axes gizmo without a GL context: its geometry, its camera, hover priority and drags,
// driven by synthetic mouse events in the view's top-right corner.
#include "view3d/axes_gizmo.h"
#include "view3d/gl_shapes.h"

#include "gizmo_test_view.h"

#include <gtest/gtest.h>

#include "expect_xyz.h"

#include <QMouseEvent>

#include <cmath>

namespace
{

class Gizmo : public ::testing::Test
{
  protected:
    Gizmo() : gizmo(&view) { gizmo.setSize(0.5f); }

    // The window point of a gizmo-space point, as the corner shows it.
    QPointF windowPointOf(const zlVec3d& p)
    {
        zlCamera c = gizmo.camera;
        c.viewportX = 250;
        c.viewportY = 150;
        c.windowHeight = 300;
        c.lookAt(view.camera.eye - view.camera.target, zlVec3d(), view.camera.up);
        double x, y;
        EXPECT_TRUE(c.projectPoint(p, x, y));
        return QPointF(x, y);
    }
    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        gizmo.handleMouse(&event);
    }
    void hover(const QPointF& at) { mouse(QEvent::MouseMove, at, Qt::NoButton); }
    void press(const QPointF& at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void dragTo(const QPointF& at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(const QPointF& at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    zlTestGizmoView view;
    zlAxesGizmo gizmo;
};

} // namespace

TEST_F(Gizmo, SizesAfterSetSize)
{
    const zlV3d tips[3] = {zlV3d(0.2f, 0, 0), zlV3d(0, 0, 0.2f), zlV3d(0, 0.2f, 0)};
    for (int i = 0; i < 3; ++i) {
        zlV3d s, e;
        gizmo.axisLines[i]->axisEndPoints(s, e);
        zlExpectNearXyz(s, zlV3d());
        zlExpectNearXyz(e, tips[i]);
        EXPECT_FLOAT_EQ(gizmo.axisLines[i]->startRadius, 0.0125f);
        EXPECT_FLOAT_EQ(gizmo.axisCones[i]->radius, 0.02f);
        zlExpectNearXyz(gizmo.axisCones[i]->apex, tips[i] * 1.375f); // 0.275
    }
    EXPECT_FLOAT_EQ(gizmo.ball->radius, 0.03125f);
    zlExpectNearXyz(gizmo.arcs[0]->vertices[0], zlV3d(0.0625f, 0, 0));
    zlExpectNearXyz(gizmo.arcs[0]->vertices[6], zlV3d(0.1875f, 0, 0.1875f));
    zlExpectNearXyz(gizmo.arcs[0]->vertices[12], zlV3d(0, 0, 0.0625f));
    EXPECT_EQ(gizmo.arcs[1]->colors[0], zlV3d(1, 0, 0)); // arc 1 turns about x
    // The gizmo camera shows about 0.7512 units in its 150-pixel square.
    EXPECT_NEAR(gizmo.camera.visibleWidth(), 0.7512, 1e-4);
    EXPECT_NEAR(gizmo.camera.visibleHeight(), 0.7512, 1e-4);

    // A new size rebuilds the geometry in place.
    gizmo.setSize(1.0f);
    zlExpectNearXyz(gizmo.axisCones[0]->apex, zlV3d(0.55f, 0, 0));
    EXPECT_FLOAT_EQ(gizmo.ball->radius, 0.0625f);
}

TEST_F(Gizmo, HoverPriorityBallAxisArc)
{
    struct Case {
        const char* name;
        zlVec3d point; // seen along -z, as the view looks
        int ball, axis, arc;
    };
    const Case cases[] = {
        {"ball over axis 0", zlVec3d(0.02, 0, 0), 1, -1, -1},
        {"axis 0 over arc 2", zlVec3d(0.1, 0.005, 0), -1, 0, -1},
        {"arc 2 alone", zlVec3d(0.1, 0.1, 0), -1, -1, 2},
        {"outside", zlVec3d(-0.15, -0.15, 0), -1, -1, -1},
    };
    for (const Case& c : cases) {
        const int before = view.repaints;
        hover(windowPointOf(c.point));
        EXPECT_EQ(gizmo.ballHovered, c.ball) << c.name;
        EXPECT_EQ(gizmo.hoveredAxis, c.axis) << c.name;
        EXPECT_EQ(gizmo.hoveredArc, c.arc) << c.name;
        EXPECT_EQ(gizmo.dragMode, 0) << c.name;
        EXPECT_EQ(view.repaints, before + 1) << c.name;
    }
    EXPECT_EQ(gizmo.ball->colors[0], zlV3d(1, 0, 1)); // back to magenta after the ball was left
}

TEST_F(Gizmo, PressOnBallFitsAndPressOutsideDoesNothing)
{
    const QPointF ball = windowPointOf(zlVec3d(0, 0, 0));
    hover(ball);
    press(ball);
    EXPECT_EQ(view.fits, 1);
    EXPECT_EQ(gizmo.dragMode, 0);
    release(ball);

    const QPointF outside = windowPointOf(zlVec3d(-0.15, -0.15, 0));
    hover(outside);
    press(outside);
    EXPECT_EQ(gizmo.dragMode, 0);
    EXPECT_EQ(view.fits, 1);
}

TEST_F(Gizmo, AxisDragSlidesTheViewAlongTheAxis)
{
    const QPoint at = windowPointOf(zlVec3d(0.1, 0.005, 0)).toPoint();
    hover(at);
    press(at);
    ASSERT_EQ(gizmo.dragMode, 1);
    // 50 pixels right and 20 down at 0.01 units per pixel: the grabbed point follows along x
    // only, so the camera moves by -0.5 in x.
    dragTo(at + QPoint(50, 20));
    EXPECT_NEAR(view.camera.target.x, -0.5, 1e-9);
    EXPECT_NEAR(view.camera.target.y, 0.0, 1e-12);
    EXPECT_NEAR(view.camera.eye.x, -0.5, 1e-9);
    EXPECT_NEAR(view.camera.eye.z, 5.0, 1e-12);
    release(at + QPoint(50, 20));
    EXPECT_EQ(gizmo.dragMode, 0);
}

TEST_F(Gizmo, ArcDragTurnsByTwentyTimesTheSquaredTangent)
{
    const QPointF at = windowPointOf(zlVec3d(0.1, 0.1, 0));
    hover(at);
    press(at);
    ASSERT_EQ(gizmo.dragMode, 2);
    // Move by the whole tangent in device coordinates: t = -20 |end - start|^2, and arc 2 turns
    // by +t about z. The eye on the z axis stays; up turns.
    const float dx = gizmo.arcEnd[0] - gizmo.arcStart[0];
    const float dy = gizmo.arcEnd[1] - gizmo.arcStart[1];
    const double t = -20.0 * (static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    ASSERT_GT(std::fabs(t), 0.1);
    float pressNdc[2], targetWindow[2];
    const float pressWindow[2] = {static_cast<float>(at.x()), static_cast<float>(at.y())};
    view.camera.windowToNdc(pressWindow, pressNdc);
    const float moved[2] = {pressNdc[0] + dx, pressNdc[1] + dy};
    view.camera.ndcToWindow(moved, targetWindow);
    dragTo(QPointF(targetWindow[0], targetWindow[1]));
    EXPECT_NEAR(view.camera.up.x, -std::sin(t), 1e-5);
    EXPECT_NEAR(view.camera.up.y, std::cos(t), 1e-5);
    EXPECT_NEAR((view.camera.eye - zlVec3d(0, 0, 5)).length(), 0.0, 1e-9);
}
