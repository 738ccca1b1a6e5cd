// The axes gizmo: geometry, drawing in its corner, hover and drag.
#include "view3d/axes_gizmo.h"

#include "view3d/gl_overlays.h"
#include "view3d/gl_shapes.h"

#include <QMouseEvent>
#include <QWidget>

#include <GL/gl.h>

#include <cmath>
#include <deque>

namespace
{

// Draws a small axis cross with a ball and three arcs in the top-right corner of the 3D view and
// turns mouse events on it into camera moves. setSize builds the shapes, and draw renders them
// through a camera of their own that placeCamera aligns with the view's. handleMouse casts a ray
// with that same camera: hoverTest records the part under the cursor, a press freezes a copy of
// the view's camera, and later moves are worked out from that copy until the release. The axis
// tables share the indices 0 to 2 and must keep one order.
const QColor kAxisColours[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
const QColor kBallColour(255, 0, 255);
const QColor kHoverColour(255, 255, 0);
const char* const kLetterImages[3] = {":/let_y.png", ":/let_x.png", ":/let_z.png"};

// World directions of the axes 0, 1, 2: +x, +z, +y.
const zlV3d kAxisDirections[3] = {zlV3d(1, 0, 0), zlV3d(0, 0, 1), zlV3d(0, 1, 0)};
// The double twin of kAxisDirections: the axes are drawn along one table and dragged along the
// other, so a change to either belongs in both.
const zlVec3d kAxisWorld[3] = {zlVec3d(1, 0, 0), zlVec3d(0, 0, 1), zlVec3d(0, 1, 0)};
// Normals that order the arcs for drawing.
const zlVec3d kArcNormals[3] = {zlVec3d(0, 1, 0), zlVec3d(1, 0, 0), zlVec3d(0, 0, 1)};

zlVec3d toDouble(const zlV3d& v)
{
    return zlVec3d(v.x, v.y, v.z);
}

zlV3d toFloat(const zlVec3d& v)
{
    return zlV3d(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

} // namespace

zlAxesGizmo::zlAxesGizmo(zlAxesGizmoView* owner) : widget(owner)
{
    // No shape gets geometry here: that waits for setSize with a size other than the initial 0.
    ball = new zlGlSphere;
    ball->radius = 1.0f;
    ball->lighting = 0;
    for (int i = 0; i < 3; ++i) {
        axisLines[i] = new zlGlLine;
        axisLines[i]->lighting = 0;
        axisCones[i] = new zlGlCone;
        axisCones[i]->lighting = 0;
        arcs[i] = new zlGlPie;
        arcs[i]->lighting = 0;
        arcs[i]->cullMode = 1;
    }
    // This box only sets the depth range of the gizmo's projection; the visible extent comes from
    // the fit below.
    camera.sceneBox = zlBox3d(zlVec3d(-0.2, -0.2, -0.2), zlVec3d(0.2, 0.2, 0.2));
    camera.perspective = 1;
    const double c = 0.30000000000000004;
    // The perspective flag has to be set before this call, because fit computes the extents
    // differently for the two projections.
    camera.fit(zlVec3d(-c, -c, -c), zlVec3d(c, c, c));
    // A square viewport has aspect 1, so the larger of the two fitted extents is visible both
    // ways.
    camera.viewportWidth = camera.viewportHeight = camera.windowHeight = cornerSize;
}

zlAxesGizmo::~zlAxesGizmo()
{
    delete ball;
    for (int i = 0; i < 3; ++i) {
        delete axisLines[i];
        delete axisCones[i];
        delete arcs[i];
        delete letters[i];
    }
}

void zlAxesGizmo::setSize(float s)
{
    // At size 1 a shaft ends at 0.4 and its cone at 0.55. The same size again keeps the geometry.
    if (s != size) {
        size = s;
        const float len = 0.4f * s, head = 0.15f * s, r = 0.025f * s, rc = 0.04f * s;
        for (int i = 0; i < 3; ++i) {
            const zlV3d d = kAxisDirections[i];
            zlGlLine* line = axisLines[i];
            line->segments = 12;
            line->allocate(zlGlGeoSize(24, 24));
            line->build(zlV3d(), d * len, r, r);
            line->setVertexColor(kAxisColours[i]);
            axisCones[i]->build(d * len, d * (len + head), rc);
            axisCones[i]->setVertexColor(kAxisColours[i]);
        }
        ball->build(static_cast<float>(2.5 * static_cast<double>(r)), 16);
        ball->setVertexColor(kBallColour);
        // Each pair of points has one coordinate at zero, which lays arc 0 in the plane y = 0, arc
        // 1 in x = 0 and arc 2 in z = 0.
        const float a = 0.125f * s, b = 0.375f * s;
        const zlV3d axisA[3] = {zlV3d(a, 0, -a), zlV3d(0, -a, a), zlV3d(a, -a, 0)};
        const zlV3d axisB[3] = {zlV3d(b, 0, b), zlV3d(0, b, b), zlV3d(b, b, 0)};
        for (int j = 0; j < 3; ++j) {
            arcs[j]->build(zlV3d(), axisA[j], axisB[j]);
            // An arc takes the colour of the axis perpendicular to it, the one it turns the view
            // about: arc 0 gets colour 2, that of +y.
            arcs[j]->setVertexColor(kAxisColours[(j + 2) % 3]);
            arcs[j]->buildPickData();
        }
    }
    buildLetters();
}

void zlAxesGizmo::buildLetters()
{
    for (int k = 0; k < 3; ++k) {
        // The old quad goes first, so repeated calls do not pile up quads; on the first call the
        // pointer is null and the delete does nothing.
        delete letters[k];
        letters[k] = new zlGlQuad2d;
        letters[k]->setImage(widget ? widget->viewWidget() : nullptr, QString::fromLatin1(kLetterImages[k]));
    }
}

void zlAxesGizmo::placeCamera()
{
    if (!widget || !widget->viewWidget())
        return;
    const QWidget* w = widget->viewWidget();
    const zlCamera& view = widget->viewCamera();
    // The viewport origin counts from the bottom left, so an 800 x 600 widget puts the corner at
    // (650, 450), which is the top right.
    camera.viewportX = w->width() - cornerSize;
    camera.viewportY = w->height() - cornerSize;
    camera.windowHeight = w->height();
    // Only the direction of this offset shows: the matrices use the frame and the extents, not the
    // eye's distance, so zooming the view leaves the gizmo's size alone.
    camera.lookAt(view.eye - view.target, zlVec3d(), view.up);
}

void zlAxesGizmo::draw(bool show)
{
    if (!widget || !widget->viewWidget() || !zlHasCurrentGlContext())
        return;
    const int w = widget->viewWidget()->width();
    const int h = widget->viewWidget()->height();
    glDisable(GL_LIGHTING);
    // Without the depth test, whatever is drawn later covers what came before, so the order of the
    // calls below decides what is seen.
    glDisable(GL_DEPTH_TEST);
    glViewport(w - cornerSize, h - cornerSize, cornerSize, cornerSize);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Must come before the two matrices are read, as it brings the frame and the viewport up to
    // date with the view.
    placeCamera();
    zlMatrix4d view, projection;
    camera.viewMatrix(view);
    camera.projectionMatrix(projection);
    glLoadMatrixd(view.m);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(projection.m);
    glMatrixMode(GL_MODELVIEW);

    if (show)
        for (int i = 0; i < 3; ++i) {
            axisLines[i]->draw();
            axisCones[i]->draw();
        }
    std::deque<int> order;
    for (int j = 0; j < 3; ++j) {
        // The gizmo camera looks at the origin, so the sign tells which side of the arc's plane
        // the eye is on. Arcs seen from their normal's side are drawn first: an eye at (1, -1, 1)
        // gives the order 2, 1, 0.
        if (camera.eye.dot(kArcNormals[j]) >= 0.0)
            order.push_front(j);
        else
            order.push_back(j);
    }
    if (show) {
        for (int k = 0; k < 3; ++k)
            arcs[order[k]]->draw();
        ball->draw();
        if (hoveredArc >= 0 && hoveredArc < 3)
            arcs[hoveredArc]->drawOutline();
    }

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    // The letters are placed in window coordinates, so they are drawn only after the gizmo's
    // matrices have been popped.
    if (show)
        for (int k = 0; k < 3; ++k) {
            if (!letters[k])
                continue;
            zlV3d s, e;
            axisLines[k]->axisEndPoints(s, e);
            // Half a shaft beyond its end: at size 1 that is 0.6, just past the cone's tip at
            // 0.55.
            const zlV3d p = e + (e - s) * 0.5f;
            double x, y;
            if (!camera.projectPoint(toDouble(p), x, y))
                continue;
            letters[k]->x = static_cast<float>(x);
            letters[k]->y = static_cast<float>(y);
            glEnable(GL_BLEND);
            // The image's own colour acts as its opacity: black pixels leave the background as it
            // is, white ones replace it.
            glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
            letters[k]->draw();
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    glViewport(0, 0, w, h);
    // Depth test and lighting are switched on here whatever their state was on entry.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void zlAxesGizmo::hoverTest(const zlVec3d& origin, const zlVec3d& direction)
{
    ball->setVertexColor(kBallColour);
    for (int i = 0; i < 3; ++i) {
        axisLines[i]->setVertexColor(kAxisColours[i]);
        axisCones[i]->setVertexColor(kAxisColours[i]);
    }
    // At most one of the three ends up set: the ball is tried first, then the axes, then the arcs.
    hoveredAxis = hoveredArc = ballHovered = -1;
    const zlVec3d centre(ball->modelMatrix.m[12], ball->modelMatrix.m[13], ball->modelMatrix.m[14]);
    // Distance of the ball's centre from the ray's line: a ray from (0, 0.05, 5) along (0, 0, -2)
    // passes the origin at 0.1 / 2 = 0.05.
    const double distance = (centre - origin).cross(direction).length() / direction.length();
    if (distance <= ball->radius) {
        ball->setVertexColor(kHoverColour);
        ballHovered = 1;
    } else {
        const zlV3d o = toFloat(origin), d = toFloat(direction);
        // The loop ends at the first axis hit, so the lower index wins, not the nearer axis.
        for (int i = 0; i < 3 && hoveredAxis < 0; ++i)
            if (axisLines[i]->isNearRay(o, d)) {
                hoveredAxis = i;
                axisLines[i]->setVertexColor(kHoverColour);
                axisCones[i]->setVertexColor(kHoverColour);
            }
        for (int j = 0; j < 3 && hoveredAxis < 0 && hoveredArc < 0; ++j) {
            zlV3d hit;
            if (arcs[j]->pick(o, d, hit)) {
                hoveredArc = j;
                // Kept for a press, which takes the arc's tangent at this point. The arc itself is
                // not recoloured; draw outlines it.
                arcHit = toDouble(hit);
            }
        }
    }
    widget->repaintView();
}

void zlAxesGizmo::handleMouse(QMouseEvent* event)
{
    if (!widget || !widget->viewWidget() || !event)
        return;
    const int left = (event->buttons() & Qt::LeftButton) ? 1 : 0;
    // The first event only sets the starting state, so a button already down at that moment starts
    // no drag.
    if (previousLeft < 0)
        previousLeft = left;
    const bool changed = left != previousLeft;
    const QPointF pos = event->localPos();
    const float mouse[2] = {static_cast<float>(pos.x()), static_cast<float>(pos.y())};

    // The widget or the view may have changed since the last draw, and the pick ray depends on
    // both.
    placeCamera();
    zlVec3d origin, direction;
    camera.pickRay(pos.x(), pos.y(), origin, direction);

    zlCamera& view = widget->viewCamera();
    if (dragMode == 0) {
        hoverTest(origin, direction);
    } else if (dragMode == 1 && hoveredAxis >= 0) {
        const zlVec3d p = pressCamera.windowToTargetPlane(event->pos().x(), event->pos().y());
        // This comes to the pressed point minus the present one, so the camera moves against the
        // mouse and the scene follows it: from x = 2 to x = 5 the camera moves by -3.
        const zlVec3d v = pressOffset - (p - pressEye);
        // Each move starts again from the pressed pose and applies the whole drag, so rounding
        // errors do not add up.
        view.lookAt(pressCamera.eye, pressCamera.target, pressCamera.up);
        const zlVec3d move = kAxisWorld[hoveredAxis] * v.dot(kAxisWorld[hoveredAxis]);
        view.eye += move;
        view.target += move;
        view.matricesDirty = 1;
        widget->repaintView();
    } else if (dragMode == 2 && hoveredArc >= 0) {
        float m[2];
        pressCamera.windowToNdc(mouse, m);
        // Projects the mouse onto the arc's tangent on screen. The result is not divided by the
        // tangent's length, so a longer tangent turns the view faster.
        const double along = static_cast<double>(m[0] - arcStart[0]) * (arcEnd[0] - arcStart[0]) +
                             static_cast<double>(m[1] - arcStart[1]) * (arcEnd[1] - arcStart[1]);
        const double t = 20.0 * (arcPressParam - along);
        zlMatrix4d r;
        if (hoveredArc == 0)
            r.setRotation(-t, 0, 1, 0);
        else if (hoveredArc == 1)
            r.setRotation(-t, 1, 0, 0);
        else
            r.setRotation(t, 0, 0, 1);
        view.lookAt(pressCamera.eye, pressCamera.target, pressCamera.up);
        const zlVec3d c = (pressCamera.sceneBox.min + pressCamera.sceneBox.max) * 0.5;
        zlMatrix4d pressView;
        pressCamera.viewMatrix(pressView);
        const zlVec3d o = pressView.transformVector(c - pressCamera.target);
        // Moves the target onto the centre of the scene box, so that the turn goes about that
        // centre.
        view.pan(o);
        view.lookAt(view.target + r.transformVector(view.eye - view.target), view.target,
                    r.transformVector(view.up));
        // The same offset is taken back along the turned axes, which returns the box centre to its
        // former place on the screen.
        view.pan(-o);
        widget->repaintView();
    }

    // Runs after the drag code, so a release still applies its last position, and a press uses the
    // hover result of this very event.
    if (changed) {
        if (!left) {
            dragMode = 0;
        } else {
            pressCamera = view;
            if (ballHovered == 1) {
                widget->fitToScene();
            } else if (hoveredAxis >= 0) {
                dragMode = 1;
                pressEye = pressCamera.eye;
                pressOffset = pressCamera.windowToTargetPlane(event->pos().x(), event->pos().y()) - pressEye;
            } else if (hoveredArc >= 0) {
                dragMode = 2;
                const zlVec3d centre = toDouble(arcs[hoveredArc]->centre);
                const zlVec3d normal = toDouble(arcs[hoveredArc]->normal);
                // At right angles to the radius and in the arc's plane: the direction in which the
                // arc runs at the hit point.
                const zlVec3d tangent = (centre - arcHit).cross(normal);
                double x, y;
                if (camera.projectPoint(arcHit - tangent, x, y)) {
                    const float w[2] = {static_cast<float>(x), static_cast<float>(y)};
                    // The point was projected with the gizmo's camera but is stored in the whole
                    // view's coordinates, the same ones used for the mouse.
                    pressCamera.windowToNdc(w, arcStart);
                }
                if (camera.projectPoint(arcHit + tangent, x, y)) {
                    const float w[2] = {static_cast<float>(x), static_cast<float>(y)};
                    pressCamera.windowToNdc(w, arcEnd);
                }
                float m[2];
                pressCamera.windowToNdc(mouse, m);
                // With this start value the turn is zero at the press, so the view does not jump.
                arcPressParam = static_cast<double>(m[0] - arcStart[0]) * (arcEnd[0] - arcStart[0]) +
                                static_cast<double>(m[1] - arcStart[1]) * (arcEnd[1] - arcStart[1]);
            }
        }
    }
    previousLeft = left;
}
