// Parameters (u, v) of a point in a quadrangle Q0..Q3 (Q0 at (0, 0), Q1 at (1, 0), Q2 at (1, 1),
// Q3 at (0, 1)) and bilinear interpolation of four corner values.
#pragma once

#include "foundation/v3d.h"

// The parameters of p: a corner within 0.01 or an edge within 0.002 (both in x-y) gives them
// directly, else they are searched in the quadrangle's plane. u and v are always written; true
// when both lie in [0, 1].
bool zlQuadLocalCoords(const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3, const zlV3d& p,
                       float& u, float& v);
// Corner case: the x-y nearest corner when it is within 0.01 of p.
bool zlQuadCornerCoords(const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3, const zlV3d& p,
                        float& u, float& v);
// Edge case: the x-y nearest edge when p is within 0.002 of it; the position along the edge is
// clamped to [0, 1]. Does not apply when an edge has zero x-y length.
bool zlQuadEdgeCoords(const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3, const zlV3d& p,
                      float& u, float& v);

// f(x, y) = f0 + c1 dx + c2 dy + c3 dx dy through the four corners (x-y, relative to q0), at p;
// false when the corners are degenerate.
bool zlBilinearInterpolate(const zlV3d& p, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3,
                           float f0, float f1, float f2, float f3, float& value);
