// A stand-in for the 3D view that owns an axes gizmo: a 400 x 300 widget (never shown) and a
// camera looking down -z at the origin, 0.01 units per pixel.
#pragma once

#include "view3d/axes_gizmo.h"

#include <QWidget>

class zlTestGizmoView : public zlAxesGizmoView
{
  public:
    zlTestGizmoView()
    {
        widget.resize(400, 300);
        camera.lookAt(zlVec3d(0, 0, 5), zlVec3d(0, 0, 0), zlVec3d(0, 1, 0));
        camera.viewportWidth = 400;
        camera.viewportHeight = camera.windowHeight = 300;
        camera.extentX = 4.0;
        camera.extentY = 3.0;
        camera.sceneBox = zlBox3d(zlVec3d(-1, -1, -1), zlVec3d(1, 1, 1));
    }
    zlCamera& viewCamera() override { return camera; }
    QWidget* viewWidget() override { return &widget; }
    void repaintView() override { ++repaints; }
    void fitToScene() override { ++fits; }

    QWidget widget;
    zlCamera camera;
    int repaints = 0;
    int fits = 0;
};
