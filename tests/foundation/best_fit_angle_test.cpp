// The best-fit angle search: the bracket and the bisection to the zero.
#include "foundation/best_fit_angle.h"

#include <gtest/gtest.h>

#include <cmath>

// The point (1, 0, 0) turns about z through the origin; the plane is y = sin(target * alpha)
// with normal (0, -1, 0), so the residual of a factor f is sin(target * alpha) - sin(f * alpha),
// zero at f = target, and the sign changes there while f * alpha stays below pi / 2.
namespace
{

struct RotationCase {
    zlV3d axis = zlV3d(0, 0, 1);
    zlV3d pivot = zlV3d(0, 0, 0);
    zlV3d normal = zlV3d(0, -1, 0);
    zlV3d point = zlV3d(1, 0, 0);
    zlV3d target;
    float alpha;
    float r0;

    RotationCase(float targetFactor, float a) : alpha(a)
    {
        target = zlV3d(0, std::sin(targetFactor * a), 0);
        r0 = target.y - std::sin(a);
    }
};

} // namespace

TEST(BestFitAngle, Bracket)
{
    struct Case {
        float targetFactor;
        bool upward;
        bool found;
        float low, high;
    };
    const Case cases[] = {
        {1.35f, true, true, 1.3f, 1.4f},
        {0.55f, true, false, 1.0f, 1.0f}, // moves away at the first step upward ...
        {0.55f, false, true, 0.6f, 0.5f}, // ... and is bracketed downward
        {3.5f, true, false, 2.9f, 2.9f},  // approaches but never crosses within 19 steps
        {-1.5f, false, false, -0.9f, -0.9f},
    };
    for (const Case& c : cases) {
        const RotationCase s(c.targetFactor, 0.3f);
        float low = -7, high = -7;
        EXPECT_EQ(zlBestFitBracket(s.axis, s.pivot, s.normal, s.point, s.target, low, high, s.alpha, s.r0,
                                   c.upward),
                  c.found)
            << c.targetFactor;
        EXPECT_FLOAT_EQ(low, c.low) << c.targetFactor;
        EXPECT_FLOAT_EQ(high, c.high) << c.targetFactor;
    }
}

TEST(BestFitAngle, BisectionReachesTheZero)
{
    for (float alpha : {0.3f, -0.5f, 0.05f}) {
        const RotationCase s(1.35f, alpha);
        float low = 1.3f, high = 1.4f;
        const float angle =
            zlBestFitBisect(s.axis, s.pivot, s.normal, s.point, s.target, low, high, s.alpha, s.r0);
        // The exact zero of the residual for the target value actually used.
        const double exact = std::asin(static_cast<double>(s.target.y));
        EXPECT_NEAR(angle, exact, 1e-6 * std::fabs(alpha)) << alpha;
        EXPECT_LT(std::fabs(high - low), 1e-6f);
    }
}
