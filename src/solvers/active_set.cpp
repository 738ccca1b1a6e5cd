// The dual active-set method and its solve entry point.
#include "active_set.h"

#include "block_cholesky.h"
#include "dense_matrix.h"
#include "solve_checks.h"
#include "solver_log.h"
#include "thread_count_scope.h"

#include "foundation/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <omp.h>

namespace
{

const double kForceZero = static_cast<double>(1e-25f);
// Loops over fewer elements than this stay on the calling thread: waking the threads costs more.
constexpr double kParallelWork = 1 << 20;
// Column slices of the rotation sweeps start at multiples of this (a cache line of doubles).
constexpr int kRotationAlign = 8;

// Rotates two rows over the columns [c0, c1): (lo, hi) become (lo c + hi s, hi c - lo s).
// Element by element, unfused: every clone gives the same bits.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
rotateRows(double* __restrict lo, double* __restrict hi, int c0, int c1, double c, double s)
{
    for (int k = c0; k < c1; ++k) {
        const double a = lo[k];
        const double b = hi[k];
        lo[k] = a * c + b * s;
        hi[k] = b * c - a * s;
    }
}

// v[0 .. count-1] -= column[0 .. count-1] * factor.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
subtractScaled(double* __restrict v, const double* __restrict column, int count, double factor)
{
    for (int i = 0; i < count; ++i)
        v[i] -= column[i] * factor;
}

// v[0 .. count-1] += row[0 .. count-1] * factor.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
addScaled(double* __restrict v, const double* __restrict row, int count, double factor)
{
    for (int i = 0; i < count; ++i)
        v[i] += factor * row[i];
}

constexpr int kProductRows = 8; // rows of a block summed side by side in blockProduct

// out[r] = sum over l < m of rows[r ld + l] v[l] for r < kProductRows, each summed in increasing
// l (the sums side by side, not one after another waiting on each addition).
void rowSums(const double* rows, int ld, int m, const double* v, double* out)
{
    double sum[kProductRows] = {};
    const double* row[kProductRows];
    for (int r = 0; r < kProductRows; ++r)
        row[r] = rows + static_cast<std::size_t>(r) * ld;
    for (int l = 0; l < m; ++l) {
        const double x = v[l];
#pragma GCC unroll 8
        for (int r = 0; r < kProductRows; ++r)
            sum[r] += row[r][l] * x;
    }
    for (int r = 0; r < kProductRows; ++r)
        out[r] = sum[r];
}

// Treats a diagonal that adds nothing to N = |J_q| / scale as zero.
bool negligible(double n, double sum)
{
    return zlAsmNegligible(n, sum);
}

void rotation(double c, double b, double& cs, double& sn, double& e)
{
    zlAsmRotation(c, b, cs, sn, e);
}

} // namespace

void zlAsmRotation(double c, double b, double& cs, double& sn, double& e)
{
    const double h = std::max(std::fabs(c), std::fabs(b));
    e = h * std::sqrt((b / h) * (b / h) + (c / h) * (c / h));
    cs = c / e;
    sn = b / e;
}

bool zlAsmNegligible(double n, double sum)
{
    const double a = std::fabs(sum);
    return n + 0.1 * a <= n || n + 0.2 * a <= n + 0.1 * a;
}

void zlAsmForwardSolve(const double* r, int q, const double* t, double* y)
{
    for (int i = 0; i < q; ++i) {
        const double* col = r + static_cast<std::size_t>(i) * (i + 1) / 2;
        double sum = t[i];
        for (int j = 0; j < i; ++j)
            sum -= col[j] * y[j];
        y[i] = sum / col[i];
    }
}

int zlAsmBackSolve(const double* r, int q, const double* d, double* v, const double* u, bool ratio, double sp,
                   double& t1)
{
    // Column-oriented substitution: each column of R is contiguous.
    std::copy(d, d + q, v);
    for (int k = q - 1; k >= 0; --k) {
        const double* col = r + static_cast<std::size_t>(k) * (k + 1) / 2;
        v[k] /= col[k];
        subtractScaled(v, col, k, v[k]);
    }
    if (!ratio)
        return -1;
    int l = -1;
    for (int k = 0; k < q; ++k) {
        if (!(v[k] * sp < 0.0))
            continue;
        const double t = u[k] / v[k];
        if (l < 0 || std::fabs(t) < std::fabs(t1)) {
            l = k;
            t1 = t;
        }
    }
    return l;
}

void zlAsmDropColumn(double* r, int l, int cols, int q, std::vector<int>& rows, std::vector<double>& cs)
{
    auto column = [r](int j) { return r + static_cast<std::size_t>(j) * (j + 1) / 2; };
    for (int j = l + 1; j < q; ++j) {
        double* from = column(j);
        double* to = column(j - 1);
        double c, s, e;
        zlAsmRotation(from[j - 1], from[j], c, s, e);
        std::memmove(to, from, sizeof(double) * (j - 1));
        to[j - 1] = e;
        for (int k = j + 1; k < cols; ++k) {
            double* col = column(k);
            const double a = col[j - 1];
            const double b = col[j];
            col[j - 1] = a * c + b * s;
            col[j] = b * c - a * s;
        }
        rows.push_back(j);
        cs.push_back(c);
        cs.push_back(s);
    }
}

void zlAsmObjectiveChange(const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                          const std::vector<int>& offsets, const std::vector<int>& sizes, const double* f,
                          const double* xOld, const double* x, bool parallel, double& u, double& s)
{
    const int count = static_cast<int>(sizes.size());
    double uSum = 0.0, sSum = 0.0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : uSum, sSum) if (parallel)
    for (int b = 0; b < count; ++b) {
        const zlDenseMatrix& a = *blocks[b];
        const int o = offsets[b];
        const int m = sizes[b];
        for (int k = 0; k < m; ++k) {
            double inner = 2.0 * f[o + k];
            double magnitude = std::fabs(2.0 * f[o + k]);
            for (int l = 0; l < m; ++l) {
                const double term = a.at(k, l) * (xOld[o + l] + x[o + l]);
                inner += term;
                magnitude += std::fabs(term);
            }
            const double dx = x[o + k] - xOld[o + k];
            uSum += dx * inner;
            sSum += std::fabs(dx) * magnitude;
        }
    }
    u = uSum;
    s = sSum;
}

zlAsmKernel::zlAsmKernel(int n, int m, const zlIndexPair* pairs, const double* gaps, const double* f,
                         const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                         const std::vector<int>& blockSizes, double* r, double* j, double* x, int* active,
                         double* activeForces)
    : zlAsmSteps(n, m, pairs, gaps, f, blocks, blockSizes, std::min(blockSizes.size(), blocks.size()), x,
                 active, activeForces),
      m_r(r), m_j(j)
{
    for (const int size : m_sizes)
        m_blockWork += static_cast<double>(size) * size;
}

double zlAsmKernel::value(int c) const
{
    const int a = m_pairs[c].first;
    const int b = m_pairs[c].second;
    return (a >= 0 ? m_x[a] : 0.0) - (b >= 0 ? m_x[b] : 0.0) - m_gaps[c];
}

bool zlAsmKernel::significant(int c, double s) const
{
    const int a = m_pairs[c].first;
    const int b = m_pairs[c].second;
    double base = std::fabs(m_gaps[c]);
    if (a >= 0 && b >= 0)
        base += std::fabs(m_x[a] - m_x[b]);
    else if (a >= 0)
        base += std::fabs(m_x[a]);
    else if (b >= 0)
        base += std::fabs(m_x[b]);
    const double as = std::fabs(s);
    return base < base + as && base + as < base + 1.5 * as;
}

void zlAsmKernel::forwardSolve(int q, const double* t, double* y) const
{
    zlAsmForwardSolve(m_r, q, t, y);
}

void zlAsmKernel::transformGradient(const double* r, double* t)
{
    const int n = m_n;
    const int groups = (n + kProductRows - 1) / kProductRows;
#pragma omp parallel for schedule(static) if (double(n) * n >= kParallelWork)
    for (int g = 0; g < groups; ++g) {
        const int i0 = g * kProductRows;
        if (i0 + kProductRows <= n) {
            rowSums(rowJ(i0), n, n, r, t + i0);
            continue;
        }
        for (int i = i0; i < n; ++i) {
            const double* row = rowJ(i);
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += row[k] * r[k];
            t[i] = sum;
        }
    }
}

int zlAsmKernel::backSolve(int q, const double* d, double* v, bool ratio, double sp, double& t1) const
{
    return zlAsmBackSolve(m_r, q, d, v, m_forces, ratio, sp, t1);
}

// Applies a sequence of rotations to pairs of rows of J in order. Each thread takes one slice of
// the columns and sweeps every rotation over it, rotation after rotation: a pair of rows streams
// through the slice end to end, and the row that the next rotation shares is still in the cache.
// Every entry takes the same rotations in the same order, whatever the slices. Rotation i acts on
// rows (rows[i] - 1, rows[i]) with (cos, sin) = cs[2i], cs[2i+1].
void zlAsmKernel::applyRotations(const std::vector<int>& rows, const std::vector<double>& cs, int cols)
{
    const int count = static_cast<int>(rows.size());
    if (count == 0 || cols <= 0)
        return;
#pragma omp parallel if (double(count) * cols >= kParallelWork)
    {
        const int threads = omp_get_num_threads();
        const int me = omp_get_thread_num();
        // Slices start on a cache line.
        const int share = (cols + threads - 1) / threads;
        const int chunk = (share + kRotationAlign - 1) / kRotationAlign * kRotationAlign;
        const int c0 = std::min(cols, me * chunk);
        const int c1 = std::min(cols, c0 + chunk);
        if (c0 < c1)
            for (int i = 0; i < count; ++i)
                rotateRows(rowJ(rows[i] - 1), rowJ(rows[i]), c0, c1, cs[2 * i], cs[2 * i + 1]);
    }
}

void zlAsmKernel::rotateNormal(int q, double* d)
{
    std::vector<int> rows;
    std::vector<double> cs;
    for (int index = m_n - 1; index > q; --index) {
        if (d[index] == 0.0)
            continue;
        double c, s, e;
        rotation(d[index - 1], d[index], c, s, e);
        d[index - 1] = e;
        d[index] = 0.0;
        rows.push_back(index);
        cs.push_back(c);
        cs.push_back(s);
    }
    applyRotations(rows, cs, m_n);
}

void zlAsmKernel::deleteConstraint(int l, int cols, int q)
{
    if (m_trace)
        m_trace->push_back(-m_active[l] - 1);
    m_isActive[m_active[l]] = 0;
    noteWritten(static_cast<std::size_t>(cols) * (cols + 1) / 2);
    std::vector<int> rows;
    std::vector<double> cs;
    zlAsmDropColumn(m_r, l, cols, q, rows, cs);
    for (int j = l + 1; j < q; ++j) {
        m_active[j - 1] = m_active[j];
        m_forces[j - 1] = m_forces[j];
    }
    applyRotations(rows, cs, m_n);
}

double zlAsmKernel::solutionScale(const double* x) const
{
    const int count = static_cast<int>(m_sizes.size());
    double psi = 0.0;
    for (int b = 0; b < count; ++b) {
        const int o = m_offsets[b];
        for (int k = 0; k < m_sizes[b]; ++k)
            psi += std::fabs(x[o + k]) * std::fabs(m_diagonal[o + k]) +
                   std::fabs(m_f[o + k]) * std::fabs(x[o + k]);
    }
    return psi;
}

void zlAsmKernel::objectiveChange(const double* xOld, const double* x, double& u, double& s) const
{
    zlAsmObjectiveChange(m_blocks, m_offsets, m_sizes, m_f, xOld, x, m_blockWork >= kParallelWork, u, s);
}

// out = A v, block by block.
void zlAsmKernel::blockProduct(const double* v, double* out) const
{
    const int count = static_cast<int>(m_sizes.size());
#pragma omp parallel for schedule(dynamic, 1) if (m_blockWork >= kParallelWork)
    for (int b = 0; b < count; ++b) {
        const zlDenseMatrix& a = *m_blocks[b];
        const int o = m_offsets[b];
        const int m = m_sizes[b];
        int k = 0;
        for (; k + kProductRows <= m; k += kProductRows)
            rowSums(a.values.data() + static_cast<std::size_t>(k) * a.cols, a.cols, m, v + o, out + o + k);
        for (; k < m; ++k) {
            const double* row = a.values.data() + static_cast<std::size_t>(k) * a.cols;
            double sum = 0.0;
            for (int l = 0; l < m; ++l)
                sum += row[l] * v[o + l];
            out[o + k] = sum;
        }
    }
}

// out = sum over rows j in [j0, j1) of coef_j J_j, every element summed in increasing j; the
// columns are split between the threads and J is read row by row.
void zlAsmKernel::combineRows(int j0, int j1, const double* coef, double* out, int cols) const
{
    const int n = cols;
#pragma omp parallel if (double(j1 - j0) * n >= kParallelWork)
    {
        const int threads = omp_get_num_threads();
        const int me = omp_get_thread_num();
        const int chunk = (n + threads - 1) / threads;
        const int c0 = std::min(n, me * chunk);
        const int c1 = std::min(n, c0 + chunk);
        std::fill(out + c0, out + c1, 0.0);
        for (int j = j0; j < j1; ++j)
            addScaled(out + c0, rowJ(j) + c0, c1 - c0, coef[j]);
    }
}

void zlAsmKernel::refreshStart(int q, bool cold)
{
    const int n = m_n;
    std::vector<double>& r = m_gradient;
    std::vector<double>& t = m_transformed;
    if (!cold) {
        m_psiMax = std::max(m_psiMax, solutionScale(m_x));
        blockProduct(m_x, r.data());
        for (int k = 0; k < n; ++k)
            r[k] += m_f[k];
        for (int k = 0; k < q; ++k) {
            const zlIndexPair& pr = m_pairs[m_active[k]];
            if (pr.first >= 0)
                r[pr.first] -= m_forces[k];
            if (pr.second >= 0)
                r[pr.second] += m_forces[k];
            t[k] = -value(m_active[k]);
        }
    } else {
        std::fill(m_x, m_x + n, 0.0);
        std::copy(m_f, m_f + n, r.begin());
        for (int k = 0; k < q; ++k) {
            m_forces[k] = 0.0;
            t[k] = m_gaps[m_active[k]];
        }
        m_psiMax = 0.0;
    }
}

// The Newton correction for the current active set from the current point (from x = 0 when
// cold), repeated without the first active constraint left with a negative force until none is.
void zlAsmKernel::refresh(int& q, bool cold, int /*pass*/)
{
    const int n = m_n;
    std::vector<double>& r = m_gradient;
    std::vector<double>& t = m_transformed;
    std::vector<double>& y = m_y;
    std::vector<double>& ay = m_product;
    std::vector<double>& step = m_step;
    for (;;) {
        refreshStart(q, cold);
        // The step that puts the active constraints on their bounds, and the gradient after it.
        if (q > 0) {
            if (!m_unit) {
                forwardSolve(q, t.data(), y.data());
                combineRows(0, q, y.data(), step.data(), n);
                for (int c = 0; c < n; ++c)
                    m_x[c] += step[c];
            } else {
                std::fill(step.begin(), step.end(), 0.0);
                for (int k = 0; k < q; ++k) {
                    const int c = m_active[k];
                    const int u = m_unknown[c];
                    step[u] = m_sign[c] * t[k];
                    m_x[u] += step[u];
                }
            }
            blockProduct(step.data(), ay.data());
            for (int c = 0; c < n; ++c)
                r[c] += ay[c];
        }
        if (!m_unit) {
            transformGradient(r.data(), t.data());
            if (q < n) {
                combineRows(q, n, t.data(), step.data(), n);
                for (int c = 0; c < n; ++c)
                    m_x[c] -= step[c];
            }
            if (q > 0) {
                double unused = 0.0;
                backSolve(q, t.data(), m_v.data(), false, 0.0, unused);
                for (int k = 0; k < q; ++k)
                    m_forces[k] += m_v[k];
            }
        } else if (!m_tableau.started()) {
            // Nothing is swept: the step is -J^T J r.
            transformGradient(r.data(), t.data());
            combineRows(0, n, t.data(), step.data(), n);
            for (int c = 0; c < n; ++c)
                m_x[c] -= step[c];
        } else {
            // On the tableau the free unknowns take the minimum of F with the active ones fixed,
            // and the forces are the gradient at the active unknowns.
            m_tableau.flush();
            for (int c = 0; c < n; ++c)
                ay[c] = m_tableau.swept(c) ? 0.0 : r[c];
            m_tableau.accumulateFreeRows(ay.data(), y.data());
            for (int c = 0; c < n; ++c)
                if (!m_tableau.swept(c))
                    m_x[c] -= y[c];
            for (int k = 0; k < q; ++k) {
                const int c = m_active[k];
                const int u = m_unknown[c];
                m_forces[k] += m_sign[c] * (r[u] + y[u]);
            }
        }
        m_psiMax = std::max(m_psiMax, solutionScale(m_x));
        const int negative = firstNegative(q);
        if (negative < 0)
            return;
        if (m_unit) {
            dropTableau(negative, q);
        } else {
            deleteConstraint(negative, q, q);
            --q;
        }
        cold = false;
    }
}

// Drops blocking position l while constraint p is being added: R is counted with the normal's
// column, which then moves into the slot of the new last column and is rotated again.
void zlAsmKernel::dropAndShift(int l, int& q)
{
    deleteConstraint(l, q + 1, q);
    --q;
    noteWritten(static_cast<std::size_t>(q) * (q + 1) / 2 + m_n);
    std::memmove(column(q), column(q + 1), sizeof(double) * m_n);
    rotateNormal(q, column(q));
}

// Column q of R for constraint p: its normal through J, rotated below row q (none is left below
// when q = n).
void zlAsmKernel::newColumn(int p, int q)
{
    const int n = m_n;
    const int a = m_pairs[p].first;
    const int b = m_pairs[p].second;
    noteWritten(static_cast<std::size_t>(q) * (q + 1) / 2 + n);
    double* d = column(q);
    for (int i = 0; i < n; ++i) {
        const double* row = rowJ(i);
        d[i] = (a >= 0 ? row[a] : 0.0) - (b >= 0 ? row[b] : 0.0);
    }
    if (q < n)
        rotateNormal(q, d);
}

// N = |J_q| / scale_p.
double zlAsmKernel::rowNorm(int p, int q) const
{
    const int n = m_n;
    const double* row = rowJ(q);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += row[i] * row[i];
    return std::sqrt(sum) / m_scale[p];
}

// Before the step loop: |J(q, a)| + |J(q, b)| above the threshold and J(q, a) - J(q, b) lost
// against N.
bool zlAsmKernel::dependentBefore(int p, int q) const
{
    const int a = m_pairs[p].first;
    const int b = m_pairs[p].second;
    const double* row = rowJ(q);
    const double sum = (a >= 0 ? row[a] : 0.0) - (b >= 0 ? row[b] : 0.0);
    const double abs = (a >= 0 ? std::fabs(row[a]) : 0.0) + (b >= 0 ? std::fabs(row[b]) : 0.0);
    return abs > kSelectionThreshold && negligible(rowNorm(p, q), sum);
}

// x += k J_q.
void zlAsmKernel::step(int q, double k, double /*t*/)
{
    const int n = m_n;
    const double* jq = rowJ(q);
    for (int i = 0; i < n; ++i)
        m_x[i] += k * jq[i];
}

// The tableau mode needs every constraint to bound one unknown that no other constraint bounds.
bool zlAsmKernel::unitNormals()
{
    const int n = m_n;
    const int m = m_m;
    m_unknown.assign(std::max(m, 0), -1);
    m_sign.assign(std::max(m, 0), 0.0);
    if (m <= 0 || n <= 0)
        return false;
    std::vector<char> used(n, 0);
    for (int c = 0; c < m; ++c) {
        const int a = m_pairs[c].first;
        const int b = m_pairs[c].second;
        if ((a >= 0) == (b >= 0))
            return false;
        const int u = a >= 0 ? a : b;
        if (u >= n || used[u])
            return false;
        used[u] = 1;
        m_unknown[c] = u;
        m_sign[c] = a >= 0 ? 1.0 : -1.0;
    }
    m_column.assign(n, 0.0);
    m_other.assign(n, 0.0);
    return true;
}

// T = A^-1 from J, swept on the q active unknowns. A^-1 is kept in R's array (lower triangle,
// packed) until the end of the run, when R is formed from it. False when the tableau's memory
// cannot be had: the run then rotates J and R as in the general case.
bool zlAsmKernel::startTableau(int q)
{
    const int n = m_n;
    if (!m_tableau.start(n, m_j))
        return false;
    m_tableau.copyLower(m_r);
    for (int k = 0; k < q; ++k) {
        const int u = m_unknown[m_active[k]];
        if (m_tableau.swept(u))
            continue;
        m_tableau.column(u, m_column.data());
        if (m_column[u] > 0.0)
            m_tableau.pivot(u, m_column.data());
    }
    return true;
}

// The dual step direction v (R^-1 J n_p of the rotations) from the column of p, and the ratio
// test: the blocking position and its ratio t1, or -1.
int zlAsmKernel::ratioTableau(int p, int q, double sp, double& t1)
{
    const double sp0 = m_sign[p];
    int l = -1;
    for (int k = 0; k < q; ++k) {
        const int c = m_active[k];
        m_v[k] = m_sign[c] * sp0 * m_column[m_unknown[c]];
    }
    for (int k = 0; k < q; ++k) {
        if (!(m_v[k] * sp < 0.0))
            continue;
        const double t = m_forces[k] / m_v[k];
        if (l < 0 || std::fabs(t) < std::fabs(t1)) {
            l = k;
            t1 = t;
        }
    }
    return l;
}

// The swept unknowns' rows of the tableau are not kept: the column of a dropped unknown u comes
// from the free rows, T(free, u), and from T(active, u) = -A(active, u) - T(active, free) A(free, u).
void zlAsmKernel::dropTableau(int l, int& q)
{
    const int c = m_active[l];
    if (m_trace)
        m_trace->push_back(-c - 1);
    m_isActive[c] = 0;
    const int u = m_unknown[c];
    const int n = m_n;
    m_tableau.flush();
    std::vector<double>& x = m_step;
    std::vector<double>& y = m_product;
    std::fill(x.begin(), x.end(), 0.0);
    int b = 0;
    while (b + 1 < static_cast<int>(m_offsets.size()) && m_offsets[b + 1] <= u)
        ++b;
    const bool inBlock = b < static_cast<int>(m_sizes.size()) && u < m_offsets[b] + m_sizes[b];
    const int o = inBlock ? m_offsets[b] : 0;
    const int size = inBlock ? m_sizes[b] : 0;
    const zlDenseMatrix* block = inBlock ? m_blocks[b].get() : nullptr;
    for (int i = 0; i < size; ++i)
        if (!m_tableau.swept(o + i))
            x[o + i] = block->at(i, u - o);
    m_tableau.accumulateFreeRows(x.data(), y.data());
    for (int i = 0; i < n; ++i) {
        if (!m_tableau.swept(i)) {
            m_other[i] = m_tableau.entry(i, u);
        } else {
            const double a = inBlock && i >= o && i < o + size ? block->at(i - o, u - o) : 0.0;
            m_other[i] = -a - y[i];
        }
    }
    m_tableau.pivot(u, m_other.data());
    for (int j = l + 1; j < q; ++j) {
        m_active[j - 1] = m_active[j];
        m_forces[j - 1] = m_forces[j];
    }
    --q;
}

// The addition of p on the tableau. Its column gives what the rotations give: the step in x
// along J_q = s_p T(., k) / Rqq on the free unknowns, Rqq = sqrt(T_kk), and the dual direction
// from the active unknowns' entries.
zlAsmKernel::Step zlAsmKernel::addTableau(int p, double sp, int& q)
{
    if (!m_tableau.started() && !startTableau(q)) {
        m_unit = false;
        return add(p, sp, q);
    }
    // The steps of the shared addition on the tableau column of p's unknown k, held in m_column.
    struct OnTableau {
        zlAsmKernel& s;
        const int k;
        void newColumn(int /*p*/, int /*q*/) { s.m_tableau.column(k, s.m_column.data()); }
        double diagonal(int /*q*/) const { return s.m_column[k] > 0.0 ? std::sqrt(s.m_column[k]) : 0.0; }
        double rowNorm(int p, double rqq) const
        {
            double sum = 0.0;
            for (int i = 0; i < s.m_n; ++i)
                if (!s.m_tableau.swept(i))
                    sum += s.m_column[i] * s.m_column[i];
            return std::sqrt(sum) / rqq / s.m_scale[p];
        }
        bool dependentBefore(int p, int q) const
        {
            const double rqq = diagonal(q);
            return rqq > kSelectionThreshold && negligible(rowNorm(p, rqq), rqq);
        }
        bool dependentNow(int p, int /*q*/, double rqq) const { return negligible(rowNorm(p, rqq), rqq); }
        int ratio(int p, int q, double sp, double& t1) { return s.ratioTableau(p, q, sp, t1); }
        void step(int p, int /*q*/, double kc, double /*t*/, double rqq)
        {
            const double toRow = s.m_sign[p] / rqq;
            for (int i = 0; i < s.m_n; ++i)
                if (!s.m_tableau.swept(i))
                    s.m_x[i] += kc * (toRow * s.m_column[i]);
        }
        void drop(int l, int& q)
        {
            s.dropTableau(l, q);
            s.m_tableau.column(k, s.m_column.data());
        }
        void finish(int p, double up, int& q)
        {
            s.m_tableau.pivot(k, s.m_column.data());
            s.complete(p, up, q);
        }
        void giveUp(int /*q*/) {}
    };
    OnTableau way{*this, m_unknown[p]};
    return addBy(way, p, sp, q);
}

void zlAsmKernel::reuseStorage(std::unique_ptr<zlAsmFinish> previous)
{
    if (previous && previous->m_n == m_n)
        m_tableau.takeStorage(previous->m_tableau);
}

// Hands the tableau and the active unknowns over to the finish, which forms R and J now or, when
// the finish is deferred, when they are first read.
void zlAsmKernel::finishTableau(int q)
{
    if (!m_tableau.started())
        return;
    std::unique_ptr<zlAsmFinish> finish;
    try {
        finish = std::make_unique<zlAsmFinish>();
        finish->m_unknown.resize(std::max(q, 0));
        finish->m_sign.resize(std::max(q, 0));
    } catch (const std::bad_alloc&) {
        // As without the memory for forming them: J and R stay as they are.
        m_tableau.clear();
        return;
    }
    finish->m_n = m_n;
    finish->m_threads = omp_get_max_threads();
    for (int k = 0; k < q; ++k) {
        finish->m_unknown[k] = m_unknown[m_active[k]];
        finish->m_sign[k] = m_sign[m_active[k]];
    }
    std::swap(finish->m_tableau, m_tableau);
    if (m_deferFinish)
        m_finish = std::move(finish);
    else
        finish->settle(m_r, m_j);
}

// R and J as the rotations leave them, formed from the tableau: R is the Cholesky factor of
// N^T A^-1 N over the active constraints in their order, the active rows of J are
// R S [I | T(active, free)] (S the normals' signs), and the rows from q on are a factor of
// T(free, free) = (A_free,free)^-1, zero in the active columns.
void zlAsmFinish::settle(double* r, double* j)
{
    if (!m_tableau.started())
        return;
    const zlThreadCountScope threads(m_threads);
    m_tableau.flush();
    std::vector<int> freeList;
    for (int i = 0; i < m_n; ++i)
        if (!m_tableau.swept(i))
            freeList.push_back(i);
    // Without the memory for the factors' work matrices, J and R stay as they are: a later cold
    // solve is unaffected, a warm start from them is not valid.
    try {
        activeRows(r, j, freeList);
        nullRows(j, freeList);
    } catch (const std::bad_alloc&) {
    }
    m_tableau.clear();
    std::vector<int>().swap(m_unknown);
    std::vector<double>().swap(m_sign);
}

void zlAsmFinish::activeRows(double* r, double* j, const std::vector<int>& freeList)
{
    const int q = static_cast<int>(m_unknown.size());
    if (q <= 0)
        return;
    const int n = m_n;
    const int live = static_cast<int>(freeList.size());
    const std::vector<int>& unknown = m_unknown;
    const std::vector<double>& sign = m_sign;
    zlDenseMatrix rp = zlDenseMatrix::packed(q);
    {
        zlDenseMatrix g(q, q);
#pragma omp parallel for schedule(dynamic, 64) if (double(q) * q >= kParallelWork)
        for (int k = 0; k < q; ++k)
            for (int l = 0; l <= k; ++l) {
                const int a = std::max(unknown[k], unknown[l]);
                const int b = std::min(unknown[k], unknown[l]);
                g.at(k, l) = sign[k] * sign[l] * r[static_cast<std::size_t>(a) * (a + 1) / 2 + b];
            }
        zlBlockCholesky({q}, {&g}, rp);
    }
    auto rValue = [&rp](int i, int k) { return rp.values[static_cast<std::size_t>(k) * (k + 1) / 2 + i]; };
    // C_free = U Z, U(i, k) = R(i, k) s_k, Z = T(active unknowns, free unknowns).
    const int ldc = (live + 15) / 16 * 16;
    std::vector<double> cFree(static_cast<std::size_t>((q + 7) / 8 * 8) * std::max(ldc, 16), 0.0);
    if (live > 0) {
        std::vector<double> u(static_cast<std::size_t>(q) * q, 0.0);
        std::vector<double> z(static_cast<std::size_t>(q) * live);
#pragma omp parallel for schedule(static) if (double(q) * (q + live) >= kParallelWork)
        for (int k = 0; k < q; ++k) {
            double* uk = u.data() + static_cast<std::size_t>(k) * q;
            for (int i = 0; i <= k; ++i)
                uk[i] = rValue(i, k) * sign[k];
        }
        // T(active, free) from the free rows.
#pragma omp parallel for schedule(static) if (double(q) * live >= kParallelWork)
        for (int c = 0; c < live; ++c) {
            for (int k = 0; k < q; ++k)
                z[static_cast<std::size_t>(k) * live + c] = m_tableau.entry(freeList[c], unknown[k]);
        }
        zlAsmTileProduct(q, live, q, u.data(), q, q, z.data(), live, live, cFree.data(), ldc, 1, false);
    }
#pragma omp parallel for schedule(static) if (double(q) * n >= kParallelWork)
    for (int i = 0; i < q; ++i) {
        double* row = j + static_cast<std::size_t>(i) * n;
        std::fill(row, row + n, 0.0);
        for (int k = i; k < q; ++k)
            row[unknown[k]] = rValue(i, k) * sign[k];
        const double* ci = cFree.data() + static_cast<std::size_t>(i) * ldc;
        for (int c = 0; c < live; ++c)
            row[freeList[c]] = ci[c];
    }
    std::copy(rp.values.begin(), rp.values.begin() + static_cast<std::size_t>(q) * (q + 1) / 2, r);
}

void zlAsmFinish::nullRows(double* j, const std::vector<int>& freeList)
{
    const int q = static_cast<int>(m_unknown.size());
    const int n = m_n;
    const int live = static_cast<int>(freeList.size());
    if (live == 0)
        return;
    zlDenseMatrix lp = zlDenseMatrix::packed(live);
    {
        zlDenseMatrix mm(live, live);
#pragma omp parallel for schedule(dynamic, 64) if (double(live) * live >= kParallelWork)
        for (int a = 0; a < live; ++a) {
            for (int b = 0; b <= a; ++b)
                mm.at(a, b) = m_tableau.entry(freeList[a], freeList[b]);
        }
        m_tableau.clear();
        zlBlockCholesky({live}, {&mm}, lp);
    }
    const int rows = std::min(live, n - q);
#pragma omp parallel for schedule(dynamic, 16) if (double(live) * n >= kParallelWork)
    for (int i = 0; i < rows; ++i) {
        double* row = j + static_cast<std::size_t>(q + i) * n;
        std::fill(row, row + n, 0.0);
        for (int c = i; c < live; ++c)
            row[freeList[c]] = lp.values[static_cast<std::size_t>(c) * (c + 1) / 2 + i];
    }
}

zlAsmEnd zlAsmKernel::run(int& q, bool cold)
{
    const int n = m_n;
    startRun(q, cold);
    for (std::vector<double>* v : {&m_gradient, &m_transformed, &m_y, &m_step, &m_product})
        v->assign(n, 0.0);
    m_v.assign(n + 1, 0.0);
    m_diagonal.assign(n, 0.0);
    for (std::size_t b = 0; b < m_sizes.size(); ++b)
        for (int k = 0; k < m_sizes[b]; ++k)
            m_diagonal[m_offsets[b] + k] = m_blocks[b]->at(k, k);
    m_finish.reset();
    m_unit = unitNormals();
    // The tableau's R is formed over the whole array.
    if (m_unit)
        noteWritten(zlPackedSize(n));
    if (m_unit && q > 0 && !startTableau(q))
        m_unit = false;
    const zlAsmEnd end = passes(q, cold);
    if (m_unit)
        finishTableau(q);
    return end;
}

// Whether a completion refreshes: always in the second pass; in the first when the solution
// scale psi falls below the ratio of its largest value.
bool zlAsmKernel::refreshByScale(int pass, int /*q*/)
{
    const double psi = solutionScale(m_x);
    m_psiMax = std::max(m_psiMax, psi);
    return pass == 2 || psi < m_refreshRatio * m_psiMax;
}

void zlEndAsmSolve(zlQuadraticProblem& t, const zlQuadraticProblem& primal, zlAsmEnd end, int q,
                   double seconds)
{
    t.status = zlStatusOk;
    if (end == zlAsmEnd::Infeasible)
        t.status = zlStatusAsmInfeasible;
    else if (end == zlAsmEnd::SelectionLimit)
        t.status = zlStatusAsmSelectionLimit;
    zlWriteThreadLine();
    zlProgramLog().writeLine(zlMethodLine("\n ASM type:", t, q, seconds));
    if (t.status == zlStatusAsmInfeasible)
        zlProgramLog().writeLine("\nASM: infeasible constraints");
    else if (t.status == zlStatusAsmSelectionLimit)
        zlProgramLog().writeLine("\nASM: selection limit reached");
    if (t.status == zlStatusOk) {
        QString fault;
        t.status = zlSolveResultFault(t, primal, primal.pairs, primal.gaps, t.forces, 0, fault);
        if (t.status != zlStatusOk)
            zlProgramLog().writeLine(zlSolveFaultLine(" ASM", t, fault));
    }
}

void zlQuadraticProblem::solveAsm(zlQuadraticProblem& t, zlQuadraticProblem& primal,
                                  const zlQuadraticProblem& dual, bool warm)
{
    zlStopwatch clock;
    const int n = t.size;
    // The run rotates the factors in place.
    t.takeBackFactors();
    t.writeKeptCurrent();
    // A warm start reads R and J; a cold one starts again from J as it is.
    if (warm)
        t.settleFactors();
    if (!zlAsmWorkMatricesHeld(t, t.pairs, t.gaps, t.cnum)) {
        t.status = zlStatusAsmNoWorkMatrices;
        zlProgramLog().writeLine(zlSolveFaultLine(" ASM", t, "no work matrices of the problem's size"));
        return;
    }
    if (!zlAsmInputsUsable(t, primal, dual, t.pairs, t.gaps, t.cnum, true, true))
        return;
    int q = warm ? std::min(static_cast<int>(t.activeSet.size()), n) : 0;
    t.forces.resize(t.cnum, 0.0);
    t.activeSet.resize(n);
    if (static_cast<int>(t.activeForces.size()) < n)
        t.activeForces.resize(n, 0.0);
    t.solution.resize(n, 0.0);

    // R and J of the last solve are given up (the run starts again from J as it is); the storage
    // of its tableau serves this run.
    std::unique_ptr<zlAsmFinish> previous = std::move(t.m_pendingFactors);
    zlFactorRotation rotation = t.factors.rotate();
    zlAsmKernel kernel(n, t.cnum, t.pairs.data(), t.gaps.data(), t.linearTerm.data(), t.blocks, t.blockSizes,
                       rotation.packed()->values.data(), rotation.inverse()->values.data(), t.solution.data(),
                       t.activeSet.data(), t.activeForces.data());
    kernel.reuseStorage(std::move(previous));
    kernel.setDeferredFinish(true);
    const zlAsmEnd end = kernel.run(q, !warm);
    rotation.close(kernel.writtenPrefix());
    t.m_pendingFactors = kernel.takeFinish();
    t.activeSet.resize(q);

    if (t.isDual) {
        for (int i = 0; i < n; ++i) {
            double& x = t.solution[i];
            if (std::fabs(x) < kForceZero)
                x = 0.0;
            x = -x;
            t.forces[i] = x;
        }
    } else {
        t.scatterForces(t.forces, 0);
    }
    const double seconds = clock.seconds();
    dual.recoverDisplacements(primal.pairs, t.forces, primal.linearTerm, 1.0, primal.solution, 0);

    zlEndAsmSolve(t, primal, end, q, seconds);
}
