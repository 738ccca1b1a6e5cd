// The cached-factor preconditioner: set-up from the factor file, the constraint scales and the
// two triangular sweeps.
#include "preconditioner.h"

#include "packed_kernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

#include <omp.h>

namespace
{

// Rows of one block of the triangular sweeps, and columns of one piece of a block's update.
constexpr int kSweepBlock = 256;
constexpr int kSweepColumns = 128;

} // namespace

const char* zlPreconditionerKindName(const zlPreconditionerFlags& f)
{
    if (f.ldl == 1)
        return "LDL";
    if (f.ldlP == 1)
        return "LDL_p";
    if (f.incompleteCholesky == 1)
        return "ICHOL";
    if (f.offDiagonalTerms == 0 && f.diagonalTerms == 0 && f.diagonalOnly == 1)
        return "IDENTITY";
    if (f.offDiagonalTerms == 0 && f.diagonalTerms == 1 && f.diagonalOnly == 1)
        return "DIAG";
    if (f.offDiagonalTerms == 0 && f.diagonalTerms == 0 && f.diagonalOnly == 0 && f.ldl == 0 && f.ldlP == 0 &&
        f.incompleteCholesky == 0)
        return "CHOL";
    if (f.offDiagonalTerms == 0 && f.diagonalTerms == 1 && f.diagonalOnly == 0)
        return "CHOL_DIAG";
    if (f.offDiagonalTerms == 1 && f.diagonalTerms == 0 && f.diagonalOnly == 0)
        return "CHOL_NDIAG";
    if (f.offDiagonalTerms == 1 && f.diagonalTerms == 1 && f.diagonalOnly == 0)
        return "CHOL_FULL";
    return "UNKNOWN";
}

zlCholFullPreconditioner::zlCholFullPreconditioner(int n, int m, const zlIndexPair pairs[],
                                                   const QString& factorFile)
    : m_n(std::max(0, n)), m_m(std::max(0, m)), m_factor(0, 0), m_name(factorFile),
      m_pairs(pairs, pairs + std::max(0, m)), m_scales(2 * static_cast<std::size_t>(std::max(0, m)), 0.0)
{
    setUp(zlPreconditionIdentity);
}

bool zlCholFullPreconditioner::setUp(int mode)
{
    m_flags = zlPreconditionerFlags();
    m_y.resize(m_n);
    if (mode == zlPreconditionIdentity) {
        m_flags.diagonalOnly = 1;
        return true;
    }
    if (mode != zlPreconditionCholFull)
        return false;
    m_flags.offDiagonalTerms = 1;
    m_flags.diagonalTerms = 1;
    // The factor file is the packed form of zlDenseMatrix: the load checks the header (order n,
    // packed) and the length before anything is kept.
    zlDenseMatrix factor = zlDenseMatrix::packed(m_n);
    m_factorRead = factor.load(m_name);
    m_factor.values.swap(factor.values);
    sortConstraints();
    if (!m_factorRead) {
        m_factor.values.clear();
        m_flags = zlPreconditionerFlags();
        m_flags.diagonalOnly = 1;
    }
    return m_factorRead;
}

void zlCholFullPreconditioner::sortConstraints()
{
    m_permutation.resize(m_m);
    std::iota(m_permutation.begin(), m_permutation.end(), 0);
    std::stable_sort(m_permutation.begin(), m_permutation.end(),
                     [this](int a, int b) { return m_pairs[a].first < m_pairs[b].first; });
    std::fill(m_scales.begin(), m_scales.end(), 0.0);

    // The constraints are grouped by their lower unknown b; a group's terms are the Cholesky
    // factor G of sum_c D_c a_c a_c^T, signed so that a_c is +1 at b: column b carries
    // sqrt(sum D) on the diagonal and -D_c / sqrt(sum D) at the other unknowns, and the
    // remainder on those unknowns (a diagonal minus a rank-one term) is factored in their own
    // columns. For constraints whose lower unknowns differ this is one scaled column per
    // constraint; F = L + G keeps a positive diagonal, so M = F F^T stays positive definite.
    m_diagonalTerms.clear();
    m_lowerTerms.clear();
    m_groups.clear();
    int ids = 0;
    std::vector<int> groupOf(m_n, -1);
    for (int j = 0; j < m_m; ++j) {
        const int c = m_permutation[j];
        const int first = m_pairs[c].first;
        const int second = m_pairs[c].second;
        if (first < 0 || first >= m_n || second >= m_n || first == second)
            continue;
        const int low = second < 0 ? first : std::min(first, second);
        const int other = second < 0 ? -1 : std::max(first, second);
        if (groupOf[low] < 0) {
            groupOf[low] = static_cast<int>(m_groups.size());
            m_groups.push_back(Group());
            m_groups.back().low = low;
        }
        Group& g = m_groups[groupOf[low]];
        g.members.push_back(c);
        int slot = -1;
        if (other >= 0) {
            auto at = std::find(g.others.begin(), g.others.end(), other);
            slot = static_cast<int>(at - g.others.begin());
            if (at == g.others.end())
                g.others.push_back(other);
        }
        g.memberSlot.push_back(slot);
    }
    for (Group& g : m_groups) {
        // Slots in ascending order of their unknowns.
        std::vector<int> order(g.others.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&g](int x, int y) { return g.others[x] < g.others[y]; });
        std::vector<int> rank(order.size());
        for (std::size_t r = 0; r < order.size(); ++r)
            rank[order[r]] = static_cast<int>(r);
        std::vector<int> sortedOthers(order.size());
        for (std::size_t r = 0; r < order.size(); ++r)
            sortedOthers[r] = g.others[order[r]];
        g.others.swap(sortedOthers);
        for (int& slot : g.memberSlot)
            if (slot >= 0)
                slot = rank[slot];
        const int k = static_cast<int>(g.others.size());
        g.firstId = ids;
        m_diagonalTerms.push_back({g.low, g.low, ids++});
        for (int i = 0; i < k; ++i)
            m_lowerTerms.push_back({g.others[i], g.low, ids++});
        for (int jj = 0; jj < k; ++jj) {
            m_diagonalTerms.push_back({g.others[jj], g.others[jj], ids++});
            for (int i = jj + 1; i < k; ++i)
                m_lowerTerms.push_back({g.others[i], g.others[jj], ids++});
        }
    }
    m_values.assign(ids, 0.0);
    std::stable_sort(m_lowerTerms.begin(), m_lowerTerms.end(),
                     [](const Term& a, const Term& b) { return a.row < b.row; });
    m_lowerRowStart.assign(m_n + 1, 0);
    for (const Term& t : m_lowerTerms)
        ++m_lowerRowStart[t.row + 1];
    for (int i = 0; i < m_n; ++i)
        m_lowerRowStart[i + 1] += m_lowerRowStart[i];
}

void zlCholFullPreconditioner::update(const double d[])
{
    const bool withTerms = (m_flags.diagonalTerms || m_flags.offDiagonalTerms) && !m_flags.diagonalOnly;
    if (!withTerms)
        return;
    for (int j = 0; j < m_m; ++j) {
        const double root = std::sqrt(d[j]);
        m_scales[2 * j] = root;
        // A constraint without a second unknown never uses its second scale.
        if (m_pairs[j].second >= 0)
            m_scales[2 * j + 1] = -root;
    }
    std::vector<double> w;
    for (const Group& g : m_groups) {
        const int k = static_cast<int>(g.others.size());
        double sum = 0.0;
        w.assign(k, 0.0);
        for (std::size_t i = 0; i < g.members.size(); ++i) {
            const double dc = std::max(0.0, d[g.members[i]]);
            sum += dc;
            if (g.memberSlot[i] >= 0)
                w[g.memberSlot[i]] += dc;
        }
        int id = g.firstId;
        const double root = std::sqrt(sum);
        m_values[id++] = root;
        for (int i = 0; i < k; ++i)
            m_values[id++] = root > 0.0 ? -w[i] / root : 0.0;
        // diag(w) - w w^T / sum, factored column by column: the remainder after column j is
        // again a diagonal plus sigma w w^T, with sigma scaled by w_j / t_j.
        double sigma = sum > 0.0 ? -1.0 / sum : 0.0;
        for (int j = 0; j < k; ++j) {
            const double t = w[j] + sigma * w[j] * w[j];
            const double pivot = t > 0.0 ? std::sqrt(t) : 0.0;
            m_values[id++] = pivot;
            for (int i = j + 1; i < k; ++i)
                m_values[id++] = pivot > 0.0 ? sigma * w[j] * w[i] / pivot : 0.0;
            sigma = t > 0.0 ? sigma * w[j] / t : 0.0;
        }
    }
}

void zlCholFullPreconditioner::apply(const double r[], double z[])
{
    const bool cholesky =
        !m_flags.diagonalOnly && !m_flags.ldl && !m_flags.ldlP && !m_flags.incompleteCholesky;
    if (!cholesky || !m_factorRead) {
        std::copy(r, r + m_n, z);
        return;
    }
    const double o = std::sqrt(m_shift);
    const double v = m_flags.offDiagonalTerms;
    const double* l = m_factor.values.data();

    m_diagonal.resize(m_n);
    for (int i = 0; i < m_n; ++i)
        m_diagonal[i] = o * l[zlDenseMatrix::packedIndex(i, i)];
    if (m_flags.diagonalTerms)
        for (const Term& t : m_diagonalTerms)
            m_diagonal[t.row] += m_values[t.id];

    // Both sweeps go by row blocks, one phase per block and one wait between phases: in each
    // phase the calling thread solves the block while the other threads do the block's share of
    // the work on the entries that the next block needs. Every entry takes its terms in an order
    // fixed by n alone, so the result does not depend on the thread count.
    double* y = m_y.data();
    const int n = m_n;
    const int blocks = (n + kSweepBlock - 1) / kSweepBlock;
    const bool parallel = zlPackedParallel(n) && m_shareOut.next();
    const auto start = std::chrono::steady_clock::now();
    m_before.resize(n);
    double* before = m_before.data();
    const int* termStart = m_lowerRowStart.data();
    const Term* terms = m_lowerTerms.data();
    const double* values = m_values.data();
    const double* diagonal = m_diagonal.data();
    auto rowOf = [l](int i) { return l + zlDenseMatrix::packedIndex(i, 0); };
#pragma omp parallel if (parallel)
    {
        const int threads = omp_get_num_threads();
        const int thread = omp_get_thread_num();
        const int workers = threads > 1 ? threads - 1 : 1;
        const int worker = threads > 1 ? thread - 1 : 0;

        // F y = r. Row i of block B: y_i = (r_i - o (((sum over the columns before block B - 1)
        // + sum over block B - 1) + sum over block B before i + constraint terms)) / F[i][i];
        // the first of those sums is formed by the other threads in the phase before.
        for (int block = 0; block < blocks; ++block) {
            const int b0 = block * kSweepBlock;
            const int b1 = std::min(n, b0 + kSweepBlock);
            const int previous = std::max(0, b0 - kSweepBlock);
            if (thread == 0) {
                for (int i = b0; i < b1; ++i) {
                    const double* row = rowOf(i);
                    const double earlier = block == 0 ? 0.0 : before[i];
                    double sum = 0.0;
                    for (int k = termStart[i]; k < termStart[i + 1]; ++k)
                        sum += v * values[terms[k].id] * y[terms[k].column];
                    y[i] =
                        (r[i] - o * (((earlier + zlDotProduct(row + previous, y + previous, b0 - previous)) +
                                      zlDotProduct(row + b0, y + b0, i - b0)) +
                                     sum)) /
                        diagonal[i];
                }
            }
            if (threads == 1 || thread > 0) {
                const int n0 = b1;
                const int n1 = std::min(n, b1 + kSweepBlock);
                const int count = n1 - n0;
                const int from = n0 + static_cast<int>(static_cast<long long>(count) * worker / workers);
                const int to = n0 + static_cast<int>(static_cast<long long>(count) * (worker + 1) / workers);
                for (int i = from; i < to; ++i)
                    before[i] = zlDotProduct(rowOf(i), y, b0);
            }
#pragma omp barrier
        }

        // F^T z = y from the last block. The rows of block B + 1 are taken off the entries of
        // block B (by the calling thread, which then solves block B row by row from its last
        // row) and off the entries before block B (by the other threads, in column pieces);
        // every entry takes the rows in decreasing order, each row's factor entry before its
        // constraint terms.
        for (int block = blocks - 1; block >= 0; --block) {
            const int b0 = block * kSweepBlock;
            const int b1 = std::min(n, b0 + kSweepBlock);
            const int next1 = std::min(n, b1 + kSweepBlock);
            if (thread == 0) {
                for (int k = next1 - 1; k >= b1; --k) {
                    const double* row = rowOf(k);
                    const double ozk = o * z[k];
                    for (int j = b0; j < b1; ++j)
                        y[j] -= row[j] * ozk;
                    for (int t = termStart[k]; t < termStart[k + 1]; ++t)
                        if (terms[t].column >= b0 && terms[t].column < b1)
                            y[terms[t].column] -= o * v * values[terms[t].id] * z[k];
                }
                for (int k = b1 - 1; k >= b0; --k) {
                    const double zk = y[k] / diagonal[k];
                    z[k] = zk;
                    const double* row = rowOf(k);
                    const double ozk = o * zk;
                    for (int j = b0; j < k; ++j)
                        y[j] -= row[j] * ozk;
                    for (int t = termStart[k]; t < termStart[k + 1]; ++t)
                        if (terms[t].column >= b0)
                            y[terms[t].column] -= o * v * values[terms[t].id] * zk;
                }
            }
            if (threads == 1 || thread > 0) {
                // Alone, the thread takes the rows over all the entries at once (longer runs);
                // every entry still takes the rows in the same order.
                const int width = threads == 1 ? std::max(1, b0) : kSweepColumns;
                const int pieces = (b0 + width - 1) / width;
                for (int piece = worker; piece < pieces; piece += workers) {
                    const int j0 = piece * width;
                    const int j1 = std::min(b0, j0 + width);
                    for (int k = next1 - 1; k >= b1; --k) {
                        const double* row = rowOf(k);
                        const double ozk = o * z[k];
                        for (int j = j0; j < j1; ++j)
                            y[j] -= row[j] * ozk;
                        for (int t = termStart[k]; t < termStart[k + 1]; ++t)
                            if (terms[t].column >= j0 && terms[t].column < j1)
                                y[terms[t].column] -= o * v * values[terms[t].id] * z[k];
                    }
                }
            }
#pragma omp barrier
        }
    }
    if (zlPackedParallel(n))
        m_shareOut.record(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
