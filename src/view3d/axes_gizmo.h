// The orientation gizmo in the top-right 150 x 150 pixel corner of the 3D view: world axes
// with cone heads, a ball that fits the view, and three arcs that orbit it. It also answers the
// mouse: hover highlights, an axis drag slides the view, an arc drag turns it.
#pragma once

#include "view3d/camera.h"

#include <cstdint>

class QMouseEvent;
class QWidget;
class zlGlCone;
class zlGlLine;
class zlGlPie;
class zlGlQuad2d;
class zlGlSphere;

// What the gizmo needs of the view that owns it.
class zlAxesGizmoView
{
  public:
    virtual ~zlAxesGizmoView() = default;
    virtual zlCamera& viewCamera() = 0;
    // The view's widget: its size, and the height the letter quads count window y from.
    virtual QWidget* viewWidget() = 0;
    virtual void repaintView() = 0;
    virtual void fitToScene() = 0;
};

class zlAxesGizmo
{
  public:
    static constexpr int cornerSize = 150;

    explicit zlAxesGizmo(zlAxesGizmoView* widget);
    ~zlAxesGizmo();
    zlAxesGizmo(const zlAxesGizmo&) = delete;
    zlAxesGizmo& operator=(const zlAxesGizmo&) = delete;

    // Rebuilds the geometry for a new size (axis length 0.4 s); always renews the letters.
    void setSize(float s);
    void buildLetters();
    // Draws into the corner with the GL context current; show false only updates the camera.
    void draw(bool show);
    // Press, move and release of the view; while dragMode is not 0 the view ignores the event.
    void handleMouse(QMouseEvent* event);

    zlAxesGizmoView* widget = nullptr;
    zlGlLine* axisLines[3] = {};
    zlGlCone* axisCones[3] = {};
    zlGlSphere* ball = nullptr;
    zlGlPie* arcs[3] = {};
    int32_t dragMode = 0;
    int32_t hoveredAxis = -1;
    int32_t hoveredArc = -1;
    int32_t ballHovered = -1;
    zlCamera pressCamera;
    double arcPressParam = 0.0;
    float arcStart[2] = {0.0f, 0.0f};
    float arcEnd[2] = {0.0f, 0.0f};
    zlGlQuad2d* letters[3] = {};
    float size = 0.0f;
    zlCamera camera;
    zlVec3d pressEye;
    zlVec3d pressOffset;

  private:
    // Points the gizmo camera like the view and puts its viewport in the view's corner.
    void placeCamera();
    void hoverTest(const zlVec3d& origin, const zlVec3d& direction);

    zlVec3d arcHit;
    int previousLeft = -1; // -1 until the first event
};
