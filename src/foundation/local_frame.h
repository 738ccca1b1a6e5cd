// Frames built from three points: the local frame of a plane and the point frame of the
// bulk-data coordinate systems, with the spherical-angle point construction.
#pragma once

#include "foundation/v3d.h"

struct zlLocalFrame3f {
    zlV3d origin;
    zlV3d normal;
    zlV3d axis1;
    zlV3d axis2;

    // Origin o, first axis towards a, normal = unit((c - o) x axis1), second axis = axis1 x normal.
    void fromPoints(const zlV3d& o, const zlV3d& a, const zlV3d& c);
};

// 3x3 matrix stored row by row whose columns are the side axis t, the normal n and the main axis d.
struct zlPointFrame {
    float m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    zlV3d column(int c) const { return zlV3d(m[c], m[3 + c], m[6 + c]); }
};

// d = unit(a - o), n = unit(d x (c - o)), t = n x d.
zlPointFrame zlFrameFromPoints(const zlV3d& o, const zlV3d& a, const zlV3d& c);

// o + rho (sin(theta) cos(phi) t + sin(theta) sin(phi) n + cos(theta) d) in the frame of
// zlFrameFromPoints(o, a, c); the angles are in degrees.
zlV3d zlPointFromAngles(const zlV3d& o, const zlV3d& a, const zlV3d& c, float rho, float theta, float phi);
