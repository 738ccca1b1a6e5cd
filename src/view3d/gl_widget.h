// The OpenGL 3D view: holds the scene of the open project, the camera and the axes gizmo,
// paints them with fixed-function OpenGL and turns mouse input into camera motion and picks.
#pragma once

#include "foundation/log.h"
#include "foundation/v3d.h"
#include "view3d/axes_gizmo.h"
#include "view3d/camera.h"

#include <QColor>
#include <QOpenGLWidget>
#include <QVector>

#include <cstdint>

class zlGlGeo;
class zlGlLine2d;
class zlViewScene;

// What a left click in the view does.
enum zlGlMouseClickMode : int32_t {
    zlMOUSE_RECT_SELECT = 1,     // drag a selection rectangle
    zlMOUSE_NO_ACTION = 5,       // nothing
    zlMOUSE_SELECT_FIXTURE = 12, // select the hovered fixture or hole
    zlMOUSE_CLICK_GEO = 13,      // click on the geometry
};

class zlGlWidget : public QOpenGLWidget, public zlAxesGizmoView
{
    Q_OBJECT
  public:
    explicit zlGlWidget(QWidget* parent = nullptr);
    ~zlGlWidget() override;
    zlGlWidget(const zlGlWidget&) = delete;
    zlGlWidget& operator=(const zlGlWidget&) = delete;

    QSize sizeHint() const override { return QSize(400, 400); }
    QSize minimumSizeHint() const override { return QSize(50, 50); }

    // Pixel projection for drawing in widget pixels (y from the top), without depth test or
    // lighting; needs the view's context current and is closed by endOverlay2D.
    void beginOverlay2D();
    void endOverlay2D();
    // Zoom factor of one wheel step from the settings value 3..100 (others count as 12).
    void setWheelZoom(int s);
    // Diffuse intensity of the light, clamped to 0..1.
    void setLightIntensity(float intensity);
    void setBackgroundColor(const QColor& c);
    // 0 isometric, 1 front, 2 back, 3 left, 4 right, 5 top, 6 bottom; every value then fits.
    void setCameraOrientation(int preset);
    // Fits the camera to the visible box grown by this factor about its centre, so that the model
    // keeps a margin inside the view and no corner lies on its edge.
    static constexpr double fitMargin = 1.1;
    void fitToScene() override;
    // Writes "shot.png" into the current folder; false without a picture or when it cannot be
    // written.
    bool saveShot();
    // The frame buffer without alpha; a null image without a GL context.
    QImage grabImage();
    // After a child widget (a label over the view) moved, was hidden or deleted: the view's area
    // is drawn again under it, so that no picture of it stays at its old place.
    void clearChildTrails();
    // Moves eye and target so that the view slides by the given widget pixels.
    void panByPixels(int dx, int dy);
    // Ray under a widget point: origin on the near plane, unit direction; returns the ray's
    // length before normalising.
    float scenePickRay(float x, float y, zlV3d& origin, zlV3d& direction) const;

    zlCamera& viewCamera() override { return camera; }
    QWidget* viewWidget() override { return this; }
    void repaintView() override;

    zlGlGeo* scene = nullptr;
    zlCamera camera;
    zlAxesGizmo* axesGizmo = nullptr;
    uint8_t showAxesGizmo = 0;
    uint8_t axesGizmoActive = 0;
    int32_t cameraDragMode = 0; // right-button drag: 0 orbit, 1 pan
    float orbitCentre[3] = {0.0f, 0.0f, 0.0f};
    float orbitRadius = 1.0f;
    float orbitTheta = 1.5707964f;
    float orbitPhi = 0.0f;
    uint8_t reverseWheel = 0;
    double wheelZoom = 0.9;
    float lightIntensity = 1.0f;
    // Direction of light 0 in eye space (w 0: directional), applied at every paint.
    float lightPosition[4] = {0.5f, 5.0f, 7.0f, 0.0f};
    QColor backgroundColor = QColor(0, 0, 255);
    uint8_t solid = 1;
    uint8_t lighting = 1;
    int32_t mousePos[2] = {0, 0};
    int32_t mouseClickMode = zlMOUSE_NO_ACTION;
    uint8_t rectActive = 0;
    uint8_t showVectors = 0;
    // The scene shows its result balls ("Rainbow balls").
    uint8_t rainbowBalls = 0;
    float rectStart[2] = {0.0f, 0.0f};
    float rectEnd[2] = {0.0f, 0.0f};
    zlVec3d panEye;
    zlVec3d dragPoint;
    int32_t hoveredIndex = -1;
    zlGlLine2d* lineOverlay = nullptr;
    uint8_t solidWireActionState = 1;
    uint8_t lightingActionState = 1;
    uint8_t separateJunction = 0;
    // The two mouse-interaction flags: the press and release handlers act only while
    // mouseClicksActive is set, the move and wheel handlers only while mouseMovesActive is set.
    // The window sets both when a project opens and clears both when it closes.
    uint8_t mouseClicksActive = 0;
    uint8_t mouseMovesActive = 0;

  signals:
    void clickGeo(zlV3d& origin, zlV3d& direction);
    void selectNode(int index);
    void selectFast(int index);
    void selectCalcNetNode(int net, int node);
    void selectNodes(QVector<int> nodes);
    void highlightNode(int index);
    void highlightNetNode(int net, int node);
    void selectElement(int index);
    void selectGroup(int index);
    void selectPart(int index);
    void selectRect(float x1, float y1, float x2, float y2);
    void sigLoadingStart();
    void sigLoadingStop();
    void sigLoadingSet(int percent);
    void sigAddLogString(QString text, zlLogType kind);
    void mouseClickModeChanged(zlGlMouseClickMode mode);
    void lookAtModelNode(int index);
    void lookAtNetNode(int net, int node);

  public slots:
    // Toggles faces; with edges, edges are shown exactly when faces are not.
    void onActionSolidWire(bool withEdges);
    void onActionSolidWire();
    void onActionVectorVis();
    void onActionLighting();
    // Takes the visible parts' box into the camera without fitting.
    void onPartVisibilityChanged();

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // The scene's pick and click hooks; null without a scene or when it offers none.
    zlViewScene* sceneHooks() const;
    // The camera's viewport follows the widget size.
    void setViewportSize(int w, int h);
    // The scene's visible box into the camera's sceneBox; false when nothing is visible.
    bool takeSceneBox();
    // The camera fitted to the scene box with the margin.
    void fitCameraToSceneBox();
    // Zooms out and moves the camera so that the box lies right of a band of pixels at the left.
    void keepRightOfBand(const zlVec3d& min, const zlVec3d& max, int band);
    // Light colours and clear colour as the setters left them; needs the context current.
    void applyGlState();
    void orbitStep(int x, int y);
    void panStep(int x, int y);

    float m_lightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_lightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
