// Projected-gradient solver of bound-constrained quadratic programs with subspace steps.
#include "bound_qp.h"

#include "dense_matrix.h"
#include "subspace_solver.h"

#include "foundation/log.h"

#include <QString>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// The limit counts passes of the inner loop in run, summed over the outer ones, so repeated solves
// from the same point use it up as well.
constexpr int kIterationLimit = 1000;
// Backtracking shortens the step by 0.95 a trial; 500 trials reach a step of 7e-12.
constexpr int kTrialLimit = 500;
// Tolerance for landing on a bound, for the sign of a gradient component, and for the gap u - l
// below which writeActive treats a variable as fixed.
constexpr double kEdge = 1e-10;

double dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

template <typename Values> bool allFinite(const Values& v)
{
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Without weights each bound is hard, which is written as a negative weight. A weight of zero or
// more makes the bound soft: x may pass it at that cost per unit of distance.
double weightOf(const std::vector<double>* w, int i)
{
    return w ? (*w)[i] : -1.0;
}

enum class zlBoxQpEnd { Converged, IterationLimit, NotFinite, NotPositiveDefinite, TrialLimit };

// One solve: the vectors, the sets and the flags of the iteration.
class zlBoxQpRun
{
  public:
    // The data are held by reference and x is iterated in place, so they must outlive the run. m_n
    // is declared before the sets and vectors because members are initialised in declaration order
    // and take their size from it.
    zlBoxQpRun(double tolerance, const zlDenseMatrix& q, const std::vector<double>& b,
               const std::vector<double>& l, const std::vector<double>& u, std::vector<double>& x,
               const std::vector<double>* w)
        : m_tol2(tolerance * tolerance), m_q(q), m_b(b), m_l(l), m_u(u), m_x(x), m_w(w),
          m_n(static_cast<int>(x.size())), m_bound(m_n), m_free(m_n), m_trial(m_n), m_boundNew(m_n),
          m_freeNew(m_n), m_changed(m_n), m_xOld(m_n), m_G(m_n), m_GOld(m_n), m_g(m_n), m_gNew(m_n), m_d(m_n),
          m_s(m_n), m_e(m_n), m_qe(m_n), m_candidate(m_n), m_sub(m_n, q)
    {
    }

    zlBoxQpEnd run();
    void writeActive(std::vector<int>& active, bool success) const;

  private:
    double decrease() const;
    void evaluate();
    bool pathSearch(double v, bool same);

    double m_tol2;
    const zlDenseMatrix& m_q;
    const std::vector<double>& m_b;
    const std::vector<double>& m_l;
    const std::vector<double>& m_u;
    std::vector<double>& m_x;
    const std::vector<double>* m_w;
    int m_n;
    // A variable is in m_bound when its bound holds it, and in m_free when it may move within its
    // bounds. One that lies beyond a soft bound, or is about to leave it, is in neither. m_trial
    // is m_bound plus the variables that a full step could not move.
    zlBitSet m_bound, m_free, m_trial, m_boundNew, m_freeNew, m_changed;
    // m_G is q x without b, while m_g is the projected gradient with b and weights included. m_s
    // is xOld - x, so a positive entry means that x went down. m_e is what is left of the
    // direction along the path, and m_qe is q times m_e.
    std::vector<double> m_xOld, m_G, m_GOld, m_g, m_gNew, m_d, m_s, m_e, m_qe, m_candidate;
    zlSubspaceSolver m_sub;
    // Accuracy asked of the subspace solve, where 0 selects the solve that leaves a factor to
    // update. It only ever falls: the first division by 100 gives 0.0001, which is under 0.01 and
    // so becomes 0.
    double m_tau = 0.01;
    // Solve again from the same xOld, with a smaller m_tau.
    bool m_retry = false;
    // Also lowers m_tau at the next pass, but does not by itself keep the inner loop at the same
    // point.
    bool m_coarsen = false;
    double m_delta = 0.0;
    double m_objective = 0.0; // mean squared projected gradient
};

// Returns f(xOld) - f(x), positive when the step improves. For symmetric q the quadratic part is
// half of (GOld + G) times s, which needs no further product with q. m_G and m_s must already
// belong to the current m_x.
double zlBoxQpRun::decrease() const
{
    double quadratic = 0.0;
    double linear = 0.0;
    for (int i = 0; i < m_n; ++i) {
        quadratic += (m_GOld[i] + m_G[i]) * m_s[i];
        linear += m_b[i] * m_s[i];
    }
    double delta = 0.5 * quadratic + linear;
    // Beyond a soft bound the cost is linear, so its change is the weight times the move. With l =
    // 0, w = 2 and a move from 0 to -1, s is 1 and the decrease drops by 2.
    if (m_w) {
        for (int i = 0; i < m_n; ++i) {
            const double wi = (*m_w)[i];
            if (!(wi > 0.0))
                continue;
            if (m_x[i] < m_l[i] || m_xOld[i] < m_l[i])
                delta -= wi * m_s[i];
            if (m_x[i] > m_u[i] || m_xOld[i] > m_u[i])
                delta += wi * m_s[i];
        }
    }
    return delta;
}

// G, the decrease, the new projected gradient and sets, and the mean squared gradient at x.
void zlBoxQpRun::evaluate()
{
    // The product comes first, since both the decrease and the gradient read m_G.
    zlParallelMatVec(m_q, m_x.data(), m_G.data());
    m_delta = decrease();
    zlBoxQpGradient(m_G, m_b, m_x, m_l, m_u, m_gNew, m_boundNew, m_freeNew, m_w);
    m_objective = zlSumOfSquares(m_gNew) / m_n;
}

// Along the projected path from xOld in the direction -d, stopping at the first segment that
// holds the minimiser; backtracking on the projected step when that gives too little.
bool zlBoxQpRun::pathSearch(double v, bool same)
{
    // m_qe starts as q d and is corrected by one column at each breakpoint, which saves a full
    // product per segment.
    zlParallelMatVec(m_q, m_d.data(), m_qe.data());
    std::vector<std::pair<int, double>> points;
    points.reserve(m_n + 1);
    for (int i = 0; i < m_n; ++i) {
        double t = -1.0;
        // The larger quotient is the step at which a variable inside its bounds meets the one it
        // moves towards: with x = 1, l = 0, u = 4 and d = 2 they are 0.5 and -1.5, so it stops at
        // 0.5.
        if (std::fabs(m_d[i]) > 1e-15)
            t = std::max((m_xOld[i] - m_l[i]) / m_d[i], (m_xOld[i] - m_u[i]) / m_d[i]);
        if (t > 1e-15)
            points.emplace_back(i, t);
    }
    std::stable_sort(
        points.begin(), points.end(),
        [](const std::pair<int, double>& a, const std::pair<int, double>& b) { return a.second < b.second; });
    // The sentinel ends the loop when no breakpoint is left. Its index m_n is no variable, so the
    // loop must break before m_e is read with it.
    points.emplace_back(m_n, DBL_MAX);

    m_x = m_xOld;
    m_G = m_GOld;
    std::fill(m_s.begin(), m_s.end(), 0.0);
    m_e = m_d;
    double tPrev = 0.0;
    double alpha = 0.0;
    for (const auto& [i, t] : points) {
        const double curvature = dot(m_e, m_qe);
        // Minimiser of the quadratic along the current segment, measured from its start. Zero or
        // negative curvature, or an uphill direction, gives 0.
        alpha = curvature > 0.0 ? (dot(m_G, m_e) + dot(m_b, m_e)) / curvature : 0.0;
        if (!(alpha > 0.0))
            alpha = 0.0;
        if (alpha < t - tPrev || i == m_n)
            break;
        const double step = t - tPrev;
        for (int k = 0; k < m_n; ++k) {
            m_x[k] -= step * m_e[k];
            m_G[k] -= step * m_qe[k];
            m_s[k] += step * m_e[k];
        }
        // Variable i has met its bound. Its column leaves m_qe before its entry in m_e is cleared,
        // because the correction needs the old value.
        const double ei = m_e[i];
        for (int k = 0; k < m_n; ++k)
            m_qe[k] -= m_q.values[static_cast<std::size_t>(k) * m_q.cols + i] * ei;
        m_e[i] = 0.0;
        // Setting x to the bound exactly removes rounding, which matters because zlBoxQpGradient
        // compares x with its bounds for equality.
        m_x[i] = std::fabs(m_x[i] - m_l[i]) < kEdge ? m_l[i] : m_u[i];
        m_s[i] = m_xOld[i] - m_x[i];
        tPrev = t;
    }
    for (int k = 0; k < m_n; ++k) {
        m_x[k] -= alpha * m_e[k];
        m_s[k] += alpha * m_e[k];
    }
    double y = alpha + tPrev;
    // The point is always evaluated, so that the gradient kept with it is its own.
    evaluate();
    if (!(y <= 0.0 || y >= 1.0 || m_delta < 0.1 * y * v))
        return true;
    // An inexact direction is not worth backtracking on. With the binding set unchanged the solve
    // is repeated from xOld; otherwise the point is taken and the next solve is more accurate.
    if (m_tau != 0.0) {
        m_retry = same;
        m_coarsen = !same;
        return true;
    }
    // Backtracking starts just below the path length if that lies between 0 and 1, and otherwise
    // just below the full step.
    y = (y > 0.0 && y < 1.0) ? 0.95 * y : 0.95;
    for (int trial = 0; trial < kTrialLimit; ++trial) {
        zlBoxQpStep(m_xOld, m_d, m_l, m_u, m_w, m_free, y, m_x, m_s);
        const double used = y;
        y *= 0.95;
        evaluate();
        if (std::isnan(m_delta))
            return false;
        if (m_delta >= 0.1 * used * v)
            return true;
    }
    return false;
}

// Each outer pass starts from an accepted point. The inner loop solves for a direction on the
// variables outside m_bound, tries the full projected step, and falls back to pathSearch when the
// decrease is below a tenth of g times d. It repeats from the same xOld while variables are being
// added to the binding set or a better solve is wanted.
zlBoxQpEnd zlBoxQpRun::run()
{
    zlBoxQpStart(m_b, m_x, m_candidate, m_l, m_u);
    zlBoxQpProject(m_l, m_u, m_x, m_w);
    zlParallelMatVec(m_q, m_x.data(), m_G.data());
    zlBoxQpGradient(m_G, m_b, m_x, m_l, m_u, m_g, m_bound, m_free, m_w);
    m_gNew = m_g;
    m_boundNew = m_bound;
    m_freeNew = m_free;
    m_objective = zlSumOfSquares(m_g) / m_n;
    // A NaN has to be caught here and in the inner loop: it makes the comparison with m_tol2
    // false, which would end the run as Converged.
    if (std::isnan(m_objective))
        return zlBoxQpEnd::NotFinite;

    bool haveFactor = false;
    bool incremental = false;
    bool newBinding = false;
    int iterations = 0;
    while (m_objective >= m_tol2) {
        m_xOld = m_x;
        m_GOld = m_G;
        newBinding = false;
        for (;;) {
            if (++iterations > kIterationLimit)
                return zlBoxQpEnd::IterationLimit;
            if (newBinding)
                m_bound = m_trial;
            if (m_coarsen) {
                m_coarsen = false;
                m_tau /= 100.0;
                if (m_tau <= 0.01)
                    m_tau = 0.0;
            }
            if (m_retry) {
                m_tau /= 100.0;
                if (m_tau <= 0.01)
                    m_tau = 0.0;
            }
            const int outside = m_n - m_bound.count();
            const int cgIterations = m_sub.solve(
                m_g, m_bound, (incremental && haveFactor) ? &m_changed : nullptr, m_d, m_tau, m_retry);
            if (cgIterations < 0)
                return zlBoxQpEnd::NotPositiveDefinite;
            if (!allFinite(m_d))
                return zlBoxQpEnd::NotFinite;
            // Set before m_tau may drop to 0 below, so that it is true only once a solve has
            // really run with 0. Until then no update of a factor is asked for.
            if (m_tau == 0.0)
                haveFactor = true;
            const double v = dot(m_g, m_d);
            // Too many iterations for the size of the subspace: with 60 variables outside the
            // binding set, more than 10 switch to m_tau = 0 for good.
            if (cgIterations > outside / 6)
                m_tau = 0.0;
            const double dNorm = std::sqrt(zlSumOfSquares(m_d));
            const double gNorm = std::sqrt(zlSumOfSquares(m_g));
            // The direction is negligible or almost orthogonal to the gradient. It is solved
            // afresh only if that can help, that is after an inexact or an incremental solve.
            if ((dNorm < 1e-15 || v / (gNorm * dNorm) < 1e-5) && (m_tau > 0.0 || incremental)) {
                m_retry = true;
                incremental = false;
            } else {
                m_retry = false;
                m_trial = m_bound;
                zlBoxQpStep(m_xOld, m_d, m_l, m_u, m_w, m_free, 1.0, m_x, m_s);
                int stuck = 0;
                for (int i = 0; i < m_n; ++i) {
                    // Such a variable sits on a bound and the step left it there, though it was
                    // not in the binding set. If the decrease is poor, the next pass solves with
                    // it bound.
                    if (!m_bound.test(i) && m_x[i] == m_xOld[i] &&
                        (m_xOld[i] == m_u[i] || m_xOld[i] == m_l[i])) {
                        m_trial.set(i);
                        ++stuck;
                    }
                }
                evaluate();
                const bool same = m_boundNew == m_bound;
                const bool poor = m_delta < 0.1 * v;
                if (poor && stuck > 0) {
                    newBinding = true;
                    m_retry = false;
                } else {
                    newBinding = false;
                    m_retry = same && m_tau > 0.0;
                }
                m_coarsen = ((same && poor) || std::fabs(m_delta) < 1e-15) && m_tau > 0.0;
                if (!newBinding && poor && !pathSearch(v, same))
                    return std::isnan(m_delta) ? zlBoxQpEnd::NotFinite : zlBoxQpEnd::TrialLimit;
                m_changed = zlBitSet::difference(m_bound, m_trial);
                // Updating is chosen for few changes only: with 40 variables outside the binding
                // set, at most 9.
                incremental = 4 * m_changed.count() < outside && m_tau == 0.0;
            }
            if (std::isnan(m_objective))
                return zlBoxQpEnd::NotFinite;
            if ((!newBinding && !m_retry) || m_objective < m_tol2)
                break;
        }
        // A variable leaving the binding set counts 6 and one entering it 4. With 40 outside the
        // set, two leaving and six entering give 36, so the factor is updated; one more entering
        // gives 40 and it is not.
        int weighted = 0;
        for (int i = 0; i < m_n; ++i)
            if (m_bound.test(i) != m_boundNew.test(i))
                weighted += m_bound.test(i) ? 6 : 4;
        const int freeBefore = m_n - m_bound.count();
        // The difference must be taken before m_bound is overwritten, since the next solve uses it
        // to update the factor of the old set.
        m_changed = zlBitSet::difference(m_bound, m_boundNew);
        m_bound = m_boundNew;
        m_g = m_gNew;
        m_free = m_freeNew;
        incremental = weighted < freeBefore && m_tau == 0.0;
    }
    return zlBoxQpEnd::Converged;
}

// Variable i is listed as i at its lower bound and as m_n + i at its upper one, so with five
// variables number 2 gives 2 or 7.
void zlBoxQpRun::writeActive(std::vector<int>& active, bool success) const
{
    active.clear();
    for (int i = 0; i < m_n; ++i) {
        // The two bounds coincide, so position cannot tell which one is active and the sign of the
        // gradient decides. A zero gradient counts as lower after success and as upper after
        // failure.
        if (m_u[i] - m_l[i] < kEdge) {
            const double* row = m_q.values.data() + static_cast<std::size_t>(i) * m_q.cols;
            double h = m_b[i];
            for (int k = 0; k < m_n; ++k)
                h += row[k] * m_x[k];
            if (success)
                active.push_back(h >= 0.0 ? i : m_n + i);
            else
                active.push_back(h <= 0.0 ? m_n + i : i);
            continue;
        }
        if (std::fabs(m_x[i] - m_l[i]) <= kEdge)
            active.push_back(i);
        if (std::fabs(m_x[i] - m_u[i]) <= kEdge)
            active.push_back(m_n + i);
    }
}

bool dataFinite(const zlDenseMatrix& q, const std::vector<double>& b, const std::vector<double>& l,
                const std::vector<double>& u, const std::vector<double>* w)
{
    return allFinite(q.values) && allFinite(b) && allFinite(l) && allFinite(u) && (!w || allFinite(*w));
}

} // namespace

// On success x is the solution. When the iteration fails, x holds the last point tried and active
// is still filled from it; when the data are refused, x is untouched and active is empty.
bool zlBoxQpSolve(double tolerance, const zlDenseMatrix& q, const std::vector<double>& b,
                  const std::vector<double>& l, const std::vector<double>& u, std::vector<double>& x,
                  std::vector<int>& active, const std::vector<double>* w)
{
    const std::size_t n = x.size();
    active.clear();
    if (n == 0)
        return true;
    // A packed q is refused because the code reads its rows with a stride of q.cols.
    if (q.isPacked() || static_cast<std::size_t>(q.rows) != n || static_cast<std::size_t>(q.cols) != n ||
        b.size() != n || l.size() != n || u.size() != n || (w && w->size() != n)) {
        zlProgramLog().writeLine("\n Bound-constrained solve: the sizes of the data do not agree");
        return false;
    }
    if (!dataFinite(q, b, l, u, w)) {
        zlProgramLog().writeLine("\n Bound-constrained solve: the data are not finite");
        return false;
    }
    zlBoxQpRun run(tolerance, q, b, l, u, x, w);
    const zlBoxQpEnd end = run.run();
    run.writeActive(active, end == zlBoxQpEnd::Converged);
    switch (end) {
    case zlBoxQpEnd::Converged:
        return true;
    case zlBoxQpEnd::IterationLimit:
        break;
    case zlBoxQpEnd::NotFinite:
        zlProgramLog().writeLine("\n Bound-constrained solve: the iterate is not finite");
        break;
    case zlBoxQpEnd::NotPositiveDefinite:
        zlProgramLog().writeLine("\n Bound-constrained solve: reduced matrix not positive definite");
        break;
    case zlBoxQpEnd::TrialLimit:
        zlProgramLog().writeLine(
            QString::asprintf("\n Bound-constrained solve: no decrease after %i step trials", kTrialLimit));
        break;
    }
    return false;
}

// Starts from zero if zero is feasible and b is negligible. Otherwise the whole of x moves to the
// candidate, which prefers the upper bound: one entry b = -1 with bounds 0 and 5 starts that
// variable at 5.
void zlBoxQpStart(const std::vector<double>& b, std::vector<double>& x, std::vector<double>& candidate,
                  const std::vector<double>& l, const std::vector<double>& u)
{
    const std::size_t n = x.size();
    candidate.resize(n);
    bool zeroInfeasible = false;
    bool loaded = false;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 0.0;
        if (u[i] != zlNoBound)
            candidate[i] = u[i];
        else if (l[i] != -zlNoBound)
            candidate[i] = l[i];
        else
            candidate[i] = 0.0;
        if (u[i] < 0.0 || l[i] > 0.0)
            zeroInfeasible = true;
        if (std::fabs(b[i]) > 1e-12)
            loaded = true;
    }
    if (zeroInfeasible || loaded)
        x = candidate;
}

// Only hard bounds are enforced, so variables with a weight of zero or more may start outside. If
// l exceeds u, the lower bound wins because it is applied last.
void zlBoxQpProject(const std::vector<double>& l, const std::vector<double>& u, std::vector<double>& x,
                    const std::vector<double>* w)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (w && !((*w)[i] < 0.0))
            continue;
        x[i] = std::min(x[i], u[i]);
        x[i] = std::max(x[i], l[i]);
    }
}

// G is q x without b. Components of g that a bound holds back become 0, so the sum of squares of g
// measures how far x is from optimal.
void zlBoxQpGradient(const std::vector<double>& G, const std::vector<double>& b, const std::vector<double>& x,
                     const std::vector<double>& l, const std::vector<double>& u, std::vector<double>& g,
                     zlBitSet& binding, zlBitSet& free, const std::vector<double>* w)
{
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i) {
        double gi = b[i] + G[i];
        const double wi = weightOf(w, i);
        binding.reset(i);
        const double xi = x[i];
        if (xi < l[i]) {
            free.reset(i);
            gi -= wi;
        } else if (xi > u[i]) {
            free.reset(i);
            gi += wi;
        } else if (xi > l[i] && xi < u[i]) {
            free.set(i);
        } else {
            const bool atUpper = xi == u[i];
            const bool atLower = xi == l[i];
            // The descent direction is -g, so a negative component at the upper bound, or a
            // positive one at the lower, pushes out. Values within kEdge of zero count as outward
            // too.
            const bool outward = (atUpper && gi < kEdge) || (atLower && gi > -kEdge);
            if (!outward) {
                // The push is stronger than the weight, so the variable may leave through its soft
                // bound. At the upper bound with gi = -5 and w = 2 the rest is -3; with w = 8 the
                // bound holds. Fixed variables cannot meet both conditions and become binding.
                free.set(i);
            } else if (w && wi >= 0.0 && (!atUpper || gi + wi <= -kEdge) && (!atLower || gi - wi >= kEdge)) {
                free.reset(i);
                gi += atUpper ? wi : -wi;
            } else {
                binding.set(i);
                free.reset(i);
                // Where the weight does not outweigh the push, the component stays in g instead of
                // being zeroed.
                const bool keep = w && wi >= 0.0 && (atUpper ? gi + wi <= 0.0 : gi - wi >= 0.0);
                if (((atUpper && gi < 0.0) || (atLower && gi > 0.0)) && !keep)
                    gi = 0.0;
            }
        }
        g[i] = gi;
    }
}

// Computes x = xOld - alpha d with bounds applied, and s = xOld - x.
void zlBoxQpStep(const std::vector<double>& xOld, const std::vector<double>& d, const std::vector<double>& l,
                 const std::vector<double>& u, const std::vector<double>* w, const zlBitSet& free,
                 double alpha, std::vector<double>& x, std::vector<double>& s)
{
    const int n = static_cast<int>(xOld.size());
    for (int i = 0; i < n; ++i) {
        double xi = xOld[i] - alpha * d[i];
        s[i] = alpha * d[i];
        // A weight of zero means that passing the bound costs nothing, so there is no clamping.
        if (w && (*w)[i] == 0.0) {
            x[i] = xi;
            continue;
        }
        bool clamped = false;
        if (free.test(i)) {
            if (xi > u[i]) {
                xi = u[i];
                clamped = true;
            } else if (xi < l[i]) {
                xi = l[i];
                clamped = true;
            }
        } else if (xi < u[i] && u[i] <= xOld[i]) {
            xi = u[i];
            clamped = true;
        } else if (xOld[i] <= l[i] && l[i] < xi) {
            xi = l[i];
            clamped = true;
        }
        x[i] = xi;
        if (clamped)
            s[i] = xOld[i] - xi;
    }
}

// Each row is summed by one thread in a fixed order, so the result does not depend on the number
// of threads. out must not overlap v. A 256 by 256 matrix still runs serially, 257 by 257 in
// parallel.
void zlParallelMatVec(const zlDenseMatrix& q, const double* v, double* out)
{
    const int rows = q.rows;
    const int cols = q.cols;
    const double* a = q.values.data();
#pragma omp parallel for schedule(static) if (static_cast <long>(rows) * cols > 65536)
    for (int i = 0; i < rows; ++i) {
        const double* row = a + static_cast<std::size_t>(i) * cols;
        double sum = 0.0;
        for (int k = 0; k < cols; ++k)
            sum += row[k] * v[k];
        out[i] = sum;
    }
}

double zlSumOfSquares(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    return sum;
}
