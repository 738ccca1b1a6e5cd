// Bracketing and bisection of the best-fit rotation angle.
#include "foundation/best_fit_angle.h"

#include "foundation/matrix4f.h"

#include <cmath>

// Finds the factor of alpha at which a turned point meets a plane. The bracket search walks away
// from 1 in tenths until the residual changes sign, and the bisection then halves that interval.
// Both compare signs with r0, which keeps low on the side of r0.
static float residual(const zlV3d& axis, const zlV3d& p, const zlV3d& nrm, const zlV3d& q, const zlV3d& w,
                      float angle)
{
    zlMatrix4f r;
    r.setRotation(angle, axis.x, axis.y, axis.z);
    const zlV3d turned = r.mapVector(q) - (r.mapVector(p) - p);
    return nrm.dot(turned - w);
}

bool zlBestFitBracket(const zlV3d& axis, const zlV3d& p, const zlV3d& nrm, const zlV3d& q, const zlV3d& w,
                      float& low, float& high, float alpha, float r0, bool upward)
{
    const float step = upward ? 0.1f : -0.1f;
    float last = 1.0f;
    float f = 1.0f;
    for (int i = 1; i <= 19; ++i) {
        f = 1.0f + static_cast<float>(i) * step;
        const float r = residual(axis, p, nrm, q, w, f * alpha);
        // With r0 = 0 the product is never positive, so the first step already ends the search
        // with low = 1.
        if (r * r0 > 0.0f) {
            if (std::fabs(r) > std::fabs(r0)) {
                low = high = 1.0f;
                return false;
            }
            last = f;
            continue;
        }
        low = last;
        high = f;
        return true;
    }
    // Downward, step 19 reaches f = 1 - 1.9 = -0.9, a turn the other way.
    low = high = f;
    return false;
}

float zlBestFitBisect(const zlV3d& axis, const zlV3d& p, const zlV3d& nrm, const zlV3d& q, const zlV3d& w,
                      float& low, float& high, float alpha, float r0)
{
    float mid = (low + high) * 0.5f;
    for (int i = 0; i < 24; ++i) {
        mid = (low + high) * 0.5f;
        if (residual(axis, p, nrm, q, w, mid * alpha) * r0 > 0.0f)
            low = mid;
        else
            high = mid;
    }
    return mid * alpha;
}
