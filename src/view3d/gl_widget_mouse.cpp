// Mouse handling of the 3D view: picks and clicks with the left button, orbit and pan with the
// right one, hover picking without a button, zoom about the cursor with the wheel.
#include "view3d/gl_widget.h"

#include "view3d/gl_geo.h"
#include "view3d/view_scene.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace
{

const double kPi = 3.14159265358979323846;

// Nearest integer with halves rounded up.
int roundHalfUp(double v)
{
    // Flooring first sends halves upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
    const double f = std::floor(v);
    return static_cast<int>(f) + ((v - f >= 0.5) ? 1 : 0);
}

} // namespace

// Unprojects the point twice, at depth -1 for the near plane and 1 for the far plane, through the
// inverse of projection times view; the ray runs from the first result to the second.
float zlGlWidget::scenePickRay(float x, float y, zlV3d& origin, zlV3d& direction) const
{
    // Window y counts from the top of the widget as it is now.
    zlCamera probe = camera;
    probe.windowHeight = height();
    zlMatrix4d projection, view, m, inverse;
    probe.projectionMatrix(projection);
    probe.viewMatrix(view);
    zlMatrix4d::multiply(m, projection, view);
    zlMatrix4d::inverse(inverse, m);
    const zlViewportRect v = probe.viewport();
    // Pixels become coordinates from -1 to 1. In a 400 by 400 viewport at 0, 0 with a window
    // height of 400, the point 100, 100 gives nx -0.5 and ny 0.5: y changes sign because it grows
    // upwards here.
    const double nx = 2.0 * (x - v.x) / v.width - 1.0;
    const double ny = -2.0 * (v.y + y - probe.windowHeight) / v.height - 1.0;
    zlVec3d nearPoint(nx, ny, -1.0);
    zlVec3d farPoint(nx, ny, 1.0);
    inverse.transformPoint(nearPoint);
    inverse.transformPoint(farPoint);
    origin = zlV3d(static_cast<float>(nearPoint.x), static_cast<float>(nearPoint.y),
                   static_cast<float>(nearPoint.z));
    const zlVec3d d = farPoint - nearPoint;
    direction = zlV3d(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
    return direction.normalize();
}

void zlGlWidget::panByPixels(int dx, int dy)
{
    zlMatrix4d projection, n, inverse;
    camera.projectionMatrix(projection);
    // Maps eye space to window pixels. The inverse turns a pixel offset into the eye-space offset
    // that camera.pan takes; without an inverse the camera stays put.
    zlMatrix4d::multiply(n, zlNdcToWindowMatrix(camera.viewport(), camera.windowHeight), projection);
    if (!zlMatrix4d::inverse(inverse, n))
        return;
    camera.pan(inverse.transformVector(zlVec3d(dx, dy, 0.0)));
}

void zlGlWidget::mousePressEvent(QMouseEvent* event)
{
    if (!mouseClicksActive)
        return;
    const int x = event->pos().x();
    const int y = event->pos().y();
    mousePos[0] = x;
    mousePos[1] = y;
    // The gizmo sees the event first; while it is being dragged the view does nothing more with
    // the event, so one motion does not drive both.
    if (axesGizmo && axesGizmoActive) {
        axesGizmo->handleMouse(event);
        if (axesGizmo->dragMode != 0)
            return;
    }
    // These are the buttons held now, not just the one pressed, so with both held the left branch
    // below wins.
    const Qt::MouseButtons buttons = event->buttons();
    if ((buttons & Qt::RightButton) && mouseClickMode == zlMOUSE_SELECT_FIXTURE && hoveredIndex != -1)
        emit selectFast(hoveredIndex);

    if (buttons & Qt::LeftButton) {
        if (!scene)
            return;
        zlViewScene* hooks = sceneHooks();
        if (hooks && hooks->pickMode() == zlViewScene::clickGeoPickMode) {
            zlV3d origin, direction;
            scenePickRay(x, y, origin, direction);
            emit clickGeo(origin, direction);
            // A slot may have closed the project.
            hooks = sceneHooks();
            if (hooks)
                hooks->setClickPosition(x, y);
        }
        if (!scene)
            return;
        switch (mouseClickMode) {
        case zlMOUSE_SELECT_FIXTURE:
            if (hoveredIndex != -1)
                emit selectNode(hoveredIndex);
            break;
        case zlMOUSE_RECT_SELECT:
            rectEnd[0] = static_cast<float>(x);
            rectEnd[1] = static_cast<float>(y);
            // Another button pressed during the drag comes here too, as the left one is still
            // held; the start corner must then stay.
            if (!rectActive) {
                rectActive = 1;
                rectStart[0] = rectEnd[0];
                rectStart[1] = rectEnd[1];
            }
            break;
        case zlMOUSE_CLICK_GEO: {
            zlV3d origin, direction;
            scenePickRay(x, y, origin, direction);
            emit clickGeo(origin, direction);
            break;
        }
        default:
            break;
        }
    } else if (buttons & Qt::RightButton) {
        const zlVec3d p = camera.windowToTargetPlane(x, y);
        // dragPoint has a different meaning in each drag mode: for orbit it is the grabbed point
        // in eye space, for pan its offset from the eye. orbitStep and panStep rely on the form
        // stored here.
        if (cameraDragMode == 0) {
            zlMatrix4d view;
            camera.viewMatrix(view);
            dragPoint = p;
            view.transformPoint(dragPoint);
        } else if (cameraDragMode == 1) {
            panEye = camera.eye;
            dragPoint = p - panEye;
        }
    }
    repaintView();
}

void zlGlWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mouseClicksActive)
        return;
    if (axesGizmo && axesGizmoActive) {
        axesGizmo->handleMouse(event);
        if (axesGizmo->dragMode != 0)
            return;
    }
    if (mouseClickMode == zlMOUSE_RECT_SELECT && rectActive) {
        rectActive = 0;
        emit selectRect(rectStart[0], rectStart[1], rectEnd[0], rectEnd[1]);
    }
    mousePos[0] = event->pos().x();
    mousePos[1] = event->pos().y();
}

void zlGlWidget::orbitStep(int x, int y)
{
    zlMatrix4d view;
    camera.viewMatrix(view);
    // A drag across the shorter visible side makes half a turn; a quarter of that side gives pi /
    // 4, or 45 degrees.
    const double m = std::fmin(camera.visibleWidth(), camera.visibleHeight());
    const zlBox3d& box = camera.sceneBox;
    const zlVec3d centre = box.min + (box.max - box.min) * 0.5;
    zlVec3d q = camera.windowToTargetPlane(x, y);
    view.transformPoint(q);
    // Eye-space offset from the target to the centre of the scene box. Panning by it before the
    // rotation and back afterwards puts the turn about the box's centre.
    const zlVec3d o = view.transformVector(centre - camera.target);
    const double pitch = (q.y - dragPoint.y) * kPi / m;
    const double yaw = -(q.x - dragPoint.x) * kPi / m;
    camera.pan(o);
    camera.rotate(pitch, yaw);
    camera.pan(-o);
    dragPoint = q;
}

void zlGlWidget::panStep(int x, int y)
{
    const zlVec3d p = camera.windowToTargetPlane(x, y);
    // Old offset minus new one: going from 1, 0, 0 to 3, 0, 0 gives -2, 0, 0 in scene axes. The
    // view matrix then turns it into the eye axes that pan works in.
    const zlVec3d d = dragPoint - (p - panEye);
    zlMatrix4d view;
    camera.viewMatrix(view);
    camera.pan(view.transformVector(d));
    // Needs the eye from before the pan, so it must come before panEye is renewed.
    dragPoint = p - panEye;
    panEye = camera.eye;
}

void zlGlWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!mouseMovesActive)
        return;
    if (axesGizmo && axesGizmoActive) {
        axesGizmo->handleMouse(event);
        if (axesGizmo->dragMode != 0)
            return;
    }
    const int x = event->pos().x();
    const int y = event->pos().y();
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton) {
        if (mouseClickMode == zlMOUSE_RECT_SELECT) {
            rectEnd[0] = static_cast<float>(x);
            rectEnd[1] = static_cast<float>(y);
        }
    } else if (buttons & Qt::RightButton) {
        if (cameraDragMode == 0)
            orbitStep(x, y);
        else if (cameraDragMode == 1)
            panStep(x, y);
        repaintView();
    } else {
        if (!scene)
            return;
        const int32_t previous = hoveredIndex;
        // Forgotten before each pick, so that a miss or a mode without hover picking leaves -1,
        // which a later click takes as nothing hovered.
        hoveredIndex = -1;
        zlV3d origin, direction;
        scenePickRay(x, y, origin, direction);
        zlViewScene* hooks = sceneHooks();
        if (mouseClickMode == zlMOUSE_SELECT_FIXTURE) {
            if (hooks && hooks->hoverPicking()) {
                int32_t index = -1;
                // A repaint is due when a highlight was there before or is there now; moves over
                // empty space cost none.
                bool due = previous != -1;
                if (hooks->pickFixture(origin, direction, index)) {
                    hoveredIndex = index;
                    due = true;
                }
                emit highlightNode(hoveredIndex);
                if (due)
                    repaintView();
            }
        } else if (mouseClickMode == zlMOUSE_CLICK_GEO) {
            int32_t index = -1;
            if (hooks && hooks->pickFixture(origin, direction, index))
                hoveredIndex = index;
            emit highlightNode(hoveredIndex);
        }
    }
    mousePos[0] = x;
    mousePos[1] = y;
}

void zlGlWidget::wheelEvent(QWheelEvent* event)
{
    // With wheelZoom 0.9 and reverseWheel off, s is about 1.11 for a positive delta and 0.9 for a
    // negative one. Only the sign of the delta counts, not its size.
    double s = reverseWheel ? wheelZoom : 1.0 / wheelZoom;
    const QPoint delta = event->angleDelta();
    if (!mouseMovesActive || !scene || delta.y() == 0 || std::abs(delta.x()) > std::abs(delta.y())) {
        event->ignore();
        return;
    }
    const QPoint cursor = mapFromGlobal(event->globalPosition().toPoint());
    // The eye lies on the view axis, so it projects onto the centre unless the perspective
    // projection cannot take it (eye at the projection's own eye distance).
    double ex = camera.viewportX + camera.viewportWidth / 2.0;
    double ey = camera.windowHeight - camera.viewportY - camera.viewportHeight / 2.0;
    camera.projectPoint(camera.eye, ex, ey);
    const int dx = cursor.x() - roundHalfUp(ex);
    const int dy = cursor.y() - roundHalfUp(ey);
    if (delta.y() < 0)
        s = 1.0 / s;
    // The two pans would cancel out but for the zoom between them: the same pixels then cover
    // another distance in the scene, and that difference makes the zoom centre on the cursor.
    // panByPixels reads the camera's projection at each call, so the order matters.
    panByPixels(dx, dy);
    camera.zoom(s);
    panByPixels(-dx, -dy);
    repaintView();
    event->accept();
}
