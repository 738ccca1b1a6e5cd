// The interior-point engine and the solve entry point of the contact problem.
#include "interior_point.h"

#include "block_cholesky.h"
#include "packed_kernels.h"
#include "solve_checks.h"
#include "solver_log.h"

#include "foundation/log.h"

#include <algorithm>
#include <cmath>

namespace
{

int g_iterationLimit = 150;

// Single-precision 1e-10 widened to double.
constexpr double kPositiveMultiplier = static_cast<double>(1e-10f);
constexpr int kSweepLimit = 10000;
// Rows of the initial point's sweep whose products gather the later terms together.
constexpr int kStartBlock = 8;
// Largest out-of-balance load of a converged primal result, relative to 1 + the largest load.
constexpr double kBalanceTolerance = 1e-6;
// Corrections of the split into bounds at their value and free unknowns after convergence.
constexpr int kPolishRounds = 8;

double sumOfProducts(const double* a, const double* b, int count)
{
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += a[j] * b[j];
    return sum;
}

} // namespace

const char* zlIpmStartName(int strategy)
{
    switch (strategy) {
    case zlIpmAllGaps:
        return "ALL_GAPS";
    case zlIpmAllGapsNew1:
        return "ALL_GAPS_NEW1";
    case zlIpmInfeasible:
        return "INFEASIBLE";
    case zlIpmInfeasible2:
        return "INFEASIBLE2";
    case zlIpmInfeasible3:
        return "INFEASIBLE3";
    case zlIpmMehrotraGaps:
        return "MEHROTRA_GAPS";
    default:
        return "-1";
    }
}

int zlSetIpmIterationLimit(int limit)
{
    const int previous = g_iterationLimit;
    g_iterationLimit = limit;
    return previous;
}

double zlNorm2(const double* values, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum);
}

zlIpmEngine::zlIpmEngine(int n, int m, const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps,
                         const std::vector<double>& linearTerm,
                         const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                         const std::vector<int>& blockSizes, const zlFileTarget& cholFile, int relativeKind,
                         int isDual, const zlDenseMatrix* heldFactor)
    : m_dual(isDual != 0), m_n(std::max(0, n)), m_m(std::max(0, m))
{
    const std::size_t nn = static_cast<std::size_t>(m_n);
    const std::size_t mm = static_cast<std::size_t>(m_m);
    m_s.assign(mm, 0.0);
    m_d.assign(mm, 0.0);
    m_rs.assign(mm, 0.0);
    m_rc.assign(mm, 0.0);
    m_ds.assign(mm, 0.0);
    m_dl.assign(mm, 0.0);
    m_rx.assign(nn, 0.0);
    m_rhs.assign(nn, 0.0);
    m_dx.assign(nn, 0.0);
    m_dxPredictor.assign(nn, 0.0);

    if (pairs.size() < mm || gaps.size() < mm || linearTerm.size() < nn) {
        fail("the constraint or load lists are shorter than the problem");
        return;
    }
    // Rows: bounds x_k >= b for the dual and relative forms, x_a - x_b >= g for the rest.
    const bool bounds = m_dual || relativeKind != 0;
    m_bounds = bounds;
    m_pairs.resize(mm);
    m_sign.assign(mm, 1.0);
    for (std::size_t j = 0; j < mm; ++j) {
        int a = pairs[j].first;
        int b = pairs[j].second;
        if (a >= m_n || b >= m_n || (a < 0 && b < 0) || (bounds && a >= 0 && b >= 0)) {
            fail(QString("constraint %1 does not fit the problem").arg(j));
            return;
        }
        if (a < 0) {
            a = b;
            b = -1;
            if (!bounds)
                m_sign[j] = -1.0;
        }
        m_pairs[j] = zlIndexPair(a, b < 0 ? -1 : b);
    }
    m_g.resize(nn);
    for (std::size_t i = 0; i < nn; ++i)
        m_g[i] = m_dual ? linearTerm[i] : -linearTerm[i];
    m_b.assign(gaps.begin(), gaps.begin() + m_m);

    // H from the diagonal blocks (lower triangles, read with the column count as row stride).
    m_h.assign(nn * (nn + 1) / 2, 0.0);
    int offset = 0;
    for (std::size_t t = 0; t < blockSizes.size(); ++t) {
        const int size = blockSizes[t];
        if (size < 0 || offset + size > m_n || t >= blocks.size() || !blocks[t] || blocks[t]->rows < size ||
            blocks[t]->cols < size) {
            fail("the matrix blocks do not fit the problem");
            return;
        }
        const zlDenseMatrix& block = *blocks[t];
        // Row r of the block's lower triangle is one run of the packed row offset + r.
        for (int r = 0; r < size; ++r) {
            const double* from = block.values.data() + static_cast<std::size_t>(r) * block.cols;
            std::copy(from, from + r + 1, &m_h[zlDenseMatrix::packedIndex(offset + r, offset)]);
        }
        offset += size;
    }
    if (offset != m_n) {
        fail("the matrix blocks do not fit the problem");
        return;
    }
    // With one unknown per constraint the Newton matrix differs from H on the diagonal only: it
    // is kept as H with a diagonal of its own (no copy of H).
    m_diagonalNewton = true;
    for (const zlIndexPair& pr : m_pairs)
        m_diagonalNewton = m_diagonalNewton && pr.second < 0;
    if (m_diagonalNewton) {
        m_newtonDiagonal.resize(nn);
        for (std::size_t i = 0; i < nn; ++i)
            m_newtonDiagonal[i] = m_h[zlDenseMatrix::packedIndex(static_cast<int>(i), static_cast<int>(i))];
    } else {
        m_hNewton = m_h;
    }

    m_preconditioner =
        std::make_unique<zlCholFullPreconditioner>(m_n, m_m, m_pairs.data(), cholFile, heldFactor);
    if (!m_preconditioner->setUp(zlPreconditionCholFull)) {
        fail("the factor file \"" + cholFile.path() + "\" is missing or does not fit the problem");
        return;
    }
    m_pcg = std::make_unique<zlPcgSolver>(m_n, 10.0, 1.0, m_preconditioner.get());
}

void zlIpmEngine::fail(const QString& text)
{
    m_ready = false;
    m_failure = text;
}

double zlIpmEngine::rowValue(int j, const double* x) const
{
    const zlIndexPair& pr = m_pairs[j];
    const double v = pr.second >= 0 ? x[pr.first] - x[pr.second] : x[pr.first];
    return m_sign[j] * v;
}

void zlIpmEngine::addRowTranspose(int j, double value, double* out) const
{
    const zlIndexPair& pr = m_pairs[j];
    const double v = m_sign[j] * value;
    out[pr.first] += v;
    if (pr.second >= 0)
        out[pr.second] -= v;
}

void zlIpmEngine::constraintGradient(const double* u, double* out) const
{
    std::vector<double> hu(m_n);
    zlPackedSymmetricProduct(m_n, m_h.data(), u, hu.data());
    for (int j = 0; j < m_m; ++j)
        out[j] = hu[m_pairs[j].first] - m_g[m_pairs[j].first];
}

double zlIpmEngine::initialPoint(double* x, double* lambda)
{
    const int n = m_n;
    const int m = m_m;
    double* s = m_s.data();
    if (startStrategy == zlIpmAllGaps) {
        // Bounds on every unknown (n = m): start from slacks with H s > 0, scaled up until every
        // multiplier H x - g is positive.
        std::vector<double> hs(n);
        auto rowProduct = [&](int r, const double* v) {
            double t = zlDotProduct(&m_h[zlDenseMatrix::packedIndex(r, 0)], v, r + 1);
            for (int k = r + 1; k < n; ++k)
                t += m_h[zlDenseMatrix::packedIndex(k, r)] * v[k];
            return t;
        };
        std::fill(s, s + m, 1.0);
        int counter = 0;
        for (;;) {
            bool flagged = false;
            // Rows in blocks: each row's product is its dot with s, then the terms of the later
            // unknowns in order, as rowProduct forms it, but the terms beyond the block are
            // gathered for all its rows at once from the runs of the later packed rows. This
            // assumes s unchanged within the block; after a change the later rows of the block
            // are formed again by rowProduct.
            for (int r0 = 0; r0 < m; r0 += kStartBlock) {
                const int end = std::min(m, r0 + kStartBlock);
                double t[kStartBlock];
                for (int r = r0; r < end; ++r) {
                    double v = zlDotProduct(&m_h[zlDenseMatrix::packedIndex(r, 0)], s, r + 1);
                    for (int k = r + 1; k < end; ++k)
                        v += m_h[zlDenseMatrix::packedIndex(k, r)] * s[k];
                    t[r - r0] = v;
                }
                for (int k = end; k < n; ++k) {
                    const double* row = &m_h[zlDenseMatrix::packedIndex(k, r0)];
                    const double sk = s[k];
                    for (int r = 0; r < end - r0; ++r)
                        t[r] += row[r] * sk;
                }
                bool changed = false;
                for (int r = r0; r < end; ++r) {
                    const double v = changed ? rowProduct(r, s) : t[r - r0];
                    if (v <= 0.0) {
                        s[r] += (std::fabs(v) + 0.01) / m_h[zlDenseMatrix::packedIndex(r, r)];
                        flagged = true;
                        changed = true;
                    }
                }
            }
            if (!flagged || ++counter > kSweepLimit)
                break;
        }
        double sum = 0.0;
        double factor = 1.0;
        for (;;) {
            for (int r = 0; r < m; ++r) {
                s[r] *= factor;
                x[r] = s[r];
                lambda[r] = 0.0;
            }
            zlPackedSymmetricProduct(n, m_h.data(), x, hs.data());
            sum = 0.0;
            bool early = false;
            for (int r = 0; r < m; ++r) {
                lambda[r] = hs[r] - m_g[r];
                if (lambda[r] < kPositiveMultiplier) {
                    early = true;
                    break;
                }
                sum += lambda[r] * s[r];
            }
            if (!early || ++counter > kSweepLimit)
                break;
            factor = 1.5;
        }
        return m > 0 ? sum / m : 0.0;
    }

    // Infeasible start: x = 0 and lambda = s = t, t scaled to the size of the residuals.
    const double h = n < 1000 ? 1.0 : (n < 10000 ? 0.1 : 0.01);
    std::fill(x, x + n, 0.0);
    std::fill(lambda, lambda + m, 1.0);
    std::fill(s, s + m, 1.0);
    zlPackedSymmetricProduct(n, m_h.data(), x, m_rx.data());
    for (int i = 0; i < n; ++i)
        m_rx[i] = m_g[i] - m_rx[i];
    for (int j = 0; j < m; ++j) {
        addRowTranspose(j, lambda[j], m_rx.data());
        m_rs[j] = s[j] + m_b[j] - rowValue(j, x);
    }
    const double c = std::max(zlNorm2(m_rx.data(), n), zlNorm2(m_rs.data(), m));
    double t = 1.0;
    if (m > 0 && c / m >= h)
        t = c / (m * h);
    std::fill(lambda, lambda + m, t);
    std::fill(s, s + m, t);
    return m > 0 ? sumOfProducts(s, lambda, m) / m : 0.0;
}

void zlIpmEngine::newtonSolve(const double* rhs, double* dx)
{
    if (m_diagonalNewton)
        m_pcg->solve(m_h.data(), m_newtonDiagonal.data(), rhs, dx);
    else
        m_pcg->solve(m_hNewton.data(), rhs, dx);
    m_pcgIterations += m_pcg->lastIterations();
    ++m_pcgSolves;
}

void zlIpmEngine::stepsFromDx()
{
    for (int j = 0; j < m_m; ++j) {
        m_ds[j] = rowValue(j, m_dx.data()) - m_rs[j];
        m_dl[j] = (m_rc[j] - m_lambdaView[j] * m_ds[j]) / m_s[j];
    }
}

double zlIpmEngine::stepLength() const
{
    double alpha = 1.0;
    for (int j = 0; j < m_m; ++j) {
        if (m_s[j] + alpha * m_ds[j] <= 0.0)
            alpha = -0.9 * m_s[j] / m_ds[j];
        if (m_lambdaView[j] + alpha * m_dl[j] <= 0.0)
            alpha = -0.9 * m_lambdaView[j] / m_dl[j];
    }
    return alpha;
}

void zlIpmEngine::solve(double* x, double* lambda, double tolerance)
{
    m_notConverged = false;
    m_iterations = 0;
    if (!m_ready)
        return;
    const int n = m_n;
    const int m = m_m;
    m_lambdaView = lambda;
    double mu = initialPoint(x, lambda);
    // The infeasible start measures the size of the loads and gaps (mu = t^2). The tests below
    // on mu and the conjugate-gradient tolerances are absolute: with loads of 1e4 N and more the
    // complementarity cannot reach them in double precision and the run ends at the iteration
    // limit after full-length conjugate-gradient solves. The problem is therefore solved scaled
    // by 1 / t (solution, slacks and multipliers scale with it) and the result scaled back; a
    // start with t = 1 runs unscaled.
    double scale = 1.0;
    if (startStrategy != zlIpmAllGaps && mu > 1.0) {
        scale = std::sqrt(mu);
        for (double& v : m_g)
            v /= scale;
        for (double& v : m_b)
            v /= scale;
        mu = initialPoint(x, lambda);
    }
    m_pcg->curvatureTolerance = 0.1;
    m_pcg->stepTolerance = 0.1;
    double* s = m_s.data();
    double* hn = m_hNewton.data();
    const double* h = m_h.data();

    int k = 0;
    do {
        // H + A^T D A: the entries that constraint terms touch start again from H, then every
        // constraint adds its terms (on the diagonal kept apart, when that is all they touch).
        auto diagonalEntry = [&](int i) -> double& {
            return m_diagonalNewton ? m_newtonDiagonal[i] : hn[zlDenseMatrix::packedIndex(i, i)];
        };
        for (int j = 0; j < m; ++j) {
            const int p = m_pairs[j].first;
            const int q = m_pairs[j].second;
            diagonalEntry(p) = h[zlDenseMatrix::packedIndex(p, p)];
            if (q >= 0) {
                const std::size_t off = zlDenseMatrix::packedIndex(std::max(p, q), std::min(p, q));
                hn[zlDenseMatrix::packedIndex(q, q)] = h[zlDenseMatrix::packedIndex(q, q)];
                hn[off] = h[off];
            }
        }
        for (int j = 0; j < m; ++j) {
            const int p = m_pairs[j].first;
            const int q = m_pairs[j].second;
            const double d = lambda[j] / s[j];
            m_d[j] = d;
            diagonalEntry(p) += d;
            if (q >= 0) {
                hn[zlDenseMatrix::packedIndex(q, q)] += d;
                hn[zlDenseMatrix::packedIndex(std::max(p, q), std::min(p, q))] -= d;
            }
        }
        m_preconditioner->update(m_d.data());

        // Residuals r_x = g - H x + A^T lambda, r_s = s + b - A x, r_c = -lambda s, and the
        // reduced right-hand side r_x + A^T ((r_s lambda + r_c) / s).
        zlPackedSymmetricProduct(n, h, x, m_rx.data());
        for (int i = 0; i < n; ++i)
            m_rx[i] = m_g[i] - m_rx[i];
        for (int j = 0; j < m; ++j) {
            addRowTranspose(j, lambda[j], m_rx.data());
            m_rs[j] = s[j] + m_b[j] - rowValue(j, x);
            m_rc[j] = -lambda[j] * s[j];
        }
        m_rhs = m_rx;
        for (int j = 0; j < m; ++j)
            addRowTranspose(j, (m_rs[j] * lambda[j] + m_rc[j]) / s[j], m_rhs.data());

        // Predictor.
        std::fill(m_dx.begin(), m_dx.end(), 0.0);
        newtonSolve(m_rhs.data(), m_dx.data());
        stepsFromDx();
        double alpha = stepLength();
        double muAffine = 0.0;
        for (int j = 0; j < m; ++j)
            muAffine += (s[j] + alpha * m_ds[j]) * (lambda[j] + alpha * m_dl[j]);
        muAffine = m > 0 ? muAffine / m : 0.0;
        const double sigma = std::pow(muAffine / mu, 3.0);

        // Corrector after a short predictor step: the correction solves the same matrix for the
        // second-order and centring terms alone and is added to the predictor step.
        if (alpha < 0.7) {
            m_dxPredictor = m_dx;
            std::fill(m_rhs.begin(), m_rhs.end(), 0.0);
            for (int j = 0; j < m; ++j) {
                const double product = m_dl[j] * m_ds[j];
                addRowTranspose(j, (sigma * mu - product) / s[j], m_rhs.data());
                m_rc[j] = -(s[j] * lambda[j] + product - sigma * mu);
            }
            newtonSolve(m_rhs.data(), m_dx.data());
            for (int i = 0; i < n; ++i)
                m_dx[i] += m_dxPredictor[i];
            stepsFromDx();
            alpha = stepLength();
        }

        for (int i = 0; i < n; ++i)
            x[i] += alpha * m_dx[i];
        for (int j = 0; j < m; ++j) {
            s[j] += alpha * m_ds[j];
            lambda[j] += alpha * m_dl[j];
        }
        mu = m > 0 ? sumOfProducts(s, lambda, m) / m : 0.0;
        m_activeCount = 0;

        ++k;
        if (k > g_iterationLimit) {
            m_notConverged = true;
            break;
        }
        double pcgTolerance = m_pcg->curvatureTolerance;
        if (mu < 1e-8)
            pcgTolerance = 1e-7;
        else if (mu < 1e-6)
            pcgTolerance = 0.01;
        else if (mu < 0.001)
            pcgTolerance = 0.1;
        m_pcg->curvatureTolerance = pcgTolerance;
        m_pcg->stepTolerance = pcgTolerance;
        // Rows joining two unknowns keep the multipliers of the iteration as their forces, so
        // the iterate must also balance: the Newton steps are inexact (their conjugate-gradient
        // solves stop on stagnation), and mu alone does not show the error they leave in the
        // stationarity residual. An iterate that never balances ends at the iteration limit.
    } while (mu > tolerance || (!m_bounds && !balanced(x, lambda)));
    m_iterations = k;
    if (scale != 1.0) {
        for (double& v : m_g)
            v *= scale;
        for (double& v : m_b)
            v *= scale;
        for (int i = 0; i < n; ++i)
            x[i] *= scale;
        for (int j = 0; j < m; ++j) {
            s[j] *= scale;
            lambda[j] *= scale;
        }
    }
    m_polished = false;
    if (!m_notConverged)
        m_polished = m_bounds ? polishBounds(x, lambda) : polishRows(x, lambda);
}

// The iterate's bounds split into those at their value (multiplier above slack) and the free
// ones; the problem restricted to that split is solved exactly and the split corrected by the
// signs of the result (a primal-dual active-set iteration), a few times at most. An exact
// solution replaces the iterate, so that the result has the contact set of the exact methods
// and not one of bounds whose multipliers the path left small but positive.
namespace
{

// Solves L L^T y = v in place for the packed lower factor L of order n.
void solveWithFactor(int n, const double* l, double* v)
{
    for (int r = 0; r < n; ++r) {
        const double* row = l + zlDenseMatrix::packedIndex(r, 0);
        double t = v[r];
        for (int c = 0; c < r; ++c)
            t -= row[c] * v[c];
        v[r] = t / row[r];
    }
    for (int r = n - 1; r >= 0; --r) {
        const double* row = l + zlDenseMatrix::packedIndex(r, 0);
        const double t = v[r] / row[r];
        v[r] = t;
        for (int c = 0; c < r; ++c)
            v[c] -= row[c] * t;
    }
}

} // namespace

// The same for rows joining two unknowns: the rows whose multiplier exceeds their slack hold
// as equalities, x = H^-1 (g + A_C^T lambda_C) with (A_C H^-1 A_C^T) lambda_C = b_C - A_C H^-1 g,
// and the split is corrected by the signs of lambda_C and of the other rows' slacks.
bool zlIpmEngine::polishRows(double* x, double* lambda)
{
    const int n = m_n;
    const int m = m_m;
    if (n == 0 || m == 0)
        return false;
    zlDenseMatrix h(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c)
            h.at(r, c) = m_h[zlDenseMatrix::packedIndex(r, c)];
    zlDenseMatrix factor = zlDenseMatrix::packed(n);
    if (zlBlockCholesky({n}, {&h}, factor) != 0)
        return false;
    const double* l = factor.values.data();
    std::vector<double> w0 = m_g;
    solveWithFactor(n, l, w0.data());
    std::vector<char> held(m);
    for (int j = 0; j < m; ++j)
        held[j] = lambda[j] > m_s[j] ? 1 : 0;
    std::vector<double> y(n), multipliers(m);
    for (int round = 0; round < kPolishRounds; ++round) {
        std::vector<int> rows;
        for (int j = 0; j < m; ++j)
            if (held[j])
                rows.push_back(j);
        const int c = static_cast<int>(rows.size());
        // Columns H^-1 a_j of the held rows, and the Schur complement A_C H^-1 A_C^T.
        std::vector<double> columns(static_cast<std::size_t>(c) * n, 0.0);
        for (int r = 0; r < c; ++r) {
            double* col = columns.data() + static_cast<std::size_t>(r) * n;
            addRowTranspose(rows[r], 1.0, col);
            solveWithFactor(n, l, col);
        }
        std::fill(multipliers.begin(), multipliers.end(), 0.0);
        y = w0;
        if (c > 0) {
            zlDenseMatrix schur(c, c);
            std::vector<double> rhs(c);
            for (int r = 0; r < c; ++r) {
                for (int q = 0; q <= r; ++q)
                    schur.at(r, q) = rowValue(rows[r], columns.data() + static_cast<std::size_t>(q) * n);
                rhs[r] = m_b[rows[r]] - rowValue(rows[r], w0.data());
            }
            zlDenseMatrix schurFactor = zlDenseMatrix::packed(c);
            if (zlBlockCholesky({c}, {&schur}, schurFactor) != 0)
                return false;
            solveWithFactor(c, schurFactor.values.data(), rhs.data());
            for (int r = 0; r < c; ++r) {
                multipliers[rows[r]] = rhs[r];
                const double* col = columns.data() + static_cast<std::size_t>(r) * n;
                for (int i = 0; i < n; ++i)
                    y[i] += rhs[r] * col[i];
            }
        }
        bool settled = true;
        for (int j = 0; j < m; ++j)
            if (held[j] ? multipliers[j] < 0.0 : rowValue(j, y.data()) < m_b[j]) {
                held[j] = !held[j];
                settled = false;
            }
        if (!settled)
            continue;
        std::copy(y.begin(), y.end(), x);
        for (int j = 0; j < m; ++j) {
            m_s[j] = rowValue(j, y.data()) - m_b[j];
            lambda[j] = multipliers[j];
        }
        return true;
    }
    return false;
}

bool zlIpmEngine::polishBounds(double* x, double* lambda)
{
    const int n = m_n;
    const int m = m_m;
    if (m != n)
        return false;
    std::vector<char> fixed(n, 0);
    for (int j = 0; j < m; ++j)
        fixed[m_pairs[j].first] = lambda[j] > m_s[j] ? 1 : 0;
    std::vector<double> y(n), gradient(n);
    for (int round = 0; round < kPolishRounds; ++round) {
        // Free unknowns: H_FF y_F = g_F - H_FC b_C, the fixed ones at their bound.
        std::vector<int> freeAt;
        for (int j = 0; j < m; ++j) {
            const int k = m_pairs[j].first;
            if (fixed[k])
                y[k] = m_b[j];
            else
                freeAt.push_back(k);
        }
        const int f = static_cast<int>(freeAt.size());
        if (f > 0) {
            zlDenseMatrix block(f, f);
            std::vector<double> rhs(f);
            for (int r = 0; r < f; ++r) {
                const int i = freeAt[r];
                for (int c = 0; c <= r; ++c)
                    block.at(r, c) = m_h[zlDenseMatrix::packedIndex(i, freeAt[c])];
                double t = m_g[i];
                for (int k = 0; k < n; ++k)
                    if (fixed[k])
                        t -= m_h[zlDenseMatrix::packedIndex(std::max(i, k), std::min(i, k))] * y[k];
                rhs[r] = t;
            }
            zlDenseMatrix factor = zlDenseMatrix::packed(f);
            if (zlBlockCholesky({f}, {&block}, factor) != 0)
                return false;
            const double* l = factor.values.data();
            for (int r = 0; r < f; ++r) {
                double t = rhs[r];
                const double* row = l + zlDenseMatrix::packedIndex(r, 0);
                for (int c = 0; c < r; ++c)
                    t -= row[c] * rhs[c];
                rhs[r] = t / row[r];
            }
            for (int r = f - 1; r >= 0; --r) {
                double t = rhs[r] / l[zlDenseMatrix::packedIndex(r, r)];
                rhs[r] = t;
                const double* row = l + zlDenseMatrix::packedIndex(r, 0);
                for (int c = 0; c < r; ++c)
                    rhs[c] -= row[c] * t;
            }
            for (int r = 0; r < f; ++r)
                y[freeAt[r]] = rhs[r];
        }
        zlPackedSymmetricProduct(n, m_h.data(), y.data(), gradient.data());
        // The split is right when the free unknowns keep off their bounds and the fixed ones
        // push against them.
        bool settled = true;
        for (int j = 0; j < m; ++j) {
            const int k = m_pairs[j].first;
            const double multiplier = gradient[k] - m_g[k];
            if (fixed[k] ? multiplier < 0.0 : y[k] < m_b[j]) {
                fixed[k] = !fixed[k];
                settled = false;
            }
        }
        if (!settled)
            continue;
        for (int j = 0; j < m; ++j) {
            const int k = m_pairs[j].first;
            x[k] = y[k];
            m_s[j] = y[k] - m_b[j];
            lambda[j] = fixed[k] ? gradient[k] - m_g[k] : 0.0;
        }
        return true;
    }
    return false;
}

bool zlIpmEngine::balanced(const double* x, const double* lambda)
{
    zlPackedSymmetricProduct(m_n, m_h.data(), x, m_rx.data());
    for (int i = 0; i < m_n; ++i)
        m_rx[i] = m_g[i] - m_rx[i];
    for (int j = 0; j < m_m; ++j)
        addRowTranspose(j, lambda[j], m_rx.data());
    double load = 0.0;
    double worst = 0.0;
    for (int i = 0; i < m_n; ++i) {
        load = std::max(load, std::fabs(m_g[i]));
        worst = std::max(worst, std::fabs(m_rx[i]));
    }
    return worst <= kBalanceTolerance * (1.0 + load);
}

void zlQuadraticProblem::solveIpm(zlQuadraticProblem& primal, const zlQuadraticProblem& dual)
{
    zlStopwatch clock;
    const int n = std::max(0, size);
    const int m = std::max(0, cnum);
    forces.assign(m, 0.0);
    if (!isDual && blockCount > 1) {
        status = zlStatusIpmNotDual;
        return;
    }
    const QString fault = zlSolveInputFault(*this, primal, dual, pairs, gaps, m);
    if (!fault.isEmpty()) {
        status = zlStatusInputError;
        zlProgramLog().writeLine(zlSolveFaultLine(" IPM", *this, "input error: " + fault));
        return;
    }
    // The factor this problem holds serves in place of the file's when their bytes agree.
    waitForFactorFiles();
    writeKeptCurrent();
    zlIpmEngine engine(n, m, pairs, gaps, linearTerm, blocks, blockSizes, factors.files().chol().target(),
                       relativeKind, isDual, factors.packed());
    if (!engine.ready()) {
        status = zlStatusIpmNotDone;
        zlProgramLog().writeLine("\n IPM type:" + zlProblemTypeLetter(*this) +
                                 " | not solved: " + engine.failure());
        return;
    }
    if (static_cast<int>(solution.size()) < n)
        solution.resize(n, 0.0);
    if (isDual) {
        engine.startStrategy = zlIpmAllGaps;
        ipmMultipliers.assign(m, 0.0);
        engine.solve(solution.data(), ipmMultipliers.data(), 1e-10);
        if (engine.notConverged())
            status = zlStatusIpmNotConverged;
        std::copy(solution.begin(), solution.begin() + std::min(n, m), forces.begin());
    } else {
        engine.startStrategy = zlIpmInfeasible2;
        std::vector<double> u(n, 0.0);
        engine.solve(u.data(), forces.data(), relativeKind == 1 ? 1e-10 : 1e-9);
        if (engine.notConverged())
            status = zlStatusIpmNotConverged;
        for (int j = 0; j < m; ++j) {
            if (pairs[j].first >= 0)
                solution[pairs[j].first] = u[pairs[j].first];
            if (pairs[j].second >= 0)
                solution[pairs[j].second] = u[pairs[j].second];
        }
        // Bounds on every unknown: the force is the gradient of the objective at the bound (an
        // exact end keeps its multipliers: the gradient at the free unknowns, zero but for
        // rounding, would count them in contact); rows joining two unknowns keep the
        // multipliers of the iteration.
        if (relativeKind != 0 && !engine.polished())
            engine.constraintGradient(u.data(), forces.data());
    }
    const double seconds = clock.seconds();
    dual.recoverDisplacements(primal.pairs, forces, primal.linearTerm, 1.0, primal.solution, 0);
    const double err = primal.residual(primal.pairs, primal.gaps, primal.solution, &forces, 0);

    zlWriteThreadLine();
    zlProgramLog().writeLine(zlMethodLine("\n IPM type:", *this, engine.activeCount(), seconds) +
                             QString::asprintf("  | err: %e", err) +
                             "\nIPM case -- gap:" + zlIpmStartName(engine.startStrategy));
    if (status == zlStatusIpmNotConverged)
        zlProgramLog().writeLine("\nDid not converge");
    QString why;
    const int code = engine.notConverged()
                         ? zlStatusOk
                         : zlSolveResultFault(*this, primal, primal.pairs, primal.gaps, forces, 0, why);
    if (code != zlStatusOk) {
        status = code;
        zlProgramLog().writeLine(zlSolveFaultLine(" IPM", *this, why));
    }
}
