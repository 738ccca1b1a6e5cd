// Spline interpolation along the two sides of a sub-area: each side sampled densely from a cubic
// spline over chord length, the gap then read along the nearest rung between the two sides.
#pragma once

#include "foundation/v3d.h"

#include <memory>
#include <vector>

struct zlStgInterpolationSettings;

// Segment i starts at knot i: a + b s + c s^2 + d s^3 in the chord distance s from it.
struct zlSplineCoefficients {
    std::vector<float> a, b, c, d;
};

// Natural cubic spline (zero curvature at both ends); false with fewer than 3 knots or two
// consecutive knots closer than 1e-5, with the log lines of either.
bool solveNaturalCubicSpline(const std::vector<zlV3d>& knots, const std::vector<float>& values,
                             zlSplineCoefficients& out);
// Clamped cubic spline with zero end slopes; fails as the natural one.
bool solveCubicSpline(const std::vector<zlV3d>& knots, const std::vector<float>& values,
                      zlSplineCoefficients& out);

// The sampled side: positions and gaps; empty when the side could not be built.
class zlStgSpline
{
  public:
    zlStgSpline(std::vector<zlV3d> positions, std::vector<float> values, int gridFactor,
                const zlStgInterpolationSettings& settings);

    bool isEmpty() const { return points.empty() || values.empty(); }

    std::vector<zlV3d> points;
    std::vector<float> values;
};

// The two sampled sides (A/C first, B/D second); both present or none.
class zlStgSplinePair
{
  public:
    zlStgSplinePair(const std::vector<zlV3d>& firstPositions, const std::vector<float>& firstValues,
                    const std::vector<zlV3d>& secondPositions, const std::vector<float>& secondValues,
                    const zlStgInterpolationSettings& settings);

    bool isBuilt() const { return first && second; }
    // Gap at p along the nearest rung (lowest index on ties), extrapolated beyond the sides;
    // 0 without samples.
    float valueAt(const zlV3d& p) const;

    std::unique_ptr<zlStgSpline> first;
    std::unique_ptr<zlStgSpline> second;
};
