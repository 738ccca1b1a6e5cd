// The trigonometric side polynomial: its evaluation, the points of a side and the least-squares
// fit of both sides of a point set.
#include "initgap/trig_polynom.h"

#include "initgap/stg_point_set.h"
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"

#include <algorithm>
#include <cmath>

namespace
{

const float kPi = 3.1415927f;

// Basis value j at t: 1, cos t, sin t, cos 2t, sin 2t, ...
float basis(int j, float t)
{
    if (j == 0)
        return 1.0f;
    // Two indices share a harmonic, the odd one its cosine: j = 3 and j = 4 both give i = 2, for
    // cos 2t and sin 2t. value() reads the coefficients in this same order.
    const int i = (j + 1) / 2;
    const float it = static_cast<float>(i) * t;
    return (j % 2 == 1) ? std::cos(it) : std::sin(it);
}

} // namespace

float zlTrigParameter(float x, float first, float last)
{
    // With first = 10 and last = 20, x = 15 gives pi/2. The division needs last to differ from
    // first, which both callers see to for a fitted polynomial.
    return (x - first) * kPi / (last - first);
}

float zlTrigPolynom::value(float x) const
{
    if (coefficients.empty())
        return 0.0f;
    const float first = abscissae.empty() ? 0.0f : abscissae.front();
    const float last = abscissae.empty() ? 0.0f : abscissae.back();
    float s = coefficients[0];
    // A constant returns before the parameter is formed, since its points may all share one x and
    // the division would be by zero.
    if (degree <= 0)
        return s;
    const float t = zlTrigParameter(x, first, last);
    // The size test drops a harmonic whose sine coefficient is not there, so a short coefficient
    // vector is never read past its end.
    for (int i = 1; i <= degree && 2 * i < static_cast<int>(coefficients.size()); ++i) {
        const float it = static_cast<float>(i) * t;
        s = s + (coefficients[static_cast<size_t>(2 * i)] * std::sin(it) +
                 coefficients[static_cast<size_t>(2 * i - 1)] * std::cos(it));
    }
    return s;
}

std::vector<zlStgPoint> zlStgPointSet::sidePoints(const QString& text) const
{
    std::vector<zlStgPoint> side;
    for (int n : masters) {
        const zlStgPoint p = point(n - 1);
        if (p.name.contains(text, Qt::CaseSensitive))
            side.push_back(p);
    }
    // The fit takes its range from the front and the back of this order.
    std::sort(side.begin(), side.end(), [](const zlStgPoint& a, const zlStgPoint& b) { return a.x < b.x; });
    return side;
}

std::unique_ptr<zlTrigPolynom> zlStgPointSet::buildTrigPolynom(const QString& side, int degree) const
{
    if (degree < 0)
        return nullptr;
    const std::vector<zlStgPoint> pts = sidePoints(side);
    const int m = static_cast<int>(pts.size());
    const int k = 2 * degree + 1;
    // There must be at least one point per unknown: degree 2 has 5 coefficients and needs 5
    // points. As k is at least 1, this also keeps front() and back() below off an empty vector.
    if (m < k)
        return nullptr;
    const float first = pts.front().x;
    const float last = pts.back().x;
    // A side whose points share one x has no parameter range; only the constant can be fitted.
    if (degree > 0 && !(last > first))
        return nullptr;

    std::vector<float> t(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i)
        t[static_cast<size_t>(i)] =
            degree > 0 ? zlTrigParameter(pts[static_cast<size_t>(i)].x, first, last) : 0.0f;

    // One row per point and one column per basis function, stored row after row.
    std::vector<float> phi(static_cast<size_t>(m) * k);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < k; ++j)
            phi[static_cast<size_t>(i) * k + j] = basis(j, t[static_cast<size_t>(i)]);

    // Normal equations of the least-squares fit: g is phi transposed times phi, r is phi
    // transposed times the gaps.
    zlDenseMatrix g(k, k);
    std::vector<double> r(static_cast<size_t>(k), 0.0);
    for (int j = 0; j < k; ++j) {
        for (int c = j; c < k; ++c) {
            double sum = 0.0;
            for (int i = 0; i < m; ++i) {
                // Each product is rounded to single precision before it enters the double sum;
                // changing either type changes the fitted digits.
                const float prod = phi[static_cast<size_t>(i) * k + j] * phi[static_cast<size_t>(i) * k + c];
                sum += prod;
            }
            g.at(j, c) = sum;
        }
        // The matrix is symmetric, and the earlier passes of j have already filled the entries
        // mirrored here.
        for (int c = 0; c < j; ++c)
            g.at(j, c) = g.at(c, j);
        double rs = 0.0;
        for (int i = 0; i < m; ++i) {
            const float prod = phi[static_cast<size_t>(i) * k + j] * pts[static_cast<size_t>(i)].value;
            rs += prod;
        }
        r[static_cast<size_t>(j)] = rs;
    }

    zlDenseMatrix inv(k, k);
    // Enough points can still leave g singular: four points at only two distinct x cannot fix the
    // three unknowns of degree 1.
    if (zlInvertSpd(k, g, inv) != 0)
        return nullptr;

    auto poly = std::make_unique<zlTrigPolynom>();
    poly->degree = degree;
    poly->coefficients.assign(static_cast<size_t>(k), 0.0f);
    for (int j = 0; j < k; ++j) {
        float c = 0.0f;
        for (int l = 0; l < k; ++l)
            c += inv.at(j, l) * r[static_cast<size_t>(l)];
        if (!std::isfinite(c))
            return nullptr;
        poly->coefficients[static_cast<size_t>(j)] = c;
    }
    poly->abscissae.reserve(static_cast<size_t>(m));
    for (const zlStgPoint& p : pts)
        poly->abscissae.push_back(p.x);
    return poly;
}

bool zlStgPointSet::buildTrigPolynoms(int degree)
{
    // Both old sides go first, so a failed build leaves neither a stale polynomial nor a single
    // side.
    trigA.reset();
    trigB.reset();
    trigA = buildTrigPolynom(QStringLiteral("A"), degree);
    if (!trigA)
        return false;
    trigB = buildTrigPolynom(QStringLiteral("B"), degree);
    if (!trigB) {
        trigA.reset();
        return false;
    }
    return true;
}
