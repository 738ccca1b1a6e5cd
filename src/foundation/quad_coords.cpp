// Quadrangle parameters of a point: corner and edge snapping, then a bisection search in the
// quadrangle's plane; bilinear interpolation by Cramer's rule.
#include "foundation/quad_coords.h"

#include "foundation/point_location.h"

#include <cmath>

static const float cornerU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
static const float cornerV[4] = {0.0f, 0.0f, 1.0f, 1.0f};

bool zlQuadCornerCoords(const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3, const zlV3d& p,
                        float& u, float& v)
{
    const zlV3d q[4] = {q0, q1, q2, q3};
    int best = 0;
    float bestDistance = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float dx = p.x - q[k].x;
        const float dy = p.y - q[k].y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (k == 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    if (!(bestDistance <= 0.01f))
        return false;
    u = cornerU[best];
    v = cornerV[best];
    return true;
}

static float clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

bool zlQuadEdgeCoords(const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3, const zlV3d& p,
                      float& u, float& v)
{
    const zlV3d q[5] = {q0, q1, q2, q3, q0};
    int best = -1;
    float bestDistance = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const float ex = q[k + 1].x - q[k].x;
        const float ey = q[k + 1].y - q[k].y;
        const float len2 = ex * ex + ey * ey;
        if (len2 == 0.0f)
            return false;
        // Distance from the edge itself: a point on the line of an edge but beyond its ends
        // belongs to no position of that edge (a neighbouring quadrangle of the same row holds it).
        const float t = ((p.x - q[k].x) * ex + (p.y - q[k].y) * ey) / len2;
        float d = 0.0f;
        if (t < 0.0f || t > 1.0f) {
            const zlV3d& end = t < 0.0f ? q[k] : q[k + 1];
            d = std::sqrt((p.x - end.x) * (p.x - end.x) + (p.y - end.y) * (p.y - end.y));
        } else {
            d = zlDistancePointLine2D(p, q[k], q[k + 1]);
        }
        if (best < 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    if (!(bestDistance <= 0.002f))
        return false;
    auto along = [&](const zlV3d& from, const zlV3d& to) {
        const float ex = to.x - from.x;
        const float ey = to.y - from.y;
        if (std::fabs(ex) > std::fabs(ey))
            return clamp01((p.x - from.x) / ex);
        return clamp01((p.y - from.y) / ey);
    };
    switch (best) {
    case 0:
        u = along(q0, q1);
        v = 0.0f;
        break;
    case 1:
        u = 1.0f;
        v = along(q1, q2);
        break;
    case 2:
        u = along(q3, q2);
        v = 1.0f;
        break;
    default:
        u = 0.0f;
        v = along(q0, q3);
        break;
    }
    return true;
}

namespace
{

struct FramePoint {
    float x, y, n;
};

// Bisection over one parameter s of the quadrangle: A(s) and B(s) run along two opposite edges,
// and the cross parameter w places p on the segment A(s)B(s).
struct QuadSearch {
    FramePoint p;
    FramePoint a0, a1; // A(s) = a0 + s (a1 - a0)
    FramePoint b0, b1; // B(s) = b0 + s (b1 - b0)
    float lastS = 0.0f;
    float lastW = 0.0f;
    bool ran = false;

    void ends(float s, float& ax, float& ay, float& bx, float& by) const
    {
        ax = a0.x + s * (a1.x - a0.x);
        ay = a0.y + s * (a1.y - a0.y);
        bx = b0.x + s * (b1.x - b0.x);
        by = b0.y + s * (b1.y - b0.y);
    }
    float side(float s) const
    {
        float ax, ay, bx, by;
        ends(s, ax, ay, bx, by);
        return (bx - ax) * (p.y - ay) - (p.x - ax) * (by - ay);
    }
    // True on convergence; lastS and lastW hold the values of the last halving.
    bool run(float low, float high)
    {
        const float sideHigh = side(high);
        if (!(side(low) * sideHigh < 0.0f))
            return false;
        ran = true;
        for (int i = 0; i < 32; ++i) {
            const float mid = (low + high) * 0.5f;
            if (side(mid) * sideHigh < 0.0f)
                low = mid;
            else
                high = mid;
            float ax, ay, bx, by;
            ends(mid, ax, ay, bx, by);
            float w = 0.0f;
            float residual = 0.0f;
            if (std::fabs(bx - ax) <= std::fabs(by - ay)) {
                w = (p.y - ay) / (by - ay);
                residual = (p.x - ax) - (bx - ax) * w;
            } else {
                w = (p.x - ax) / (bx - ax);
                residual = (p.y - ay) - (by - ay) * w;
            }
            lastS = mid;
            lastW = w;
            if (std::fabs(residual) < 1e-5f)
                return true;
        }
        return false;
    }
};

void bracket(float r, float& low, float& high)
{
    low = r < 0.0f ? r * 1.5f : 0.0f;
    high = r > 1.0f ? r * 1.5f : 1.0f;
}

} // namespace

bool zlQuadLocalCoords(const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3, const zlV3d& p,
                       float& u, float& v)
{
    if (zlQuadCornerCoords(q0, q1, q2, q3, p, u, v))
        return true;
    if (zlQuadEdgeCoords(q0, q1, q2, q3, p, u, v))
        return true;

    const zlV3d a1 = (q3 - q0).unit();
    const zlV3d n = a1.cross(q1 - q0).unit();
    const zlV3d a2 = a1.cross(n).unit();
    auto frame = [&](const zlV3d& x) { return FramePoint{x.dot(a2), x.dot(a1), x.dot(n)}; };
    const FramePoint fp = frame(p);
    const FramePoint f0 = frame(q0);

    // First estimates of the parameters, used only to widen the search brackets.
    auto estimate = [&](const zlV3d& edge, bool reversed) {
        const FramePoint g = frame(edge);
        zlV3d m(g.y * n.z - g.n * n.y, g.n * n.x - g.x * n.z, g.x * n.y - g.y * n.x);
        m.normalize();
        const float glen = std::sqrt(g.x * g.x + g.y * g.y + g.n * g.n);
        const float sign = reversed ? -1.0f : 1.0f;
        return (sign * (fp.x - f0.x) * m.x + sign * (fp.y - f0.y) * m.y + sign * (fp.n - f0.n) * m.z) / glen;
    };
    const float r1 = estimate(q1 - q0, false);
    const float r2 = estimate(q3 - q0, true);
    u = r2;
    v = r1;

    const FramePoint f1 = frame(q1);
    const FramePoint f2 = frame(q2);
    const FramePoint f3 = frame(q3);
    float low = 0.0f;
    float high = 0.0f;

    QuadSearch overU{fp, f0, f1, f3, f2};
    bracket(r2, low, high);
    bool converged = overU.run(low, high);
    QuadSearch overV{fp, f0, f3, f1, f2};
    if (converged) {
        u = overU.lastS;
        v = overU.lastW;
    } else {
        bracket(r1, low, high);
        converged = overV.run(low, high);
        if (overV.ran) {
            u = overV.lastW;
            v = overV.lastS;
        } else if (overU.ran) {
            u = overU.lastS;
            v = overU.lastW;
        }
    }
    // Both brackets hold [0, 1]: when neither search finds a sign change, the point lies outside.
    // The estimates, which mix frame and global components and can even have the wrong sign,
    // then never count as a position inside. Far from the origin the residual may stay above
    // 1e-5 in single precision; the last values of a bracketed search are then as good as any.
    const bool bracketed = converged || overU.ran || overV.ran;
    return bracketed && u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
}

bool zlBilinearInterpolate(const zlV3d& p, const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3,
                           float f0, float f1, float f2, float f3, float& value)
{
    // Rows (dx, dy, dx dy) of the corners q1, q2, q3 relative to q0; right side f - f0.
    const zlV3d q[3] = {q1, q2, q3};
    const float f[3] = {f1, f2, f3};
    float a[3][3];
    float rhs[3];
    for (int i = 0; i < 3; ++i) {
        const float dx = q[i].x - q0.x;
        const float dy = q[i].y - q0.y;
        a[i][0] = dx;
        a[i][1] = dy;
        a[i][2] = dx * dy;
        rhs[i] = f[i] - f0;
    }
    auto det3 = [](const float m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const float det = det3(a);
    if (std::fabs(det) < 1e-5f)
        return false;
    float c[3];
    for (int k = 0; k < 3; ++k) {
        float ak[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                ak[i][j] = (j == k) ? rhs[i] : a[i][j];
        }
        c[k] = det3(ak) / det;
    }
    const float dx = p.x - q0.x;
    const float dy = p.y - q0.y;
    value = f0 + c[0] * dx + c[1] * dy + c[2] * dx * dy;
    return true;
}
