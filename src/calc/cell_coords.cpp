// Cell parameters by distances to the edge lines, all in float.
#include "calc/cell_coords.h"

#include "foundation/local_frame.h"

#include <cmath>

namespace
{

struct PlanePoint {
    float x;
    float y;
};

PlanePoint inPlane(const zlLocalFrame3f& frame, const zlV3d& x)
{
    const zlV3d d = x - frame.origin;
    const zlV3d projected = d - frame.normal * frame.normal.dot(d);
    return {frame.axis1.dot(projected), frame.axis2.dot(projected)};
}

// Distance of p from the line through a and b; the magnitude of the cross term when a and b
// coincide.
float lineDistance(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float area = (p.x - a.x) * (a.y - b.y) + (p.y - a.y) * (b.x - a.x);
    return length > 0.0f ? std::fabs(area) / length : std::fabs(area);
}

} // namespace

void zlCellCoordsByDistances(const zlV3d corners[4], const zlV3d& point, float& s, float& t)
{
    zlLocalFrame3f frame;
    frame.fromPoints(corners[0], corners[1], corners[2]);
    PlanePoint c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = inPlane(frame, corners[k]);
    const PlanePoint p = inPlane(frame, point);
    const float d03 = lineDistance(p, c[0], c[3]);
    const float d12 = lineDistance(p, c[1], c[2]);
    const float d01 = lineDistance(p, c[0], c[1]);
    const float d32 = lineDistance(p, c[3], c[2]);
    s = d03 / (d12 + d03);
    t = d01 / (d32 + d01);
}
