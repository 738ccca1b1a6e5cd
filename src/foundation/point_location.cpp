// Point-on-line, point-in-triangle and point-in-quadrangle tests, segment and ray hits.
#include "foundation/point_location.h"

#include "foundation/local_frame.h"

#include <algorithm>
#include <cmath>

float zlDistancePointLine2D(const zlV3d& p, const zlV3d& a, const zlV3d& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float px = p.x - a.x;
    const float py = p.y - a.y;
    if (len == 0.0f)
        return std::sqrt(px * px + py * py);
    return std::fabs(dx * py - dy * px) / len;
}

bool zlProjectPointOnPlane(const zlV3d& p, const zlV3d& a, const zlV3d& b, const zlV3d& c, zlV3d& foot,
                           float& distance)
{
    const zlV3d n = (b - a).cross(c - a).unit();
    distance = n.dot(p) - n.dot(a);
    foot = p - n * distance;
    return distance > 0.0f;
}

bool zlPointInsideQuad(const zlV3d& p, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3)
{
    const zlV3d e = q1 - q0;
    if (std::fabs(e.lengthSquared()) < 1e-5f)
        return false;
    zlV3d n = e.unit().cross(q2 - q1).unit();
    // First three corners on one line (a triangle with a corner given twice): the normal comes
    // from the fourth corner. Without any normal every edge value would be zero and every point
    // inside, so four corners on one line hold no point.
    if (n.lengthSquared() == 0.0f)
        n = e.unit().cross(q3 - q1).unit();
    if (n.lengthSquared() == 0.0f)
        return false;
    const zlV3d q[5] = {q0, q1, q2, q3, q0};
    // Edge values are negative inside, in both corner orders. Each is taken truncated toward
    // zero, so that a point up to one unit outside an edge still counts, and a point inside
    // but within one unit of an edge (truncated to 0) is not lost. The truncated value is >= 0
    // exactly when the value is above -1 and <= 0 when it is below 1; comparing the floats
    // also keeps values beyond the 32-bit range out of an undefined conversion.
    bool allNonNegative = true;
    bool allNonPositive = true;
    for (int k = 0; k < 4; ++k) {
        const float s = (p - q[k]).dot((q[k + 1] - q[k]).cross(n));
        if (!(s > -1.0f))
            allNonNegative = false;
        if (!(s < 1.0f))
            allNonPositive = false;
    }
    return allNonNegative || allNonPositive;
}

bool zlPointInTriangle3D(const zlV3d& p, const zlV3d& a, const zlV3d& b, const zlV3d& c, double tolerance)
{
    zlV3d foot;
    float distance = 0.0f;
    zlProjectPointOnPlane(p, a, b, c, foot, distance);
    const zlV3d va = a - foot;
    const zlV3d vb = b - foot;
    const zlV3d vc = c - foot;
    const zlV3d ab = va.cross(vb);
    const zlV3d bc = vb.cross(vc);
    const zlV3d ca = vc.cross(va);
    const double s1 = bc.dot(ab);
    const double s2 = ca.dot(bc);
    const double s3 = ca.dot(ab);
    return !(-tolerance > s1 || -tolerance > s2 || -tolerance > s3);
}

bool zlPointInQuad(const zlV3d& p, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3,
                   float tolerance)
{
    const zlV3d q[5] = {q0, q1, q2, q3, q0};
    for (int k = 0; k < 4; ++k) {
        if (tolerance > (p - q[k]).length() + (p - q[k + 1]).length() - (q[k + 1] - q[k]).length())
            return true;
    }
    return zlPointInsideQuad(p, q0, q1, q2, q3);
}

bool zlPointInQuad2D(const zlV2f& p, const zlV2f& q0, const zlV2f& q1, const zlV2f& q2, const zlV2f& q3,
                     float tolerance)
{
    if (tolerance <= 0.0f) {
        const float mean = ((q0 + q1 + q2 + q3) * 0.25f).length();
        // A quadrangle centred on the origin would get an infinite tolerance and take in every
        // point; it is tested without tolerance instead.
        tolerance = mean > 0.0f ? std::min((q0 - q2).length(), (q1 - q3).length()) / mean * 1e-5f : 0.0f;
    }
    const zlV2f q[5] = {q0, q1, q2, q3, q0};
    bool allAbove = true;
    bool allBelow = true;
    for (int k = 0; k < 4; ++k) {
        const float e = (p.y - q[k].y) * (q[k + 1].x - q[k].x) + (p.x - q[k].x) * (q[k].y - q[k + 1].y);
        if (!(e >= -tolerance))
            allAbove = false;
        if (!(e <= tolerance))
            allBelow = false;
    }
    return allAbove || allBelow;
}

bool zlPointInQuadProjected(const zlV3d& x, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2,
                            const zlV3d& q3)
{
    zlLocalFrame3f frame;
    frame.fromPoints(q0, q1, q2);
    if (frame.normal.lengthSquared() == 0.0f)
        return false;
    const zlV3d& n = frame.normal;
    auto planar = [&](const zlV3d& y) {
        const zlV3d onPlane = y + n * n.dot(q0 - y);
        const zlV3d d = onPlane - q0;
        return zlV2f(frame.axis1.dot(d), frame.axis2.dot(d));
    };
    return zlPointInQuad2D(planar(x), planar(q0), planar(q1), planar(q2), planar(q3), 0.0f);
}

static int outcode(const zlV2f& p, const zlV2f& lo, const zlV2f& hi)
{
    int code = 0;
    if (p.x < lo.x)
        code |= 1;
    if (p.x > hi.x)
        code |= 2;
    if (p.y < lo.y)
        code |= 4;
    if (p.y > hi.y)
        code |= 8;
    return code;
}

bool zlSegmentHitsRect(const zlV2f& a, const zlV2f& b, const zlV2f& rectMin, const zlV2f& rectMax)
{
    const int ca = outcode(a, rectMin, rectMax);
    const int cb = outcode(b, rectMin, rectMax);
    if (ca == 0 || cb == 0)
        return true;
    if (ca & cb)
        return false;
    const float dy = b.y - a.y;
    const float dx = b.x - a.x;
    if (std::fabs(dy) > 1e-7f) {
        for (float y : {rectMax.y, rectMin.y}) {
            const float x = a.x + (y - a.y) * dx / dy;
            if (x >= rectMin.x && x <= rectMax.x)
                return true;
        }
    }
    if (std::fabs(dx) > 1e-7f) {
        for (float x : {rectMax.x, rectMin.x}) {
            const float y = a.y + (x - a.x) * dy / dx;
            if (y >= rectMin.y && y <= rectMax.y)
                return true;
        }
    }
    return false;
}

bool zlRayHitsTriangle(const zlV3d& origin, const zlV3d& direction, const zlV3d& a, const zlV3d& b,
                       const zlV3d& c, zlV3d& hit, float& parameter, bool cullBack)
{
    const zlV3d n = (b - a).cross(c - b).unit();
    const float nd = n.dot(direction);
    if (cullBack && nd > 0.0f)
        return false;
    if (std::fabs(nd) < 1e-6f)
        return false;
    const float lambda = (a - origin).dot(n) / nd;
    if (lambda <= 0.0f)
        return false;
    const zlV3d h = origin + direction * lambda;
    if ((h - a).dot((b - a).cross(n)) > 0.0f || (h - b).dot((c - b).cross(n)) > 0.0f ||
        (h - c).dot((a - c).cross(n)) > 0.0f)
        return false;
    hit = h;
    parameter = lambda;
    return true;
}
