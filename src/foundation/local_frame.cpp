// Frames from three points.
#include "foundation/local_frame.h"

#include <cmath>

// Builds axes from three points by cross products; points on one line leave the normal without a
// direction. With o at the origin, a on +x and c on +y, the normal here is -z, while
// zlFrameFromPoints gives +z.
void zlLocalFrame3f::fromPoints(const zlV3d& o, const zlV3d& a, const zlV3d& c)
{
    origin = o;
    axis1 = (a - o).unit();
    normal = (c - o).cross(axis1).unit();
    axis2 = axis1.cross(normal);
}

zlPointFrame zlFrameFromPoints(const zlV3d& o, const zlV3d& a, const zlV3d& c)
{
    const zlV3d d = (a - o).unit();
    const zlV3d n = d.cross(c - o).unit();
    const zlV3d t = n.cross(d);
    zlPointFrame frame;
    const zlV3d columns[3] = {t, n, d};
    for (int k = 0; k < 3; ++k) {
        frame.m[k] = columns[k].x;
        frame.m[3 + k] = columns[k].y;
        frame.m[6 + k] = columns[k].z;
    }
    return frame;
}

zlV3d zlPointFromAngles(const zlV3d& o, const zlV3d& a, const zlV3d& c, float rho, float theta, float phi)
{
    const float pi = 3.1415927f;
    const float th = theta * pi / 180.0f;
    const float ph = phi * pi / 180.0f;
    const zlPointFrame frame = zlFrameFromPoints(o, a, c);
    const float st = std::sin(th);
    // Theta 90 with phi 0 gives a point about rho along t, on c's side of the main axis.
    return o + frame.column(0) * (rho * st * std::cos(ph)) + frame.column(1) * (rho * st * std::sin(ph)) +
           frame.column(2) * (rho * std::cos(th));
}
