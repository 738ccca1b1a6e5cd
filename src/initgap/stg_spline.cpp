// Side splines: the natural and the clamped cubic spline over chord length, the dense sampling
// of a side and the look-up along the nearest rung between the two sides.
#include "initgap/stg_spline.h"

#include "foundation/log.h"
#include "initgap/stg_point_set.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace
{

void logLine(const char* text)
{
    zlProgramLog().writeLine(QString::fromLatin1(text));
}

// Chord lengths of consecutive knots; false (logged) with fewer than 3 knots or a chord
// below 1e-5.
bool chordLengths(const std::vector<zlV3d>& knots, const std::vector<float>& values, std::vector<float>& h)
{
    // When the lists differ in length, the surplus entries of the longer one are ignored.
    const size_t m = std::min(knots.size(), values.size());
    if (m < 3) {
        logLine("Spline requers at least 3 points.");
        return false;
    }
    h.resize(m - 1);
    for (size_t i = 0; i + 1 < m; ++i) {
        const zlV3d d = knots[i + 1] - knots[i];
        h[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The slopes and coefficients divide by these lengths, so a nearly zero chord has to end
        // the calculation here.
        if (h[i] < 1e-5f) {
            logLine(
                "During spline interpolatin: two points have the same coordinates, cannot build the spline.");
            return false;
        }
    }
    return true;
}

// Solves the tridiagonal system sub[i] x[i-1] + diag[i] x[i] + sup[i] x[i+1] = rhs[i] for the
// inner unknowns 1..m-2 with x[0] = x[m-1] = 0: forward elimination, then back substitution.
void sweep(std::vector<float>& sub, std::vector<float>& diag, std::vector<float>& sup,
           std::vector<float>& rhs, std::vector<float>& x)
{
    const size_t m = x.size();
    std::fill(x.begin(), x.end(), 0.0f);
    if (m < 3)
        return;
    // Elimination starts at row 2, because sub[1] would multiply x[0], which is 0. No pivoting is
    // needed for the systems built below: each diagonal is twice the sum of its positive
    // neighbours, so it stays above zero. diag and rhs are overwritten.
    for (size_t i = 2; i + 1 < m; ++i) {
        const float w = sub[i] / diag[i - 1];
        diag[i] = diag[i] - w * sup[i - 1];
        rhs[i] = rhs[i] - w * rhs[i - 1];
    }
    x[m - 2] = rhs[m - 2] / diag[m - 2];
    // The condition tests i before lowering it, so the body runs from m - 3 down to 1. With three
    // knots it does not run at all, as x[1] is already solved.
    for (size_t i = m - 2; i-- > 1;)
        x[i] = (rhs[i] - sup[i] * x[i + 1]) / diag[i];
}

// The chord lengths h as chordLengths gives them and the slopes s of the values over them.
bool chordsAndSlopes(const std::vector<zlV3d>& knots, const std::vector<float>& values, std::vector<float>& h,
                     std::vector<float>& s)
{
    if (!chordLengths(knots, values, h))
        return false;
    s.resize(h.size());
    for (size_t i = 0; i < h.size(); ++i)
        s[i] = (values[i + 1] - values[i]) / h[i];
    return true;
}

} // namespace

// The unknowns c are half the second derivatives at the knots; sweep holds them at 0 at both ends,
// which makes the spline natural. Row i of the result is a + b u + c u^2 + d u^3, with u the
// distance from knot i. Knots 1 apart with values 0, 1, 0 give c[1] = -6 / 4 = -1.5, and row 0
// becomes 1.5 u - 0.5 u^3, which is 1 at u = 1.
bool solveNaturalCubicSpline(const std::vector<zlV3d>& knots, const std::vector<float>& values,
                             zlSplineCoefficients& out)
{
    std::vector<float> h, s;
    if (!chordsAndSlopes(knots, values, h, s))
        return false;
    const size_t m = h.size() + 1;
    std::vector<float> sub(m, 0.0f), diag(m, 0.0f), sup(m, 0.0f), rhs(m, 0.0f), c(m, 0.0f);
    // Each row demands that the first derivatives of the two neighbouring polynomials agree at
    // knot i.
    for (size_t i = 1; i + 1 < m; ++i) {
        sub[i] = h[i - 1];
        diag[i] = 2.0f * (h[i - 1] + h[i]);
        sup[i] = h[i];
        rhs[i] = 3.0f * (s[i] - s[i - 1]);
    }
    sweep(sub, diag, sup, rhs, c);
    out.a.assign(values.begin(), values.begin() + static_cast<long>(m - 1));
    out.b.resize(m - 1);
    out.c.assign(c.begin(), c.begin() + static_cast<long>(m - 1));
    out.d.resize(m - 1);
    for (size_t i = 0; i + 1 < m; ++i) {
        // On the last chord c[i + 1] is the fixed 0 of the end knot, so the general formula
        // shrinks to this one.
        if (i + 2 == m)
            out.b[i] = s[i] - c[i] * 0.6666667f * h[i];
        else
            out.b[i] = s[i] - (2.0f * c[i] + c[i + 1]) * (h[i] * 0.33333334f);
        out.d[i] = (c[i + 1] - c[i]) / (h[i] * 3.0f);
    }
    return true;
}

// Here the unknowns are the slopes at the knots, and the zeros that sweep keeps at the ends make
// the curve start and finish flat. Knots 1 apart with values 0, 1, 0 give an inner slope of 0, and
// row 0 becomes 3 u^2 - 2 u^3, which is 1 at u = 1.
bool solveCubicSpline(const std::vector<zlV3d>& knots, const std::vector<float>& values,
                      zlSplineCoefficients& out)
{
    std::vector<float> h, s;
    if (!chordsAndSlopes(knots, values, h, s))
        return false;
    const size_t m = h.size() + 1;
    std::vector<float> sub(m, 0.0f), diag(m, 0.0f), sup(m, 0.0f), rhs(m, 0.0f), slope(m, 0.0f);
    for (size_t i = 1; i + 1 < m; ++i) {
        sub[i] = 1.0f / h[i - 1];
        diag[i] = 2.0f * (1.0f / h[i - 1] + 1.0f / h[i]);
        sup[i] = 1.0f / h[i];
        rhs[i] = 3.0f * (s[i - 1] / h[i - 1] + s[i] / h[i]);
    }
    sweep(sub, diag, sup, rhs, slope);
    out.a.assign(values.begin(), values.begin() + static_cast<long>(m - 1));
    out.b.assign(slope.begin(), slope.begin() + static_cast<long>(m - 1));
    out.c.resize(m - 1);
    out.d.resize(m - 1);
    // c and d follow from the requirement that the cubic meets the value and the slope at both
    // ends of its chord.
    for (size_t i = 0; i + 1 < m; ++i) {
        out.c[i] = (3.0f * s[i] - slope[i + 1] - 2.0f * slope[i]) / h[i];
        out.d[i] = (slope[i] + slope[i + 1] - 2.0f * s[i]) / (h[i] * h[i]);
    }
    return true;
}

// Turns a side into a dense list of points and values, gridFactor steps on each chord plus the end
// point: four side points and a factor of 5000 give 15001 samples. The points lie on the straight
// chords; only the values follow the spline. A side that cannot be built stays empty, which
// zlStgSplinePair tests.
zlStgSpline::zlStgSpline(std::vector<zlV3d> positions, std::vector<float> vals, int gridFactor,
                         const zlStgInterpolationSettings& settings)
{
    const size_t n0 = std::min(positions.size(), vals.size());
    positions.resize(n0);
    vals.resize(n0);
    if (n0 <= 1)
        return;
    const int k = std::max(gridFactor, 1);
    const float kf = static_cast<float>(k);

    if (n0 == 2) {
        logLine(
            "There is two stg points on the side of subarea. Linear interpolation is used between this two "
            "points.");
        // The midpoint turns the side into two chords, giving 2k + 1 samples, as many as a side of
        // three points has. The values remain linear, and excludeBoundaryPoints has no effect
        // here.
        positions.insert(positions.begin() + 1, (positions[0] + positions[1]) * 0.5f);
        vals.insert(vals.begin() + 1, (vals[0] + vals[1]) * 0.5f);
        for (size_t i = 0; i < 2; ++i) {
            const zlV3d step = (positions[i + 1] - positions[i]) / kf;
            const float vstep = (vals[i + 1] - vals[i]) / kf;
            // Stops before the next point, which begins the following chord, so that no sample is
            // doubled. The end point is added after the loops.
            for (int j = 0; j < k; ++j) {
                const float jf = static_cast<float>(j);
                points.push_back(step * jf + positions[i]);
                values.push_back(vstep * jf + vals[i]);
            }
        }
        points.push_back(positions[2]);
        values.push_back(vals[2]);
        return;
    }

    const size_t n = n0;
    const bool exclude = settings.excludeBoundaryPoints;
    // Excluded end points do not shape the curve but their chords are still sampled. As the
    // solvers need three knots, such a side must have at least five points.
    std::vector<zlV3d> knots(positions.begin() + (exclude ? 1 : 0), positions.end() - (exclude ? 1 : 0));
    std::vector<float> knotValues(vals.begin() + (exclude ? 1 : 0), vals.end() - (exclude ? 1 : 0));
    zlSplineCoefficients co;
    const bool solved = settings.naturalSpline ? solveNaturalCubicSpline(knots, knotValues, co)
                                               : solveCubicSpline(knots, knotValues, co);
    if (!solved) {
        points.clear();
        values.clear();
        logLine("Error occurs during spline interpolation");
        return;
    }
    // Coefficient row of the polynomial that starts at side point D.
    const int shift = exclude ? 1 : 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const zlV3d step = (positions[i + 1] - positions[i]) / kf;
        // The last chord takes one more step in order to include the end point of the side.
        const int count = (i + 2 == n) ? k + 1 : k;
        for (int j = 0; j < count; ++j) {
            const zlV3d sample = step * static_cast<float>(j) + positions[i];
            int d = static_cast<int>(i);
            float c = (sample - positions[i]).length();
            // No polynomial starts on the last chord when the end points are excluded, so the one
            // before it is extended. With six side points the knots are 1 to 4; the chord from
            // point 4 uses the polynomial starting at point 3, which is row 2, with the distance
            // measured from point 3.
            if (exclude && i + 2 == n) {
                d = static_cast<int>(i) - 1;
                c = (sample - positions[i - 1]).length();
            } else if (exclude && i == 0) {
                // The first chord lies before the first knot, so the polynomial of point 1 is
                // extended backwards with a negative distance.
                d = 1;
                c = -(sample - positions[1]).length();
            }
            const size_t row = static_cast<size_t>(d - shift);
            const float v = ((c * co.b[row] + co.a[row]) + c * c * co.c[row]) + c * c * c * co.d[row];
            points.push_back(sample);
            values.push_back(v);
        }
    }
}

// Either both sides exist afterwards or neither does: an empty second side also drops the first,
// since valueAt needs a sample from each.
zlStgSplinePair::zlStgSplinePair(const std::vector<zlV3d>& firstPositions,
                                 const std::vector<float>& firstValues,
                                 const std::vector<zlV3d>& secondPositions,
                                 const std::vector<float>& secondValues,
                                 const zlStgInterpolationSettings& settings)
{
    if (firstPositions.size() < 2 || firstValues.size() < 2 || secondPositions.size() < 2 ||
        secondValues.size() < 2)
        return;
    first = std::make_unique<zlStgSpline>(firstPositions, firstValues, settings.splineGridFactor, settings);
    if (first->isEmpty()) {
        first.reset();
        return;
    }
    second =
        std::make_unique<zlStgSpline>(secondPositions, secondValues, settings.splineGridFactor, settings);
    if (second->isEmpty()) {
        first.reset();
        second.reset();
    }
}

// Sample i of the first side and sample i of the second form a rung. Every rung is scanned for the
// line nearest to p, and the value is interpolated between its two ends. The cost of a call
// therefore grows with the grid factor.
float zlStgSplinePair::valueAt(const zlV3d& p) const
{
    if (!first || !second || first->isEmpty() || second->isEmpty())
        return 0.0f;
    // Sides of different sample counts are paired over their common length.
    const size_t count = std::min(first->points.size(), second->points.size());
    const zlV3d* a = first->points.data();
    const zlV3d* b = second->points.data();
    float best = 3.4e38f;
    size_t bestRung = count;
    zlV3d bestFoot;
    for (size_t i = 0; i < count; ++i) {
        const zlV3d d = b[i] - a[i];
        const float len2 = d.lengthSquared();
        if (!(len2 > 0.0f))
            continue; // a rung whose ends coincide has no line
        // u has the opposite sign of the usual line parameter, hence the subtraction in the foot.
        // It is not limited to the rung, so a point outside the two sides is measured against the
        // extended line and its value extrapolated.
        const float u = (a[i] - p).dot(d) / len2;
        const zlV3d foot = a[i] - d * u;
        const float dist = (p - foot).length();
        // With equal distances the rung of the lower index is kept.
        if (dist < best) {
            best = dist;
            bestRung = i;
            bestFoot = foot;
        }
    }
    if (bestRung == count)
        return 0.0f;
    const zlV3d& A = a[bestRung];
    const zlV3d& B = b[bestRung];
    auto usable = [](float v) { return !std::isnan(v) && !(v > 3.4e38f); };
    // The share of the second side is read back from the foot: A.x = 0, B.x = 10 and a foot at 2.5
    // give 0.25, so values 1 and 3 yield 1.5. A rung with equal x at both ends gives 0 / 0, which
    // is why y and then z are tried.
    float lambda = (bestFoot.x - A.x) / (B.x - A.x);
    if (!usable(lambda)) {
        lambda = (bestFoot.y - A.y) / (B.y - A.y);
        if (!usable(lambda)) {
            lambda = (bestFoot.z - A.z) / (B.z - A.z);
            if (!usable(lambda))
                lambda = 1.0f;
        }
    }
    const float va = first->values[bestRung];
    const float vb = second->values[bestRung];
    return va + (vb - va) * lambda;
}
