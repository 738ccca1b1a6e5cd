// The dual active-set method in range-space form and its solve entry point.
//
// The kernel takes the steps of zlAsmKernel in the same order. What the rotated inverse factor J
// gives there is formed here from D = B F B^T: R is the Cholesky factor of D over the active set
// (R^T R = D_SS, unique with its positive diagonal, which the rotations also keep), d_0..q-1 of
// the normal being added is R^-T D_Sp, Rqq^2 = D_pp - |d_0..q-1|^2, and the step in x along J_q
// is the step along z = F n_p - F N_S v, which moves the constraint values by D_p - D_S v. The
// constraint values are kept for all constraints; the full solution is formed only where a test
// reads it (the solution scale when its bounds do not decide, the stagnation window) and at
// the end.
#include "range_space_solve.h"

#include "dense_matrix.h"
#include "solve_checks.h"
#include "solver_log.h"

#include "foundation/log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Rqq^2 = D_pp - |d|^2 is formed by a subtraction: what is left of it below this share of D_pp
// is rounding, and the normal counts as a combination of the active ones.
constexpr double kSchurFloor = 64.0 * std::numeric_limits<double>::epsilon();
// Loops over fewer elements than this stay on the calling thread: waking the threads costs more.
constexpr double kParallelWork = 1 << 20;
// The update of the constraint values streams m x q values of D and is bound by memory: measured
// with bench_range_space_threads on a loaded machine, 8 threads gain only from about 4 million.
constexpr double kValueUpdateParallelWork = 1 << 22;
// Rows of the constraint values updated together, column after column of D.
constexpr int kRowChunk = 2048;

std::atomic<bool> rangeSpaceAllowed{true};

// Makes the upper triangle of the n x n row-major block mirror its lower one, tile by tile.
void mirrorLower(zlDenseMatrix& block)
{
    const int n = block.rows;
    const std::size_t ld = static_cast<std::size_t>(block.cols);
    double* v = block.values.data();
    constexpr int tile = 64;
    for (int i0 = 0; i0 < n; i0 += tile)
        for (int j0 = 0; j0 <= i0; j0 += tile) {
            const int i1 = std::min(n, i0 + tile);
            const int j1 = std::min(n, j0 + tile);
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < std::min(j1, i); ++j)
                    if (v[j * ld + i] != v[i * ld + j])
                        v[j * ld + i] = v[i * ld + j];
        }
}

// x -= F v over the blocks of F (row pointers, full and symmetric), one row of a block for each
// non-zero entry of v in the order of the unknowns; entry(i) gives v_i (i < n).
template <typename Entry>
void subtractFlexTimes(const std::vector<const double*>& flex, const std::vector<int>& sizes, int n,
                       Entry entry, double* x)
{
    int o = 0;
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        const int size = sizes[b];
        for (int k = 0; k < size && o + k < n; ++k) {
            const double v = entry(o + k);
            if (v == 0.0)
                continue;
            const double* row = flex[b] + static_cast<std::size_t>(k) * size;
            for (int l = 0; l < size; ++l)
                x[o + l] -= v * row[l];
        }
        o += size;
    }
}

// The relative unknowns of t: the values of the primal's constraints at the displacements x,
// row for row.
void zlConstraintValues(const std::vector<zlIndexPair>& pairs, const std::vector<double>& x,
                        zlQuadraticProblem& t)
{
    t.solution.assign(t.size, 0.0);
    const int values = std::min(t.size, static_cast<int>(pairs.size()));
    for (int i = 0; i < values; ++i) {
        const auto [a, b] = pairs[i];
        t.solution[i] = (a >= 0 ? x[a] : 0.0) - (b >= 0 ? x[b] : 0.0);
    }
}

} // namespace

std::vector<const double*> zlRangeSpaceState::blocks(const zlQuadraticProblem& t,
                                                     const zlQuadraticProblem& dual)
{
    std::vector<const double*> rows;
    if (!zlRangeSpaceUsable(t, dual))
        return rows;
    const std::size_t count = dual.flexBlocks.size();
    m_checked.resize(count);
    for (std::size_t b = 0; b < count; ++b) {
        const std::shared_ptr<zlDenseMatrix>& block = dual.flexBlocks[b];
        if (m_checked[b].lock() != block) {
            mirrorLower(*block);
            m_checked[b] = block;
        }
        rows.push_back(block->values.data());
    }
    return rows;
}

const std::vector<double>& zlRangeSpaceState::freeSolution(const std::vector<const double*>& flex,
                                                           const std::vector<int>& sizes,
                                                           const std::vector<double>& f)
{
    const int n = static_cast<int>(f.size());
    // Many small updates gather rounding: the solution is formed afresh now and then.
    if (static_cast<int>(m_x0.size()) != n || m_updates >= 64) {
        m_x0.assign(n, 0.0);
        m_loads.assign(n, 0.0);
        m_updates = 0;
    }
    ++m_updates;
    subtractFlexTimes(
        flex, sizes, n,
        [this, &f](int i) {
            const double change = f[i] - m_loads[i];
            m_loads[i] = f[i];
            return change;
        },
        m_x0.data());
    return m_x0;
}

bool zlRangeSpaceState::listsCurrent(const zlQuadraticProblem& t) const
{
    const std::size_t q = t.activeSet.size();
    return m_noted && t.activeSet == m_active && t.activeForces.size() >= q &&
           std::equal(m_activeForces.begin(), m_activeForces.end(), t.activeForces.begin());
}

void zlRangeSpaceState::noteLists(const zlQuadraticProblem& t)
{
    m_noted = true;
    m_active = t.activeSet;
    m_activeForces.assign(t.activeForces.begin(), t.activeForces.begin() + t.activeSet.size());
}

namespace
{

// Where the values of t's blocks are now.
std::vector<const double*> blockValues(const zlQuadraticProblem& t)
{
    std::vector<const double*> values;
    for (const auto& block : t.blocks)
        values.push_back(block ? block->values.data() : nullptr);
    return values;
}

} // namespace

bool zlRangeSpaceState::matricesChecked(const zlQuadraticProblem& t, const zlQuadraticProblem& dual) const
{
    if (m_finiteBlocks.empty() || m_finiteBlocks != blockValues(t) ||
        m_finiteFlex.size() != dual.flexBlocks.size())
        return false;
    for (std::size_t b = 0; b < m_finiteFlex.size(); ++b)
        if (m_finiteFlex[b].lock() != dual.flexBlocks[b])
            return false;
    return true;
}

void zlRangeSpaceState::noteMatricesChecked(const zlQuadraticProblem& t, const zlQuadraticProblem& dual)
{
    noteMatricesChecked(t, dual.flexBlocks);
}

void zlRangeSpaceState::noteMatricesChecked(const zlQuadraticProblem& t,
                                            const std::vector<std::shared_ptr<zlDenseMatrix>>& flex)
{
    m_finiteBlocks = blockValues(t);
    m_finiteFlex.assign(flex.begin(), flex.end());
}

void zlAllowRangeSpace(bool allowed)
{
    rangeSpaceAllowed = allowed;
}

bool zlRangeSpaceUsable(const zlQuadraticProblem& t, const zlQuadraticProblem& dual)
{
    if (!rangeSpaceAllowed)
        return false;
    if (t.isDual != 0 || t.relativeKind != 0 || t.size <= 0)
        return false;
    const std::size_t count = t.blockSizes.size();
    if (count == 0 || dual.flexBlocks.size() != count || t.blocks.size() < count)
        return false;
    int total = 0;
    for (std::size_t b = 0; b < count; ++b) {
        const int size = t.blockSizes[b];
        const zlDenseMatrix* block = dual.flexBlocks[b].get();
        if (size <= 0 || !block || block->rows != size || block->cols != size ||
            block->values.size() < static_cast<std::size_t>(size) * size || !t.blocks[b] ||
            t.blocks[b]->rows < size || t.blocks[b]->cols < size)
            return false;
        total += size;
    }
    return total == t.size;
}

zlAsmRangeKernel::zlAsmRangeKernel(int n, int m, const zlIndexPair* pairs, const double* gaps,
                                   const double* f, const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                                   const std::vector<int>& blockSizes, const std::vector<const double*>& flex,
                                   const double* x0, double* x, int* active, double* activeForces)
    : zlAsmSteps(n, m, pairs, gaps, f, blocks, blockSizes,
                 std::min({blockSizes.size(), blocks.size(), flex.size()}), x, active, activeForces),
      m_flex(flex), m_x0(x0)
{
    m_blockOf.assign(n, -1);
    for (std::size_t b = 0; b < m_sizes.size(); ++b)
        std::fill(m_blockOf.begin() + m_offsets[b], m_blockOf.begin() + m_offsets[b] + m_sizes[b],
                  static_cast<int>(b));
}

const double* zlAsmRangeKernel::flexRow(int node) const
{
    const int b = m_blockOf[node];
    return m_flex[b] + static_cast<std::size_t>(node - m_offsets[b]) * m_sizes[b];
}

// Room for q active columns and the one being added.
void zlAsmRangeKernel::reserve(int q)
{
    const std::size_t packed = static_cast<std::size_t>(q + 2) * (q + 3) / 2;
    if (m_r.size() < packed)
        m_r.resize(std::max(packed, 2 * m_r.size()));
    if (static_cast<int>(m_slot.size()) < q + 2)
        m_slot.resize(q + 2, -1);
    if (static_cast<int>(m_v.size()) < q + 2) {
        m_v.resize(q + 2);
        m_t.resize(q + 2);
    }
    // One column of D for each active position and the normal being added.
    const int slots = static_cast<int>(m_norm2.size());
    if (m_freeSlots.empty()) {
        const int grow = std::max(8, slots);
        m_d.resize(static_cast<std::size_t>(slots + grow) * m_m);
        m_norm2.resize(slots + grow);
        for (int s = slots + grow - 1; s >= slots; --s)
            m_freeSlots.push_back(s);
    }
}

bool zlAsmRangeKernel::significant(int c, double s) const
{
    const int a = m_pairs[c].first;
    const int b = m_pairs[c].second;
    double base = std::fabs(m_gaps[c]);
    // x_a - x_b, x_a or -x_b is s + g_c.
    if (a >= 0 || b >= 0)
        base += std::fabs(s + m_gaps[c]);
    const double as = std::fabs(s);
    return base < base + as && base + as < base + 1.5 * as;
}

// d = D n_p over all constraints from g = F n_p; the weighted and Euclidean norms of g.
void zlAsmRangeKernel::gather(int p, double* d, double& norm2)
{
    const int a = m_pairs[p].first;
    const int b = m_pairs[p].second;
    m_g.assign(m_n, 0.0);
    auto addRow = [&](int node, double sign) {
        if (node < 0 || node >= m_n || m_blockOf[node] < 0)
            return;
        const int blk = m_blockOf[node];
        const double* row = flexRow(node);
        double* g = m_g.data() + m_offsets[blk];
        for (int k = 0; k < m_sizes[blk]; ++k)
            g[k] += sign * row[k];
    };
    addRow(a, 1.0);
    addRow(b, -1.0);
    const double* g = m_g.data();
    const int m = m_m;
#pragma omp parallel for schedule(static) if (double(m) >= kParallelWork)
    for (int i = 0; i < m; ++i) {
        const int ai = m_pairs[i].first;
        const int bi = m_pairs[i].second;
        d[i] = (ai >= 0 ? g[ai] : 0.0) - (bi >= 0 ? g[bi] : 0.0);
    }
    double s1 = 0.0, s2 = 0.0, sy = 0.0;
    for (int k = 0; k < m_n; ++k) {
        s1 += m_weight[k] * std::fabs(g[k]);
        s2 += g[k] * g[k];
        sy += m_y[k] * g[k];
    }
    norm2 = std::sqrt(s2);
    m_norm1c[p] = s1;
    if (!m_inPlayFlag[p]) {
        m_inPlayFlag[p] = 1;
        m_inPlay.push_back(p);
        m_refForce[p] = 0.0;
        m_yg[p] = sy;
    }
}

// x = x0 + F N_S u over the first q active positions.
void zlAsmRangeKernel::fullSolution(int q, double* x)
{
    std::copy(m_x0, m_x0 + m_n, x);
    for (int k = 0; k < q; ++k)
        if (m_forces[k] != 0.0)
            addFlexNormal(m_active[k], m_forces[k], x);
}

// x += coef F n_c: the rows of F of the constraint's nodes.
void zlAsmRangeKernel::addFlexNormal(int c, double coef, double* x) const
{
    const zlIndexPair& pr = m_pairs[c];
    for (const auto& [node, sign] : {std::pair<int, double>(pr.first, 1.0), {pr.second, -1.0}}) {
        if (node < 0 || node >= m_n || m_blockOf[node] < 0)
            continue;
        const int blk = m_blockOf[node];
        const double* row = flexRow(node);
        double* xb = x + m_offsets[blk];
        const double factor = sign * coef;
        for (int l = 0; l < m_sizes[blk]; ++l)
            xb[l] += factor * row[l];
    }
}

// psi formed from the full solution, which becomes the reference of the bounds: y = w sign(x),
// the forces now, and y . F n_c of the active constraints.
// x = F (B^T u - f) of the result, summed in extended precision: the displacements are much
// larger than the gaps they leave, which are their differences.
void zlAsmRangeKernel::finalSolution(int q)
{
    std::vector<long double> load(m_n), x(m_n, 0.0L);
    for (int k = 0; k < m_n; ++k)
        load[k] = -static_cast<long double>(m_f[k]);
    for (int k = 0; k < q; ++k) {
        const zlIndexPair& pr = m_pairs[m_active[k]];
        if (pr.first >= 0 && pr.first < m_n)
            load[pr.first] += m_forces[k];
        if (pr.second >= 0 && pr.second < m_n)
            load[pr.second] -= m_forces[k];
    }
    for (int k = 0; k < m_n; ++k) {
        if (load[k] == 0.0L || m_blockOf[k] < 0)
            continue;
        const int blk = m_blockOf[k];
        const double* row = flexRow(k);
        long double* xb = x.data() + m_offsets[blk];
        const long double factor = load[k];
        for (int l = 0; l < m_sizes[blk]; ++l)
            xb[l] += factor * row[l];
    }
    for (int k = 0; k < m_n; ++k)
        m_x[k] = static_cast<double>(x[k]);
}

// One refinement step of the forces. They come from D_SS u = -s0_S over constraint values
// updated step after step: the active constraints miss their bounds by the rounding of those
// updates, and the residual multiplies that by the forces (the displacements' equilibrium, formed
// through F, weighs far less). With the values of the final displacements, D_SS e = g_S - B_S x,
// u += e and x += F B_S^T e put them back on their bounds for two triangular solves and q rows of
// F. The miss that is left is larger than the rotated kernel's: on two 30 x 30 plates in 3D the
// residual came down from 1.9e-8 N to 2.6e-11 N, against 1.8e-12 N on the rotated kernel (a full
// step that also corrects equilibrium on the rigidity blocks reached 5.9e-12 N, at two thirds of
// the computation's time on 100 x 100 plates). On the small test nets it is below the rotated one.
void zlAsmRangeKernel::refine(int q)
{
    if (q == 0)
        return;
    for (int k = 0; k < q; ++k) {
        const int c = m_active[k];
        const int a = m_pairs[c].first;
        const int b = m_pairs[c].second;
        m_t[k] = m_gaps[c] - (a >= 0 ? m_x[a] : 0.0) + (b >= 0 ? m_x[b] : 0.0);
    }
    std::vector<double> y(q), e(q);
    double unused = 0.0;
    forwardSolve(q, m_t.data(), y.data());
    backSolve(q, y.data(), e.data(), false, 0.0, unused);
    for (int k = 0; k < q; ++k) {
        m_forces[k] += e[k];
        addFlexNormal(m_active[k], e[k], m_x);
    }
}

double zlAsmRangeKernel::exactScale(int q)
{
    m_xWork.resize(m_n);
    fullSolution(q, m_xWork.data());
    double psi = 0.0;
    for (int k = 0; k < m_n; ++k) {
        psi += std::fabs(m_xWork[k]) * m_weight[k];
        m_y[k] = m_xWork[k] < 0.0 ? -m_weight[k] : m_weight[k];
    }
    for (int c : m_inPlay) {
        m_inPlayFlag[c] = 0;
        m_refForce[c] = 0.0;
    }
    m_inPlay.clear();
    for (int k = 0; k < q; ++k) {
        const int c = m_active[k];
        m_inPlay.push_back(c);
        m_inPlayFlag[c] = 1;
        m_refForce[c] = m_forces[k];
        m_yg[c] = rowProduct(c, m_y.data());
    }
    m_psiRef = psi;
    m_psiLo = m_psiHi = psi;
    return psi;
}

// y . F n_c.
double zlAsmRangeKernel::rowProduct(int c, const double* y) const
{
    double sum = 0.0;
    const zlIndexPair& pr = m_pairs[c];
    for (const auto& [node, sign] : {std::pair<int, double>(pr.first, 1.0), {pr.second, -1.0}}) {
        if (node < 0 || node >= m_n || m_blockOf[node] < 0)
            continue;
        const int blk = m_blockOf[node];
        const double* row = flexRow(node);
        const double* yb = y + m_offsets[blk];
        double part = 0.0;
        for (int l = 0; l < m_sizes[blk]; ++l)
            part += yb[l] * row[l];
        sum += sign * part;
    }
    return sum;
}

// Bounds of psi from the reference: with the force changes e_c since then,
// psi >= y . x = psi_ref + sum e_c y . F n_c and |psi - psi_ref| <= sum |e_c| psi(F n_c).
void zlAsmRangeKernel::scaleBounds(int q)
{
    for (int k = 0; k < q; ++k)
        m_now[m_active[k]] = m_forces[k];
    double linear = 0.0, reach = 0.0;
    for (int c : m_inPlay) {
        const double e = (m_isActive[c] ? m_now[c] : 0.0) - m_refForce[c];
        linear += e * m_yg[c];
        reach += std::fabs(e) * m_norm1c[c];
    }
    m_psiLo = std::max({0.0, m_psiRef + linear, m_psiRef - reach});
    m_psiHi = m_psiRef + reach;
}

void zlAsmRangeKernel::forwardSolve(int q, const double* t, double* y) const
{
    zlAsmForwardSolve(m_r.data(), q, t, y);
}

int zlAsmRangeKernel::backSolve(int q, const double* d, double* v, bool ratio, double sp, double& t1) const
{
    return zlAsmBackSolve(m_r.data(), q, d, v, m_forces, ratio, sp, t1);
}

// R (counted with cols columns) rotated back to triangular form without position l; the later
// positions, and the column of the normal being added when cols is q + 1, move down.
void zlAsmRangeKernel::deleteConstraint(int l, int cols, int q)
{
    if (m_trace)
        m_trace->push_back(-m_active[l] - 1);
    m_isActive[m_active[l]] = 0;
    m_freeSlots.push_back(m_slot[l]);
    m_rows.clear();
    m_rotations.clear();
    zlAsmDropColumn(m_r.data(), l, cols, q, m_rows, m_rotations);
    for (int j = l + 1; j < q; ++j) {
        m_active[j - 1] = m_active[j];
        m_forces[j - 1] = m_forces[j];
    }
    for (int j = l + 1; j < cols; ++j)
        m_slot[j - 1] = m_slot[j];
}

void zlAsmRangeKernel::refresh(int& q, bool cold, int pass)
{
    for (;;) {
        if (!cold) {
            if (pass == 1)
                scaleBounds(q);
            m_maxLo = std::max(m_maxLo, m_psiLo);
            m_maxHi = std::max(m_maxHi, m_psiHi);
        } else {
            m_maxLo = m_maxHi = 0.0;
        }
        // The forces that put the active constraints on their bounds: D_SS u = -s0_S.
        for (int k = 0; k < q; ++k)
            m_t[k] = -m_s0[m_active[k]];
        if (q > 0) {
            double unused = 0.0;
            forwardSolve(q, m_t.data(), m_v.data());
            backSolve(q, m_v.data(), m_forces, false, 0.0, unused);
        }
        recomputeValues(q);
        if (pass == 1) {
            const double psi = exactScale(q);
            m_maxLo = std::max(m_maxLo, psi);
            m_maxHi = std::max(m_maxHi, psi);
        }
        const int negative = firstNegative(q);
        if (negative < 0)
            return;
        deleteConstraint(negative, q, q);
        --q;
        cold = false;
    }
}

// s = s0 + D_S u over all constraints.
void zlAsmRangeKernel::recomputeValues(int q)
{
    std::copy(m_s0.begin(), m_s0.end(), m_s.begin());
    for (int k = 0; k < q; ++k)
        m_t[k] = m_forces[k];
    combine(q, m_t.data(), nullptr, 0.0);
}

// s += sum over k < q of coef_k D_(A_k), plus extra times the column being added when given;
// chunks of rows take the columns one after another.
void zlAsmRangeKernel::combine(int q, const double* coef, const double* extra, double extraCoef)
{
    const int m = m_m;
    const int chunks = (m + kRowChunk - 1) / kRowChunk;
    std::vector<const double*> cols(q);
    for (int k = 0; k < q; ++k)
        cols[k] = m_d.data() + static_cast<std::size_t>(m_slot[k]) * m;
    double* s = m_s.data();
#pragma omp parallel for schedule(static) if (double(m) * (q + 1) >= kValueUpdateParallelWork)
    for (int ch = 0; ch < chunks; ++ch) {
        const int i0 = ch * kRowChunk;
        const int i1 = std::min(m, i0 + kRowChunk);
        if (extra)
            for (int i = i0; i < i1; ++i)
                s[i] += extraCoef * extra[i];
        for (int k = 0; k < q; ++k) {
            const double c = coef[k];
            if (c == 0.0)
                continue;
            const double* col = cols[k];
            for (int i = i0; i < i1; ++i)
                s[i] += c * col[i];
        }
    }
}

// The step t along the normal being added (position q): the values move by t (D_p - D_S v).
void zlAsmRangeKernel::step(int q, double t)
{
    for (int k = 0; k < q; ++k)
        m_t[k] = -t * m_v[k];
    combine(q, m_t.data(), dColumn(q), t);
}

// The dependence test of the rotated form, N = |J_q| / scale_p against Rqq with J_q = z / Rqq,
// z = F n_p - F N_S v; before the step loop (pre) also |J(q, a)| + |J(q, b)| > threshold. The
// bound |z| <= |F n_p| + sum |v_k| |F n_k| decides most cases; z is formed when it does not.
bool zlAsmRangeKernel::dependent(int p, int q, double rqq, bool pre)
{
    if (rqq == 0.0)
        return !pre;
    double unused = 0.0;
    backSolve(q, column(q), m_v.data(), false, 0.0, unused);
    double bound = m_norm2[m_slot[q]];
    for (int k = 0; k < q; ++k)
        bound += std::fabs(m_v[k]) * m_norm2[m_slot[k]];
    const double scaleP = m_scale[p];
    if (!zlAsmNegligible(bound / rqq / scaleP, rqq))
        return false;
    // z = g - sum v_k F n_(A_k); m_g still holds F n_p.
    std::vector<double> z = m_g;
    for (int k = 0; k < q; ++k)
        addFlexNormal(m_active[k], -m_v[k], z.data());
    double sum = 0.0;
    for (double value : z)
        sum += value * value;
    const double norm = std::sqrt(sum) / rqq / scaleP;
    if (!pre)
        return zlAsmNegligible(norm, rqq);
    const int a = m_pairs[p].first;
    const int b = m_pairs[p].second;
    const double abs = ((a >= 0 ? std::fabs(z[a]) : 0.0) + (b >= 0 ? std::fabs(z[b]) : 0.0)) / rqq;
    return abs > kSelectionThreshold && zlAsmNegligible(norm, rqq);
}

void zlAsmRangeKernel::dropAndShift(int l, int& q)
{
    deleteConstraint(l, q + 1, q);
    --q;
    // The normal's column moves into the slot of column q, each entry keeping its row; the entry
    // left below row q is rotated into row q.
    double* col = column(q);
    std::memmove(col, column(q + 1), sizeof(double) * (q + 2));
    if (col[q + 1] != 0.0) {
        double c, s, e;
        zlAsmRotation(col[q], col[q + 1], c, s, e);
        col[q] = e;
    }
}

// The column of D of constraint p in the slot of position q, and column q of R: R^-T D_Sp over the
// first q active positions and Rqq (0 when the normal is a combination of theirs).
void zlAsmRangeKernel::newColumn(int p, int q)
{
    reserve(q);
    m_slot[q] = m_freeSlots.back();
    m_freeSlots.pop_back();
    double* d = dColumn(q);
    gather(p, d, m_norm2[m_slot[q]]);
    double* col = column(q);
    for (int k = 0; k < q; ++k)
        m_t[k] = d[m_active[k]];
    forwardSolve(q, m_t.data(), col);
    double sum = 0.0;
    for (int k = 0; k < q; ++k)
        sum += col[k] * col[k];
    const double dpp = d[p];
    const double schur = dpp - sum;
    col[q] = q < m_n && schur > kSchurFloor * std::fabs(dpp) ? std::sqrt(schur) : 0.0;
}

// Whether a completion refreshes: always in the second pass; in the first when the solution scale
// psi falls below the ratio of its largest value. The bounds decide unless psi lies near that
// share; then psi is formed. A largest value that the bounds leave open refreshes.
bool zlAsmRangeKernel::refreshByScale(int pass, int q)
{
    if (pass == 2)
        return true;
    scaleBounds(q);
    bool exact = false;
    for (;;) {
        const double maxLo = std::max(m_maxLo, m_psiLo);
        const double maxHi = std::max(m_maxHi, m_psiHi);
        int decision = -1;
        if (m_psiHi < m_refreshRatio * maxLo)
            decision = 1;
        else if (m_psiLo >= m_refreshRatio * maxHi)
            decision = 0;
        else if (exact)
            decision = 1;
        if (decision >= 0) {
            m_maxLo = maxLo;
            m_maxHi = maxHi;
            return decision == 1;
        }
        exactScale(q);
        exact = true;
    }
}

zlAsmEnd zlAsmRangeKernel::run(int& q, bool cold)
{
    const int n = m_n;
    const int m = m_m;
    startRun(q, cold);
    m_weight.assign(n, 0.0);
    for (std::size_t b = 0; b < m_sizes.size(); ++b)
        for (int k = 0; k < m_sizes[b]; ++k) {
            const int i = m_offsets[b] + k;
            m_weight[i] = std::fabs(m_blocks[b]->at(k, k)) + std::fabs(m_f[i]);
        }
    m_s0.assign(m, 0.0);
    for (int c = 0; c < m; ++c) {
        const int a = m_pairs[c].first;
        const int b = m_pairs[c].second;
        m_s0[c] = (a >= 0 ? m_x0[a] : 0.0) - (b >= 0 ? m_x0[b] : 0.0) - m_gaps[c];
    }
    m_s = m_s0;
    m_y.assign(n, 0.0);
    m_yg.assign(m, 0.0);
    m_norm1c.assign(m, 0.0);
    m_refForce.assign(m, 0.0);
    m_now.assign(m, 0.0);
    m_inPlayFlag.assign(m, 0);
    m_inPlay.clear();
    if (m_storage)
        m_d.swap(*m_storage);
    // A warm start forms R from D over the active set in its order.
    reserve(q);
    for (int k = 0; k < q; ++k) {
        newColumn(m_active[k], k);
        // A dependent active constraint cannot be kept: the warm start is given up.
        if (column(k)[k] == 0.0) {
            for (int j = 0; j <= k; ++j)
                m_freeSlots.push_back(m_slot[j]);
            for (int j = 0; j < q; ++j)
                m_isActive[m_active[j]] = 0;
            q = 0;
            cold = true;
            break;
        }
    }
    const zlAsmEnd end = passes(q, cold);
    finalSolution(q);
    refine(q);
    if (m_storage)
        m_d.swap(*m_storage);
    return end;
}

// The full solution, formed for the stagnation window.
const double* zlAsmRangeKernel::point(int q)
{
    m_xWork.resize(m_n);
    fullSolution(q, m_xWork.data());
    return m_xWork.data();
}

namespace
{

// Whether the primal's first rows and its blocks are fit to solve on; a fault goes to t's status
// and the log. Blocks found finite by an earlier solve are not read again while they stay the same.
bool inputsUsable(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                  const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps, int rows)
{
    const bool matrices = !primal.rangeSpace->matricesChecked(primal, dual);
    const QString fault = zlSolveInputFault(primal, primal, dual, pairs, gaps, rows, matrices);
    if (!fault.isEmpty()) {
        t.status = zlStatusInputError;
        zlProgramLog().writeLine(zlSolveFaultLine(" ASM", t, "input error: " + fault));
        return false;
    }
    if (matrices)
        primal.rangeSpace->noteMatricesChecked(primal, dual);
    return true;
}

} // namespace

void zlSolveAsmRangeSpace(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                          bool warm)
{
    zlStopwatch clock;
    // The steps are taken on the primal's unknowns and rows; a relative t gets the active set,
    // forces and constraint values, row for row.
    zlQuadraticProblem& p = &t == &primal ? t : primal;
    const bool relative = &t != &p;
    if (relative && (t.isDual != 0 || t.relativeKind != 1 || t.cnum != p.cnum)) {
        t.status = zlStatusAsmNoWorkMatrices;
        zlProgramLog().writeLine(zlSolveFaultLine(" ASM", t, "not the relative problem of the primal"));
        return;
    }
    const int n = p.size;
    if (!p.rangeSpace)
        p.rangeSpace = std::make_unique<zlRangeSpaceState>();
    const std::vector<const double*> flex = p.rangeSpace->blocks(p, dual);
    if (flex.empty() || !zlAsmListsHeld(p, p.pairs, p.gaps, p.cnum)) {
        t.status = zlStatusAsmNoWorkMatrices;
        zlProgramLog().writeLine(zlSolveFaultLine(" ASM", t, "no flexibility blocks of the problem's size"));
        return;
    }
    if (!inputsUsable(t, p, dual, p.pairs, p.gaps, p.cnum))
        return;
    const std::vector<double>& x0 = p.rangeSpace->freeSolution(flex, p.blockSizes, p.linearTerm);
    const int rows = std::max(n, t.size);
    int q = warm && !relative ? std::min(static_cast<int>(t.activeSet.size()), n) : 0;
    t.forces.resize(t.cnum, 0.0);
    t.activeSet.resize(rows);
    if (static_cast<int>(t.activeForces.size()) < rows)
        t.activeForces.resize(rows, 0.0);
    p.solution.resize(n, 0.0);

    zlAsmRangeKernel kernel(n, p.cnum, p.pairs.data(), p.gaps.data(), p.linearTerm.data(), p.blocks,
                            p.blockSizes, flex, x0.data(), p.solution.data(), t.activeSet.data(),
                            t.activeForces.data());
    kernel.setColumnStorage(&p.rangeSpace->columns);
    const zlAsmEnd end = kernel.run(q, !(warm && !relative));
    t.activeSet.resize(q);
    if (relative)
        zlConstraintValues(p.pairs, p.solution, t);
    else
        p.rangeSpace->noteLists(p);
    t.scatterForces(t.forces, 0);
    const double seconds = clock.seconds();

    zlEndAsmSolve(t, p, end, q, seconds);
}

bool zlRangeSpaceServesExtended(const zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                                const zlQuadraticProblem& dual)
{
    if (!zlRangeSpaceUsable(primal, dual))
        return false;
    return &t == &primal || (t.isDual == 0 && t.relativeKind == 1 && t.cnum == primal.cnum);
}

bool zlSolveAsmExtendedRangeSpace(zlQuadraticProblem& t, zlQuadraticProblem& primal,
                                  const zlQuadraticProblem& dual, int extra,
                                  const std::vector<zlIndexPair>& primalPairs,
                                  const std::vector<double>& primalGaps, bool label3D)
{
    zlStopwatch clock;
    extra = std::max(0, extra);
    const int rows = t.cnum + extra;
    const int n = primal.size;
    t.forces.resize(rows, 0.0);
    t.activeForces.resize(std::max({rows, n, t.size}), 0.0);
    t.activeSet.resize(std::max({rows, n, t.size}));
    if (!primal.rangeSpace)
        primal.rangeSpace = std::make_unique<zlRangeSpaceState>();
    const std::vector<const double*> flex = zlRangeSpaceServesExtended(t, primal, dual)
                                                ? primal.rangeSpace->blocks(primal, dual)
                                                : std::vector<const double*>();
    if (flex.empty() || !zlAsmListsHeld(primal, primalPairs, primalGaps, rows)) {
        zlProgramLog().writeLine("\n Extended solve: the problem has no work matrices or too few rows");
        t.status = zlStatusAsmNoWorkMatrices;
        return false;
    }
    // The steps are taken on the primal's unknowns: its lists and blocks are the input.
    if (!inputsUsable(t, primal, dual, primalPairs, primalGaps, rows))
        return false;

    // x0 = -F f, formed afresh: the loads of these solves are mostly zero.
    const std::vector<double>& f = primal.linearTerm;
    std::vector<double> x0(n, 0.0);
    subtractFlexTimes(
        flex, primal.blockSizes, std::min(n, static_cast<int>(f.size())), [&f](int i) { return f[i]; },
        x0.data());
    primal.solution.resize(n, 0.0);
    int q = 0;
    zlAsmRangeKernel kernel(n, rows, primalPairs.data(), primalGaps.data(), f.data(), primal.blocks,
                            primal.blockSizes, flex, x0.data(), primal.solution.data(), t.activeSet.data(),
                            t.activeForces.data());
    kernel.setColumnStorage(&primal.rangeSpace->columns);
    const zlAsmEnd end = kernel.run(q, true);
    t.activeSet.resize(q);
    if (&t != &primal)
        zlConstraintValues(primalPairs, primal.solution, t);
    return zlEndExtendedSolve(t, primal, dual, extra, primalPairs, primalGaps, end, q, clock.seconds(),
                              label3D, true);
}
