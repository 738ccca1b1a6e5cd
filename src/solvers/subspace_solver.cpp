// Reduced Newton systems of the bound-constrained solver.
#include "subspace_solver.h"

#include "block_cholesky.h"
#include "bound_qp.h"

#include <algorithm>
#include <cmath>

// Solves Q_ff y = g_f over the unknowns whose bit in bound is clear and spreads y into d, with
// zeros elsewhere. The solve gathers this reduced system, then runs conjugate gradients when tau
// is not zero, or else substitutes through a Cholesky factor made afresh or edited row by row. The
// reduced system stays in the members, and a warm call uses it as it stands, so a call that is not
// warm must come first. m_factorVars names the unknowns behind the factor's rows and can lag
// behind the free list until the next direct solve.
void zlBitSet::clear()
{
    std::fill(m_words.begin(), m_words.end(), 0u);
}

int zlBitSet::count() const
{
    int total = 0;
    for (uint32_t w : m_words)
        total += __builtin_popcount(w);
    return total;
}

// Exclusive or, so the result holds the members of exactly one set, whichever it is: 1100 and 1010
// give 0110. Both sets must have the same size.
zlBitSet zlBitSet::difference(const zlBitSet& a, const zlBitSet& b)
{
    zlBitSet out(a.m_n);
    for (std::size_t k = 0; k < out.m_words.size(); ++k)
        out.m_words[k] = a.m_words[k] ^ b.m_words[k];
    return out;
}

zlSubspaceSolver::zlSubspaceSolver(int n, const zlDenseMatrix& q)
    : m_n(n), m_q(q), m_qff(0, 0), m_factor(zlDenseMatrix::packed(n))
{
}

zlSubspaceSolver::~zlSubspaceSolver() = default;

void zlSubspaceSolver::buildReduced(const std::vector<double>& g, const zlBitSet& bound)
{
    m_free.clear();
    // Ascending order is a rule here: updateFactor searches this list by bisection and compares it
    // with m_factorVars entry by entry.
    for (int i = 0; i < m_n; ++i)
        if (!bound.test(i))
            m_free.push_back(i);
    const int f = static_cast<int>(m_free.size());
    m_qff.rows = f;
    m_qff.cols = f;
    m_qff.values.resize(static_cast<std::size_t>(f) * f);
    m_gf.resize(f);
#pragma omp parallel for schedule(static) if (f > 256)
    for (int i = 0; i < f; ++i) {
        const double* src = m_q.values.data() + static_cast<std::size_t>(m_free[i]) * m_q.cols;
        double* dst = m_qff.values.data() + static_cast<std::size_t>(i) * f;
        for (int j = 0; j < f; ++j)
            dst[j] = src[m_free[j]];
    }
    for (int i = 0; i < f; ++i)
        m_gf[i] = g[m_free[i]];
}

// Returns -1 when no factor could be made, with d untouched, 0 after a direct solve, and otherwise
// the count from conjugateGradient. The set changed should mark the unknowns that were freed or
// bound since the factor was made; without it the factor is built anew.
int zlSubspaceSolver::solve(const std::vector<double>& g, const zlBitSet& bound, const zlBitSet* changed,
                            std::vector<double>& d, double tau, bool warm)
{
    if (!warm) {
        m_previousFree = static_cast<int>(m_free.size());
        buildReduced(g, bound);
    }
    int result = 0;
    if (tau != 0.0) {
        result = conjugateGradient(tau);
    } else {
        const bool ok = (changed && m_haveFactor) ? updateFactor(*changed) : factor();
        if (!ok)
            return -1;
        substitute();
    }
    std::fill(d.begin(), d.end(), 0.0);
    for (std::size_t k = 0; k < m_free.size(); ++k)
        d[m_free[k]] = m_y[k];
    return result;
}

bool zlSubspaceSolver::factor()
{
    const int f = static_cast<int>(m_free.size());
    m_factorVars = m_free;
    // Cleared until the factorisation succeeds, so that after a failure the next direct solve
    // starts afresh instead of updating a broken factor.
    m_haveFactor = false;
    ++m_freshFactors;
    if (zlBlockCholesky({f}, {&m_qff}, m_factor) != zlStatusOk)
        return false;
    m_haveFactor = true;
    return true;
}

// Drops unknown p from a factor of the given order. Each later row moves up and then reaches one
// entry past the diagonal; rotating columns j and j + 1 clears that entry and leaves L L^T
// unchanged. With a = 3 and b = 4, r is 5, c 0.6 and s 0.8, and the extra entry becomes 0.6 * 4 -
// 0.8 * 3 = 0. Removing the last row needs no rotation.
bool zlSubspaceSolver::removeRow(int p, int order)
{
    double* l = m_factor.values.data();
    const int last = order - 1; // order after the removal
    // Row p leaves; row i + 1 moves up to row i and keeps all its columns, the one beyond the
    // diagonal in sup.
    std::vector<double> sup(static_cast<std::size_t>(std::max(0, last - p)));
    for (int i = p; i < last; ++i) {
        const double* src = l + zlDenseMatrix::packedIndex(i + 1, 0);
        sup[i - p] = src[i + 1];
        std::copy(src, src + i + 1, l + zlDenseMatrix::packedIndex(i, 0));
    }
    // Givens rotations of columns j and j + 1 bring the rows back to triangular form.
    for (int j = p; j < last; ++j) {
        double* rowJ = l + zlDenseMatrix::packedIndex(j, 0);
        const double a = rowJ[j];
        const double b = sup[j - p];
        const double r = std::sqrt(a * a + b * b);
        // Written as a negated comparison so that a NaN fails too.
        if (!(r >= zlCholPivotThreshold))
            return false;
        const double c = a / r;
        const double s = b / r;
        rowJ[j] = r;
        for (int i = j + 1; i < last; ++i) {
            double* row = l + zlDenseMatrix::packedIndex(i, 0);
            const double x = row[j];
            const double y = row[j + 1];
            row[j] = c * x + s * y;
            row[j + 1] = c * y - s * x;
        }
    }
    return true;
}

// Adds variable as row p of a factor of the given order; m_factorVars must not hold it yet, as its
// entries still name the old rows. On false the factor may be half rewritten and is usable only
// after factor().
bool zlSubspaceSolver::insertRow(int p, int order, int variable)
{
    double* l = m_factor.values.data();
    const double* qv = m_q.values.data() + static_cast<std::size_t>(variable) * m_q.cols;
    // The new row: forward substitution with the rows above, then its diagonal.
    std::vector<double> head(p);
    double squares = 0.0;
    for (int k = 0; k < p; ++k) {
        const double* row = l + zlDenseMatrix::packedIndex(k, 0);
        double sum = qv[m_factorVars[k]];
        for (int j = 0; j < k; ++j)
            sum -= row[j] * head[j];
        head[k] = sum / row[k];
        squares += head[k] * head[k];
    }
    const double pivot = qv[variable] - squares;
    if (!(pivot >= zlCholPivotThreshold))
        return false;
    const double diag = std::sqrt(pivot);
    // Column p of the rows below.
    std::vector<double> below(static_cast<std::size_t>(order - p));
    for (int i = p; i < order; ++i) {
        const double* row = l + zlDenseMatrix::packedIndex(i, 0);
        double sum = qv[m_factorVars[i]];
        for (int j = 0; j < p; ++j)
            sum -= row[j] * head[j];
        below[i - p] = sum / diag;
    }
    // Rows p .. order-1 move down by one and gain column p.
    for (int i = order - 1; i >= p; --i) {
        const double* src = l + zlDenseMatrix::packedIndex(i, 0);
        double* dst = l + zlDenseMatrix::packedIndex(i + 1, 0);
        std::copy_backward(src + p, src + i + 1, dst + i + 2);
        dst[p] = below[i - p];
        std::copy_backward(src, src + p, dst + p);
    }
    double* rowP = l + zlDenseMatrix::packedIndex(p, 0);
    std::copy(head.begin(), head.end(), rowP);
    rowP[p] = diag;
    // The trailing factor loses below below^T: hyperbolic rotations.
    std::vector<double>& x = below;
    // Example: Q = [4 2; 2 5] with only unknown 1 held has the factor sqrt(5). Inserting unknown 0
    // at p = 0 gives diag 2 and below 1, and here r2 = 5 - 1 = 4, so the last diagonal becomes 2,
    // as in a fresh factor.
    for (int k = p + 1; k <= order; ++k) {
        double* rowK = l + zlDenseMatrix::packedIndex(k, 0);
        const double lkk = rowK[k];
        const double xk = x[k - p - 1];
        const double r2 = lkk * lkk - xk * xk;
        if (!(r2 >= zlCholPivotThreshold))
            return false;
        const double r = std::sqrt(r2);
        const double c = r / lkk;
        const double s = xk / lkk;
        rowK[k] = r;
        for (int i = k + 1; i <= order; ++i) {
            double* row = l + zlDenseMatrix::packedIndex(i, 0);
            const double updated = (row[k] - s * x[i - p - 1]) / c;
            row[k] = updated;
            x[i - p - 1] = c * x[i - p - 1] - s * updated;
        }
    }
    return true;
}

// Walks the marked unknowns and edits the factor where its list and the free list disagree. From
// {0, 2, 5} to {0, 3, 5}, unknown 2 leaves at p = 1 with order 3, then 3 enters at p = 1 with
// order 2.
bool zlSubspaceSolver::updateFactor(const zlBitSet& changed)
{
    bool ok = m_haveFactor;
    for (int v = 0; ok && v < m_n; ++v) {
        if (!changed.test(v))
            continue;
        const auto at = std::lower_bound(m_factorVars.begin(), m_factorVars.end(), v);
        const bool inFactor = at != m_factorVars.end() && *at == v;
        const bool nowFree = std::binary_search(m_free.begin(), m_free.end(), v);
        const int p = static_cast<int>(at - m_factorVars.begin());
        const int order = static_cast<int>(m_factorVars.size());
        if (inFactor && !nowFree) {
            ok = removeRow(p, order);
            m_factorVars.erase(at);
        } else if (!inFactor && nowFree) {
            ok = insertRow(p, order, v);
            m_factorVars.insert(at, v);
        }
    }
    // The lists can still differ if changed did not cover every difference, so equality is tested
    // before the edited factor is used.
    if (ok && m_factorVars == m_free)
        return true;
    return factor();
}

void zlSubspaceSolver::substitute()
{
    const int f = static_cast<int>(m_free.size());
    const double* l = m_factor.values.data();
    m_y = m_gf;
    for (int i = 0; i < f; ++i) {
        const double* row = l + zlDenseMatrix::packedIndex(i, 0);
        double sum = m_y[i];
        for (int j = 0; j < i; ++j)
            sum -= row[j] * m_y[j];
        m_y[i] = sum / row[i];
    }
    // Solves with L^T by taking each finished y_i out of the earlier entries, which reads the
    // packed factor along its rows.
    for (int i = f - 1; i >= 0; --i) {
        const double* row = l + zlDenseMatrix::packedIndex(i, 0);
        const double yi = m_y[i] / row[i];
        m_y[i] = yi;
        for (int j = 0; j < i; ++j)
            m_y[j] -= row[j] * yi;
    }
}

// Works on the system scaled to a unit diagonal, starting from zero, with m_r as matrix times
// iterate minus right side; hence the minus signs. The diagonal of m_qff must be positive. tau
// bounds the squared norm of the scaled residual.
int zlSubspaceSolver::conjugateGradient(double tau)
{
    const int f = static_cast<int>(m_free.size());
    m_scale.resize(f);
    m_y.assign(f, 0.0);
    m_r.resize(f);
    m_p.resize(f);
    m_q2.resize(f);
    m_t.resize(f);
    for (int i = 0; i < f; ++i) {
        m_scale[i] = std::sqrt(m_qff.values[static_cast<std::size_t>(i) * f + i]);
        m_r[i] = -m_gf[i] / m_scale[i];
        m_p[i] = -m_r[i];
    }
    m_rho = zlSumOfSquares(m_r);
    int count = 0;
    while (m_rho > tau) {
        ++count;
        // The count is raised before this test, so a stop at the limit returns one more than the
        // steps made: f = 10 allows 3 steps and returns 4.
        if (count > f / 3)
            break;
        // The scaled matrix is never formed: dividing before and after the product with m_qff has
        // the same effect.
        for (int i = 0; i < f; ++i)
            m_t[i] = m_p[i] / m_scale[i];
        zlParallelMatVec(m_qff, m_t.data(), m_q2.data());
        double pq = 0.0;
        for (int i = 0; i < f; ++i) {
            m_q2[i] /= m_scale[i];
            pq += m_p[i] * m_q2[i];
        }
        const double alpha = m_rho / pq;
        for (int i = 0; i < f; ++i) {
            m_y[i] += alpha * m_p[i];
            m_r[i] += alpha * m_q2[i];
        }
        const double rho = zlSumOfSquares(m_r);
        const double beta = rho / m_rho;
        for (int i = 0; i < f; ++i)
            m_p[i] = beta * m_p[i] - m_r[i];
        m_rho = rho;
    }
    for (int i = 0; i < f; ++i)
        m_y[i] /= m_scale[i];
    return count;
}
