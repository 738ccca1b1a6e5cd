// Screen-space drawables in window pixels: a textured quad (axis letters), a straight line and
// an arrow.
#pragma once

#include "view3d/gl_geo.h"

class QWidget;

// These overlays keep the base's meta-object on purpose: they report the class name "zlGlGeo".

// A 10 x 10 pixel textured quad whose vertex 0 sits at window point (x, y).
class zlGlQuad2d : public zlGlGeo
{
  public:
    zlGlQuad2d();
    // Loads the picture (opaque black becomes transparent) and builds the quad; a picture that
    // cannot be loaded leaves the texture empty and still builds it.
    bool setImage(QWidget* viewWidget, const QString& imageName);
    // Reads the GL viewport; draws nothing while it has no size or there is no widget.
    int32_t draw() override;

    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    QWidget* widget = nullptr;
};

// The caller allocates at least 2 vertices and 1 edge.
class zlGlLine2d : public zlGlGeo
{
  public:
    zlGlLine2d();
    bool build();

    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    QColor lineColor;
};

// A line with a 30-degree head 0.1 x width of its length long; the caller allocates 4 vertices
// and 3 edges.
class zlGlArrow : public zlGlLine2d
{
  public:
    zlGlArrow();
    bool build();
    int32_t draw() override;

    float start[2] = {0.0f, 0.0f};
    float end[2] = {0.0f, 0.0f};
    QColor arrowColor;
    float width = 0.0f;
};
