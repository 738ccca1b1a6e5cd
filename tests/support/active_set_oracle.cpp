// The reference active-set kernel (see the header).
#include "active_set_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <omp.h>

namespace
{

// A float literal widened to double keeps its single-precision rounding, so these two differ
// slightly from 1e-10 and 1e-25 written as doubles. Dropping the suffix would shift the
// comparisons.
const double kSelectionThreshold = static_cast<double>(1e-10f);
const double kForceZero = static_cast<double>(1e-25f);
// The normal of a constraint on two unknowns has entries 1 and -1 and so length sqrt(2). This
// factor turns its violation into a distance comparable with that of a one-unknown constraint.
const double kHalfRoot = 1.0 / std::sqrt(2.0);
// Counted over both passes of one run, since the counter is set only at the start of run.
constexpr long kSelectionLimit = 100000;
// Loops over fewer elements than this stay on the calling thread: waking the threads costs more.
constexpr double kParallelWork = 1 << 20;

// A rotation's cosine and sine from the pair (c, b), with e = |(c, b)| computed without overflow.
void rotation(double c, double b, double& cs, double& sn, double& e)
{
    // Dividing by the larger magnitude keeps the squares in range: (3, 4) gives h = 4, e = 4
    // sqrt(1 + 0.5625) = 5, cs = 0.6, sn = 0.8. A pair of zeros would divide zero by zero, which
    // is why rotateNormal skips a zero b.
    const double h = std::max(std::fabs(c), std::fabs(b));
    e = h * std::sqrt((b / h) * (b / h) + (c / h) * (c / h));
    cs = c / e;
    sn = b / e;
}

// Rotates two rows over the columns [c0, c1): (lo, hi) become (lo c + hi s, hi c - lo s).
// Element by element, unfused: every clone gives the same bits.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
rotateRows(double* __restrict lo, double* __restrict hi, int c0, int c1, double c, double s)
{
    // Both old values are read before either is written, since each result needs both. With c =
    // 0.6 and s = 0.8 the pair (3, 4) becomes (5, 0).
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

// Treats a diagonal that adds nothing to N = |J_q| / scale as zero.
bool negligible(double n, double sum)
{
    // The test is made in rounded arithmetic, so it adapts to the size of n. Two steps are needed
    // because one tenth may just round up to the next double: for n = 1 and a = 1.2e-15, both 1 +
    // 0.1a and 1 + 0.2a round to the same neighbour of 1, and the second comparison still reports
    // a as negligible.
    const double a = std::fabs(sum);
    return n + 0.1 * a <= n || n + 0.2 * a <= n + 0.1 * a;
}

} // namespace

// The arrays and the block list are held by pointer or reference, so they must outlive the kernel,
// and run changes r, j, x, active and activeForces in place.
zlAsmOracleKernel::zlAsmOracleKernel(int n, int m, const zlIndexPair* pairs, const double* gaps,
                                     const double* f,
                                     const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                                     const std::vector<int>& blockSizes, double* r, double* j, double* x,
                                     int* active, double* activeForces)
    : m_n(n), m_m(m), m_pairs(pairs), m_gaps(gaps), m_f(f), m_blocks(blocks), m_r(r), m_j(j), m_x(x),
      m_active(active), m_forces(activeForces)
{
    int o = 0;
    for (std::size_t b = 0; b < blockSizes.size() && b < blocks.size() && o < n; ++b) {
        // The last block is cut to what is left of n: sizes {3, 4} with n = 5 give sizes 3 and 2
        // at offsets 0 and 3.
        const int size = std::min(blockSizes[b], n - o);
        m_sizes.push_back(size);
        m_offsets.push_back(o);
        m_blockWork += static_cast<double>(size) * size;
        o += size;
    }
}

double zlAsmOracleKernel::value(int c) const
{
    // A negative index marks an absent side and contributes zero. The result is the slack,
    // negative when the constraint is violated.
    const int a = m_pairs[c].first;
    const int b = m_pairs[c].second;
    return (a >= 0 ? m_x[a] : 0.0) - (b >= 0 ? m_x[b] : 0.0) - m_gaps[c];
}

// A violation counts only if adding it to the size of the terms it came from changes the rounded
// sum, and adding half as much again changes it further. This keeps rounding noise from being
// selected as a violation.
bool zlAsmOracleKernel::significant(int c, double s) const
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

void zlAsmOracleKernel::forwardSolve(int q, const double* t, double* y) const
{
    // Column i of R is row i of its transpose, so each inner loop reads contiguous memory. The
    // diagonal entries must not be zero.
    for (int i = 0; i < q; ++i) {
        const double* col = column(i);
        double sum = t[i];
        for (int j = 0; j < i; ++j)
            sum -= col[j] * y[j];
        y[i] = sum / col[i];
    }
}

void zlAsmOracleKernel::transformGradient(const double* r, double* t) const
{
    const int n = m_n;
#pragma omp parallel for schedule(static) if (double(n) * n >= kParallelWork)
    for (int i = 0; i < n; ++i) {
        const double* row = rowJ(i);
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += row[k] * r[k];
        t[i] = sum;
    }
}

// The vector v shows how the active forces react to the new normal: a step t lowers force k by t
// v[k]. The caller's t1 is left untouched when nothing blocks.
int zlAsmOracleKernel::backSolve(int q, const double* d, double* v, bool ratio, double sp, double& t1) const
{
    // Column-oriented substitution: each column of R is contiguous.
    std::copy(d, d + q, v);
    for (int k = q - 1; k >= 0; --k) {
        const double* col = column(k);
        v[k] /= col[k];
        // Only the k entries above the diagonal change, so v[k] is already final when it serves as
        // the factor.
        subtractScaled(v, col, k, v[k]);
    }
    if (!ratio)
        return -1;
    int l = -1;
    for (int k = 0; k < q; ++k) {
        // sp is negative for a violated constraint, so only positive v[k], whose forces shrink,
        // can block.
        if (!(v[k] * sp < 0.0))
            continue;
        const double t = m_forces[k] / v[k];
        // The smallest ratio wins, and a tie keeps the lower position. Forces {2, 3} with v = {1,
        // 2} give ratios 2 and 1.5, so position 1 blocks at t1 = 1.5.
        if (l < 0 || std::fabs(t) < std::fabs(t1)) {
            l = k;
            t1 = t;
        }
    }
    return l;
}

// Applies a sequence of rotations to pairs of rows of J in order, the columns split once
// between the threads. Rotation i acts on rows (rows[i] - 1, rows[i]) with (cos, sin) =
// cs[2i], cs[2i+1].
void zlAsmOracleKernel::applyRotations(const std::vector<int>& rows, const std::vector<double>& cs)
{
    const int n = m_n;
    const int count = static_cast<int>(rows.size());
    if (count == 0)
        return;
#pragma omp parallel if (double(count) * n >= kParallelWork)
    {
        const int threads = omp_get_num_threads();
        const int me = omp_get_thread_num();
        // Rounding up covers all columns, and the clamps make surplus ranges empty: n = 5 on 4
        // threads gives [0, 2), [2, 4), [4, 5) and [5, 5).
        const int chunk = (n + threads - 1) / threads;
        const int c0 = std::min(n, me * chunk);
        const int c1 = std::min(n, c0 + chunk);
        // Neighbouring rotations share a row, so their order matters. Each thread runs the whole
        // sequence on its own columns and needs no waiting between rotations.
        for (int i = 0; i < count; ++i)
            rotateRows(rowJ(rows[i] - 1), rowJ(rows[i]), c0, c1, cs[2 * i], cs[2 * i + 1]);
    }
}

void zlAsmOracleKernel::rotateNormal(int q, double* d)
{
    std::vector<int> rows;
    std::vector<double> cs;
    // Working upwards folds each entry into the one above, so d[q] ends up holding the length of
    // the old d[q .. n-1] while the first q entries stay as they were. The same rotations must
    // reach J, or d would no longer equal J times the normal.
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
    applyRotations(rows, cs);
}

void zlAsmOracleKernel::deleteConstraint(int l, int cols, int q)
{
    if (m_trace)
        m_trace->push_back(-m_active[l] - 1);
    // The flag and the trace entry need the constraint's index, so both come before the shift
    // below overwrites position l.
    m_isActive[m_active[l]] = 0;
    std::vector<int> rows;
    std::vector<double> cs;
    // Moving column j one slot left leaves one entry below the diagonal. The rotation of rows j -
    // 1 and j folds it into the new diagonal, and the columns further right must take the same
    // rotation. With cols = q + 1 that includes the normal waiting in column q.
    for (int j = l + 1; j < q; ++j) {
        double* from = column(j);
        double* to = column(j - 1);
        double c, s, e;
        rotation(from[j - 1], from[j], c, s, e);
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
        m_active[j - 1] = m_active[j];
        m_forces[j - 1] = m_forces[j];
    }
    applyRotations(rows, cs);
}

double zlAsmOracleKernel::solutionScale(const double* x) const
{
    const int count = static_cast<int>(m_sizes.size());
    double psi = 0.0;
    for (int b = 0; b < count; ++b) {
        const zlDenseMatrix& a = *m_blocks[b];
        const int o = m_offsets[b];
        // The terms are absolute values and cannot cancel, so a small sum means a small solution.
        // run compares it with its largest value so far.
        for (int k = 0; k < m_sizes[b]; ++k)
            psi += std::fabs(x[o + k]) * std::fabs(a.at(k, k)) + std::fabs(m_f[o + k]) * std::fabs(x[o + k]);
    }
    return psi;
}

// Uses 2 (F(x) - F(xOld)) = (x - xOld)^T (A (x + xOld) + 2 f), valid for symmetric A, instead of
// subtracting two nearly equal objectives. For A = 2, f = -1, xOld = 0 and x = 0.5, inner is -1,
// so u = -0.5 and s = 0.5 * (2 + 1) = 1.5.
void zlAsmOracleKernel::objectiveChange(const double* xOld, const double* x, double& u, double& s) const
{
    const int count = static_cast<int>(m_sizes.size());
    double uSum = 0.0, sSum = 0.0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : uSum, sSum) if (m_blockWork >= kParallelWork)
    for (int b = 0; b < count; ++b) {
        const zlDenseMatrix& a = *m_blocks[b];
        const int o = m_offsets[b];
        const int m = m_sizes[b];
        for (int k = 0; k < m; ++k) {
            double inner = 2.0 * m_f[o + k];
            double magnitude = std::fabs(2.0 * m_f[o + k]);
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

// out = A v, block by block.
void zlAsmOracleKernel::blockProduct(const double* v, double* out) const
{
    const int count = static_cast<int>(m_sizes.size());
#pragma omp parallel for schedule(dynamic, 1) if (m_blockWork >= kParallelWork)
    for (int b = 0; b < count; ++b) {
        const zlDenseMatrix& a = *m_blocks[b];
        const int o = m_offsets[b];
        const int m = m_sizes[b];
        for (int k = 0; k < m; ++k) {
            // The stride is the matrix's own column count, which exceeds m when the last block was
            // cut. out must not overlap v, since v is read while out is written.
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
void zlAsmOracleKernel::combineRows(int j0, int j1, const double* coef, double* out) const
{
    const int n = m_n;
#pragma omp parallel if (double(j1 - j0) * n >= kParallelWork)
    {
        const int threads = omp_get_num_threads();
        const int me = omp_get_thread_num();
        const int chunk = (n + threads - 1) / threads;
        const int c0 = std::min(n, me * chunk);
        const int c1 = std::min(n, c0 + chunk);
        // Each thread clears its own slice first, so an empty row range yields zeros.
        std::fill(out + c0, out + c1, 0.0);
        for (int j = j0; j < j1; ++j)
            addScaled(out + c0, rowJ(j) + c0, c1 - c0, coef[j]);
    }
}

// Solves again for x and the forces with the active constraints held as equalities, correcting the
// current values or starting from zero when cold. It first moves x onto the constraints, then
// minimises in the free directions, then corrects the forces. While a force comes out negative,
// that constraint is dropped and the solve repeats, so q may return smaller.
void zlAsmOracleKernel::refresh(int& q, bool cold)
{
    const int n = m_n;
    std::vector<double>& r = m_gradient;
    std::vector<double>& t = m_transformed;
    std::vector<double>& y = m_y;
    std::vector<double>& ay = m_product;
    std::vector<double>& step = m_step;
    for (;;) {
        if (!cold) {
            m_psiMax = std::max(m_psiMax, solutionScale(m_x));
            // r becomes A x + f minus the active normals times their forces, which is zero at an
            // exact solution. t holds what each active constraint lacks.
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
            // Forgetting the old maximum makes later shrink tests relative to the fresh solution.
            m_psiMax = 0.0;
        }
        if (q > 0) {
            // The first q rows of J, weighted by y, change the active slacks by exactly t in exact
            // arithmetic.
            forwardSolve(q, t.data(), y.data());
            combineRows(0, q, y.data(), step.data());
            for (int c = 0; c < n; ++c)
                m_x[c] += step[c];
            // The gradient must follow the move of x before it is transformed below, where t is
            // reused for the result.
            blockProduct(step.data(), ay.data());
            for (int c = 0; c < n; ++c)
                r[c] += ay[c];
        }
        transformGradient(r.data(), t.data());
        // The rows of J from q on are orthogonal to the active normals, so this step leaves their
        // slacks alone. With q == n no free direction remains.
        if (q < n) {
            combineRows(q, n, t.data(), step.data());
            for (int c = 0; c < n; ++c)
                m_x[c] -= step[c];
        }
        if (q > 0) {
            double unused = 0.0;
            backSolve(q, t.data(), m_v.data(), false, 0.0, unused);
            for (int k = 0; k < q; ++k)
                m_forces[k] += m_v[k];
        }
        m_psiMax = std::max(m_psiMax, solutionScale(m_x));
        int negative = -1;
        // Only the first negative force is dropped per round, because the others change once it is
        // gone.
        for (int k = 0; k < q && negative < 0; ++k)
            if (m_forces[k] < 0.0)
                negative = k;
        if (negative < 0)
            return;
        deleteConstraint(negative, q, q);
        --q;
        // The next round corrects the x and forces just found instead of starting from zero, and
        // as q falls each time the loop ends.
        cold = false;
    }
}

// Drops blocking position l while constraint p is being added: R is counted with the normal's
// column, which then moves into the slot of the new last column and is rotated again.
void zlAsmOracleKernel::dropAndShift(int l, int& q)
{
    deleteConstraint(l, q + 1, q);
    --q;
    // Source and target overlap when n > q + 1, hence memmove. The deletion has left the normal
    // one entry too long, and rotateNormal folds that entry into d[q].
    std::memmove(column(q), column(q + 1), sizeof(double) * m_n);
    rotateNormal(q, column(q));
}

// A step in the forces alone, for a normal that adds nothing new to the active ones: false
// when no active force blocks it.
bool zlAsmOracleKernel::dualStep(int& q, double sp, double& up)
{
    double t1 = 0.0;
    // Expects the rotated normal in column q. On failure the forces, R and J are still unchanged.
    const int l = backSolve(q, column(q), m_v.data(), true, sp, t1);
    if (l < 0)
        return false;
    for (int k = 0; k < q; ++k) {
        m_forces[k] -= t1 * m_v[k];
        // The blocking force should land on zero, but rounding can carry it slightly below.
        if (m_forces[k] < 0.0)
            m_forces[k] = 0.0;
    }
    up += t1;
    dropAndShift(l, q);
    return true;
}

void zlAsmOracleKernel::complete(int p, double up, int& q)
{
    if (m_trace)
        m_trace->push_back(p);
    // Column q of R must already hold the normal in its final form, since raising q makes it part
    // of the triangle.
    m_active[q] = p;
    m_forces[q] = up;
    m_isActive[p] = 1;
    ++q;
}

// Raises constraint p to zero slack by steps in x and the forces together. A step that would make
// an active force negative is cut short, that constraint is dropped, and the rest of the violation
// is tried again.
zlAsmOracleKernel::Step zlAsmOracleKernel::add(int p, double sp, int& q)
{
    const int n = m_n;
    const int a = m_pairs[p].first;
    const int b = m_pairs[p].second;
    double* d = column(q);
    // The normal has at most two nonzero entries, so J times it is a difference of two columns of
    // J.
    for (int i = 0; i < n; ++i) {
        const double* row = rowJ(i);
        d[i] = (a >= 0 ? row[a] : 0.0) - (b >= 0 ? row[b] : 0.0);
    }
    double up = 0.0;
    // With n constraints active there is no row q of J to step along, so p can enter only if a
    // force step frees a slot.
    if (q == n) {
        if (!dualStep(q, sp, up))
            return Step::Infeasible;
        complete(p, up, q);
        return Step::Completed;
    }
    rotateNormal(q, d);
    d = column(q);
    const double scaleP = m_scale[p];
    // Dividing by the scale multiplies by the length of the normal, giving an upper bound on the
    // product of J_q with it. Row q is looked up at each call, so the value follows q after a
    // drop.
    auto rowNorm = [&]() {
        const double* row = rowJ(q);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += row[i] * row[i];
        return std::sqrt(sum) / scaleP;
    };
    if (q > 0) {
        const double* row = rowJ(q);
        // The product is formed again from the rotated J rather than taken from d[q]. Large terms
        // that cancel to almost nothing show that the normal depends on the active ones.
        const double sum = (a >= 0 ? row[a] : 0.0) - (b >= 0 ? row[b] : 0.0);
        const double abs = (a >= 0 ? std::fabs(row[a]) : 0.0) + (b >= 0 ? std::fabs(row[b]) : 0.0);
        if (abs > kSelectionThreshold && negligible(rowNorm(), sum)) {
            if (!dualStep(q, sp, up))
                return Step::Infeasible;
        }
    }
    for (;;) {
        // Each repeat follows a drop, which changes q, the column and its diagonal, so all are
        // read again. Since q falls by one each time, the loop ends.
        d = column(q);
        const double rqq = d[q];
        // A normal that is (almost) a combination of the active ones is never divided by.
        if (rqq == 0.0 || (q > 0 && negligible(rowNorm(), rqq))) {
            if (q == 0 || !dualStep(q, sp, up))
                return Step::Infeasible;
            continue;
        }
        // t2 is the force step that closes the whole violation: sp = -2 and rqq = 2 give t2 = 0.5
        // and k = 1, and moving x by k J_q raises the slack by k rqq = 2.
        const double t2 = -sp / (rqq * rqq);
        double k = -sp / rqq;
        double t = t2;
        int l = -1;
        bool partial = false;
        if (q > 0) {
            double t1 = 0.0;
            l = backSolve(q, d, m_v.data(), true, sp, t1);
            if (l >= 0) {
                // rho is the share of the violation left after the shorter step. With t2 = 0.5 and
                // t1 = 0.25 it is 0.5, so k = 0.5 and sp goes from -2 to -1. If t1 is not below
                // t2, the full step comes first and nothing is dropped.
                const double rho = 1.0 - t1 / t2;
                if (rho > 0.0) {
                    partial = true;
                    t = t1;
                    k = rqq * t1;
                    sp = sp * rho;
                }
            }
        }
        const double* jq = rowJ(q);
        for (int i = 0; i < n; ++i)
            m_x[i] += k * jq[i];
        // The new constraint's force adds up over the partial steps and is stored only on
        // completion.
        up += t;
        if (q == 0) {
            complete(p, up, q);
            return Step::Completed;
        }
        for (int i = 0; i < q; ++i) {
            m_forces[i] -= t * m_v[i];
            if (m_forces[i] < 0.0)
                m_forces[i] = 0.0;
        }
        if (!partial) {
            complete(p, up, q);
            return Step::Completed;
        }
        dropAndShift(l, q);
    }
}

// Runs two passes of picking the most violated constraint and adding it. The first refreshes only
// when the solution shrinks sharply, the second starts from a warm refresh and refreshes after
// each addition. The end reported is the second pass's, unless the selection limit stops the run.
zlAsmEnd zlAsmOracleKernel::run(int& q, bool cold)
{
    const int n = m_n;
    const int m = m_m;
    m_scale.assign(m, 1.0);
    m_isActive.assign(m, 0);
    for (std::vector<double>* v : {&m_gradient, &m_transformed, &m_y, &m_step, &m_product})
        v->assign(n, 0.0);
    m_v.assign(n + 1, 0.0);
    m_xOld.assign(n, 0.0);
    for (int c = 0; c < m; ++c)
        if (m_pairs[c].first >= 0 && m_pairs[c].second >= 0)
            m_scale[c] = kHalfRoot;
    if (cold)
        q = 0;
    for (int k = 0; k < q; ++k)
        m_isActive[m_active[k]] = 1;

    m_counter = 1;
    // Negative values delay the stagnation test. With n = 20 the 20th selection takes the
    // snapshot, the 23rd compares against it, and later comparisons follow every three selections.
    int window = -std::max(n, 10);
    int pass = 1;
    m_psiMax = 0.0;
    bool refreshNow = true;
    bool refreshCold = cold;
    for (;;) {
        // Comes before the selection because it may move x and drop constraints, which changes the
        // slacks and flags read there.
        if (refreshNow) {
            refresh(q, refreshCold);
            refreshNow = false;
        }
        int p = -1;
        double best = 0.0;
        double sp = 0.0;
        for (int c = 0; c < m; ++c) {
            if (m_isActive[c])
                continue;
            const double s = value(c);
            const double w = -s * m_scale[c];
            // The strict comparison keeps the lowest index on a tie, and best stays zero when no
            // violation is significant.
            if (w > best && significant(c, s)) {
                best = w;
                p = c;
                sp = s;
            }
        }
        zlAsmEnd end = zlAsmEnd::Converged;
        bool passEnds = best <= kSelectionThreshold;
        if (!passEnds) {
            ++window;
            if (window == 0)
                std::copy(m_x, m_x + n, m_xOld.begin());
            if (window == 3) {
                double u = 0.0, s = 0.0;
                objectiveChange(m_xOld.data(), m_x, u, s);
                // Each addition should raise the objective. A change that is negative, or too
                // small to register beside its terms, means the steps no longer make progress.
                if (s + u <= s || s + 1.5 * u <= s + u) {
                    passEnds = true;
                    end = zlAsmEnd::Stagnated;
                } else {
                    window = 0;
                    std::copy(m_x, m_x + n, m_xOld.begin());
                }
            }
        }
        if (!passEnds) {
            // Starting from 1, the counter stops the run at the 100000th selection, before that
            // constraint is added and without a second pass.
            if (++m_counter > kSelectionLimit)
                return zlAsmEnd::SelectionLimit;
            if (add(p, sp, q) == Step::Completed) {
                const double psi = solutionScale(m_x);
                m_psiMax = std::max(m_psiMax, psi);
                // With the default ratio of 0.01 and a largest scale of 50, a scale of 0.4 is
                // below 0.5 and triggers a refresh, which in the first pass starts again from
                // zero.
                refreshNow = pass == 2 || psi < m_refreshRatio * m_psiMax;
                refreshCold = pass == 1;
                continue;
            }
            passEnds = true;
            end = zlAsmEnd::Infeasible;
        }
        if (pass == 2)
            return end;
        // Reached however the first pass ended, even as infeasible: its verdict is dropped and
        // judged again from refreshed values.
        pass = 2;
        window = -1;
        refreshNow = true;
        refreshCold = false;
    }
}

void zlSolveAsmOracle(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                      std::vector<int>* trace)
{
    const int n = t.size;
    int q = 0;
    t.forces.resize(t.cnum, 0.0);
    // Up to n constraints can be active, so the kernel gets full-length arrays and the active set
    // is cut to q after the run.
    t.activeSet.resize(n);
    if (static_cast<int>(t.activeForces.size()) < n)
        t.activeForces.resize(n, 0.0);
    t.solution.resize(n, 0.0);

    // The run rotates R and J in place: a finish still pending from an earlier solve is void.
    // What it writes of R is not tracked, so the rotation is left unclosed: the init factors are
    // read from their files again, never formed from what it left.
    t.dropPendingFactors();
    const zlFactorRotation rotation = t.factors.rotate();
    zlAsmOracleKernel kernel(n, t.cnum, t.pairs.data(), t.gaps.data(), t.linearTerm.data(), t.blocks,
                             t.blockSizes, rotation.packed()->values.data(),
                             rotation.inverse()->values.data(), t.solution.data(), t.activeSet.data(),
                             t.activeForces.data());
    kernel.setTrace(trace);
    const zlAsmEnd end = kernel.run(q, true);
    t.activeSet.resize(q);

    // In the dual the unknowns are themselves the forces with opposite sign, so the solution is
    // negated in place and copied. Magnitudes below the tiny threshold are zeroed first.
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
    // Reads t.forces, so it must follow the branch that fills them.
    dual.recoverDisplacements(primal.pairs, t.forces, primal.linearTerm, 1.0, primal.solution, 0);
    // Stagnation counts as success here, the same as convergence.
    t.status = 0;
    if (end == zlAsmEnd::Infeasible)
        t.status = zlStatusAsmInfeasible;
    else if (end == zlAsmEnd::SelectionLimit)
        t.status = zlStatusAsmSelectionLimit;
}
