// The small 3D drawables built in code: cones, tubes, wire boxes, pie sectors and spheres,
// each built in a local frame and placed by its model matrix.
#pragma once

#include "view3d/gl_geo.h"

// Placement matrix that maps the local origin to point and the local -z axis onto direction;
// false for a zero direction.
bool zlFrameAlongDirection(const zlV3d& point, const zlV3d& direction, zlMatrix4f& out);

class zlGlCone : public zlGlGeoM
{
    Q_OBJECT
  public:
    zlGlCone();
    // 16 mantle segments and a closed base disc; base at the local origin, apex along -z.
    bool build(const zlV3d& base, const zlV3d& apex, float radius);

    zlV3d base;
    zlV3d apex;
    int32_t segments = 12;
    float radius = 1.0f;
};

// A tube without caps from start to end; the caller sets segments and allocates 2 x segments
// vertices and triangles before build.
class zlGlLine : public zlGlGeoM
{
    Q_OBJECT
  public:
    zlGlLine();
    bool build(const zlV3d& start, const zlV3d& end, float startRadius, float endRadius);
    // World positions of the axis ends.
    void axisEndPoints(zlV3d& start, zlV3d& end) const;
    // Whether the ray (unit direction) passes within startRadius of the axis segment.
    bool isNearRay(const zlV3d& origin, const zlV3d& direction) const;

    float length = 0.0f;
    int32_t segments = 0;
    float startRadius = 1.0f;
    float endRadius = 0.0f;
};

// A wire box around the segment from start to end, drawn with wide lines; not pickable.
class zlGlLineBox : public zlGlGeoM
{
    Q_OBJECT
  public:
    zlGlLineBox();
    bool build(const zlV3d& start, const zlV3d& end, float halfWidth);
    int32_t draw() override;

    zlV3d centre;
};

// A flat fan of 12 segments between two axes; coordinates below 0 are clamped to 0.
class zlGlPie : public zlGlGeoM
{
    Q_OBJECT
  public:
    zlGlPie();
    bool build(const zlV3d& centre, const zlV3d& axisA, const zlV3d& axisB);
    // The edges in yellow, moved a hundredth of a unit towards the viewer.
    void drawOutline();

    zlV3d centre;
    zlV3d axisA;
    zlV3d axisB;
    zlV3d normal;
    int32_t segments = 0;
    QColor colorA;
    QColor colorB;
};

class zlGlSphere : public zlGlGeoM
{
    Q_OBJECT
  public:
    zlGlSphere();
    // slices around y and slices / 2 stacks (at least 4 and 2).
    bool build(float radius, int32_t slices);
    // New positions with the same angles; normals, triangles and pick records stay.
    bool setRadius(float radius);

    float radius = 1.0f;
    int32_t slices = 0;
    int32_t stacks = 0;

  private:
    void fillPositions();
};

// A coloured tube between two points, held as an owned line.
class zlGlGeoLine : public zlGlGeo
{
    Q_OBJECT
  public:
    zlGlGeoLine();
    // Without a colour: red, or blue when the blue flag is set.
    void setLineColor(const QColor& c = QColor());
    int32_t draw() override;

    zlGlLine line;
    zlV3d start;
    zlV3d end;
    QColor lineColor;
    int32_t blue = 0;
};
