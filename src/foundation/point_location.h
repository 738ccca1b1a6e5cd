// Where a point lies: distance from a line, foot on a plane, inside a triangle or a quadrangle
// (in space, in the plane and in the quadrangle's own plane), and the segment and ray hit tests.
// A quadrangle is given by its corners Q0..Q3 in order around its boundary.
#pragma once

#include "foundation/v3d.h"

// Distance of p from the line through a and b in the x-y plane (z ignored); the x-y distance
// from a when a and b coincide in x-y.
float zlDistancePointLine2D(const zlV3d& p, const zlV3d& a, const zlV3d& b);

// Foot of p on the plane through a, b, c and its signed distance (positive on the side into
// which (b - a) x (c - a) points); true when the distance is above 0.
bool zlProjectPointOnPlane(const zlV3d& p, const zlV3d& a, const zlV3d& b, const zlV3d& c, zlV3d& foot,
                           float& distance);

// Inside test on the edge values of the quadrangle's plane, lenient by one unit of the edge
// value; both corner orders are accepted.
bool zlPointInsideQuad(const zlV3d& p, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3);

// True when the foot of p lies in the triangle; the tolerance acts on products of areas.
bool zlPointInTriangle3D(const zlV3d& p, const zlV3d& a, const zlV3d& b, const zlV3d& c, double tolerance);

// True when p lies within the tolerance of an edge (sum of distances to its ends minus its
// length), else zlPointInsideQuad.
bool zlPointInQuad(const zlV3d& p, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3,
                   float tolerance);

// Inside test in the plane; a tolerance of 0 or less is replaced by one relative to the size
// and the position of the quadrangle.
bool zlPointInQuad2D(const zlV2f& p, const zlV2f& q0, const zlV2f& q1, const zlV2f& q2, const zlV2f& q3,
                     float tolerance);

// Inside test with the point and the quadrangle seen in the plane of q0, q1, q2; false when
// those three corners are collinear.
bool zlPointInQuadProjected(const zlV3d& x, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2,
                            const zlV3d& q3);

// Whether the segment from a to b meets the axis-parallel rectangle [rectMin, rectMax].
bool zlSegmentHitsRect(const zlV2f& a, const zlV2f& b, const zlV2f& rectMin, const zlV2f& rectMax);

// The ray from origin along direction and the triangle a, b, c: hit point and ray parameter
// (> 0) when it meets the triangle's inside; with cullBack a triangle facing away is missed.
bool zlRayHitsTriangle(const zlV3d& origin, const zlV3d& direction, const zlV3d& a, const zlV3d& b,
                       const zlV3d& c, zlV3d& hit, float& parameter, bool cullBack);
