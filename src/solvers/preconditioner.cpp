// The cached-factor preconditioner: set-up from the factor file, the constraint scales and the
// two triangular sweeps.
#include "preconditioner.h"

#include "foundation/reading/cache_files.h"
#include "packed_kernels.h"
#include "thread_handover.h"

#include "foundation/binary_stream.h"

#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>

#include <omp.h>

namespace
{

// Rows of the blocks by which the forward sweep splits its sums, and rows of the pieces in which
// the sweeps are handed over between threads (a divisor of the block and a multiple of 4).
constexpr int kSweepBlock = 256;
// Short pieces keep more threads busy on small orders, long ones cost fewer hand-overs and
// longer runs of memory on large ones.
constexpr int kSweepPieceLimit = 128;
constexpr int kSweepPieceSmall = 64;
constexpr int kSweepPieceFrom = 2048; // order from which the long pieces are used
static_assert(kSweepBlock % kSweepPieceLimit == 0 && kSweepBlock % kSweepPieceSmall == 0 &&
                  kSweepPieceSmall % 4 == 0 && kSweepPieceSmall <= kSweepPieceLimit,
              "pieces split the blocks");

// Asks for rows [r0, r1) of the packed factor from column c0 to their diagonal to be brought
// into the cache: a thread that is about to wait for the piece before (or after) its own asks
// for what it reads as soon as that piece is solved, so that the chain from piece to piece
// does not wait for memory.
void prefetchRows(const double* l, int r0, int r1, int c0)
{
    for (int r = r0; r < r1; ++r) {
        const double* row = l + zlDenseMatrix::packedIndex(r, 0);
        for (int c = c0; c <= r; c += 8)
            __builtin_prefetch(row + c, 0, 2);
        __builtin_prefetch(row + r, 0, 2);
    }
}

int sweepPiece(int n)
{
    return n >= kSweepPieceFrom ? kSweepPieceLimit : kSweepPieceSmall;
}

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
                                                   const zlFileTarget& factorFile, const zlDenseMatrix* held)
    : m_n(std::max(0, n)), m_m(std::max(0, m)), m_factor(0, 0), m_file(factorFile),
      m_pairs(pairs, pairs + std::max(0, m)), m_scales(2 * static_cast<std::size_t>(std::max(0, m)), 0.0),
      m_held(held)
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
    m_factorRead = readFactor();
    sortConstraints();
    if (!m_factorRead) {
        m_factor.values.clear();
        m_l = nullptr;
        m_flags = zlPreconditionerFlags();
        m_flags.diagonalOnly = 1;
    }
    return m_factorRead;
}

bool zlCholFullPreconditioner::readFactor()
{
    // The factor file is the packed form of zlDenseMatrix: int32 order n, int32 -1, then the
    // values little-endian. The header and the length are checked before anything is kept.
    m_l = nullptr;
    m_factor.values.clear();
    m_factorHeld = false;
    const std::size_t count = m_n > 0 ? zlPackedSize(m_n) : 0;
    const qint64 bytes = 8 + static_cast<qint64>(count) * 8;
    QFile file;
    if (!zlOpenCacheFile(file, m_file, bytes, bytes))
        return false;
    const uchar* mapped = file.map(0, bytes);
    if (!mapped) {
        // No mapping on this file system: the plain load.
        zlDenseMatrix factor = zlDenseMatrix::packed(m_n);
        if (!factor.load(m_file))
            return false;
        m_factor.values.swap(factor.values);
        m_l = m_factor.values.data();
        return true;
    }
    int32_t dims[2];
    zlDecodeInt32s(reinterpret_cast<const char*>(mapped), dims, 2);
    const char* stored = reinterpret_cast<const char*>(mapped) + 8;
    bool ok = dims[0] == m_n && dims[1] == -1;
    // A held factor whose bytes are the file's is used where it is: no copy of the factor.
    if (ok && QSysInfo::ByteOrder == QSysInfo::LittleEndian && m_held && m_held->isPacked() &&
        m_held->rows == m_n && m_held->values.size() == count &&
        (count == 0 || std::memcmp(m_held->values.data(), stored, count * 8) == 0)) {
        m_l = m_held->values.data();
        m_factorHeld = true;
    } else if (ok) {
        // The file's own bytes are used: only those its record of the write says.
        zlCacheCheck check(m_file, file.handle());
        zlCacheDigest found(bytes);
        if (check.valid())
            found.hashAll({{0, bytes, reinterpret_cast<const char*>(mapped)}}, true);
        ok = check.valid() && check.confirm(found);
    }
    if (ok && !m_factorHeld) {
        m_factor.values.resize(count);
        zlDecodeDoubles(stored, m_factor.values.data(), count);
        m_l = m_factor.values.data();
    }
    file.unmap(const_cast<uchar*>(mapped));
    return ok;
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

bool zlCholFullPreconditioner::prepareSweeps()
{
    const bool cholesky =
        !m_flags.diagonalOnly && !m_flags.ldl && !m_flags.ldlP && !m_flags.incompleteCholesky;
    if (!cholesky || !m_factorRead)
        return false;
    const double o = std::sqrt(m_shift);
    const double* l = m_l;
    m_diagonal.resize(m_n);
    for (int i = 0; i < m_n; ++i)
        m_diagonal[i] = o * l[zlDenseMatrix::packedIndex(i, i)];
    if (m_flags.diagonalTerms)
        for (const Term& t : m_diagonalTerms)
            m_diagonal[t.row] += m_values[t.id];
    const int pieces = (m_n + sweepPiece(m_n) - 1) / sweepPiece(m_n);
    m_forwardDone.resize(pieces);
    m_stripDone.resize(pieces * (pieces - 1) / 2 + 1);
    m_forwardDone.newRound();
    m_stripDone.newRound();
    m_forwardNext.store(0, std::memory_order_relaxed);
    m_backwardNext.store(pieces - 1, std::memory_order_relaxed);
    return true;
}

void zlCholFullPreconditioner::apply(const double r[], double z[])
{
    if (!prepareSweeps()) {
        std::copy(r, r + m_n, z);
        return;
    }
    const bool parallel = zlPackedParallel(m_n) && m_shareOut.next();
    const auto start = std::chrono::steady_clock::now();
#pragma omp parallel if (parallel)
    sweep(r, z, omp_get_num_threads());
    if (zlPackedParallel(m_n))
        m_shareOut.record(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void zlCholFullPreconditioner::applyInTeam(const double r[], double z[], const zlTeam& team)
{
    // The set-up is the calling thread's; the barrier shows it to the others.
    if (team.thread == 0) {
        m_teamSweeps = prepareSweeps();
        if (!m_teamSweeps)
            std::copy(r, r + m_n, z);
    }
    team.barrier->wait();
    if (m_teamSweeps)
        sweep(r, z, team.threads);
    team.barrier->wait();
}

void zlCholFullPreconditioner::sweep(const double r[], double z[], int threads)
{
    // Both sweeps go by pieces of sweepPiece(n) rows, which the threads take one at a time in
    // sweep order as they get free; a thread waits for each earlier piece that it needs as that
    // piece is done (a flag per piece, no wait for the whole team). A piece waits only for
    // pieces taken before it, so the earliest unfinished one can always go on, and a thread that
    // the scheduler puts aside holds up no more than its own piece. Every entry takes its terms
    // in an order fixed by n alone, so the result does not depend on the thread count.
    const double o = std::sqrt(m_shift);
    const double v = m_flags.offDiagonalTerms;
    const double* l = m_l;
    double* y = m_y.data();
    const int n = m_n;
    const int step = sweepPiece(n); // rows of a piece
    const int pieces = (n + step - 1) / step;
    std::atomic<int>& forwardNext = m_forwardNext;
    std::atomic<int>& backwardNext = m_backwardNext;
    const zlProgressFlags& forwardDone = m_forwardDone;
    const int* termStart = m_lowerRowStart.data();
    const Term* terms = m_lowerTerms.data();
    const double* values = m_values.data();
    const double* diagonal = m_diagonal.data();
    auto rowOf = [l](int i) { return l + zlDenseMatrix::packedIndex(i, 0); };
    zlSumLanes lanes[3][kSweepPieceLimit];

    // F y = r. Row i, with B the start of its block of kSweepBlock rows and E = B -
    // kSweepBlock (0 at the first block): y_i = (r_i - o (((sum over [0, E) + sum over
    // [E, B)) + sum over [B, i)) + constraint terms)) / F[i][i], each sum in the four
    // partial sums of zlDotProduct. A piece's rows gather their sums piece by piece of
    // columns as those are solved.
    for (int piece = forwardNext.fetch_add(1); piece < pieces; piece = forwardNext.fetch_add(1)) {
        const int i0 = piece * step;
        const int i1 = std::min(n, i0 + step);
        const int b = i0 / kSweepBlock * kSweepBlock;
        const int e = std::max(0, b - kSweepBlock);
        for (auto& set : lanes)
            for (int i = 0; i < i1 - i0; ++i)
                set[i] = zlSumLanes{0.0, 0.0, 0.0, 0.0};
        // Pieces of columns are taken as they are solved: the first one waited for, with
        // those after it that are solved already, up to the next change of partial sums.
        for (int column = 0; column < piece;) {
            if (column == piece - 1 && !forwardDone.isRaised(column))
                prefetchRows(l, i0, i1, column * step);
            forwardDone.waitFor(column);
            const int j0 = column * step;
            const int bound = j0 < e ? e : (j0 < b ? b : i0);
            int end = column + 1;
            while (end * step < bound && forwardDone.isRaised(end))
                ++end;
            const int j1 = end * step;
            zlLaneDots(l, i0, i1, j0, j1, y, lanes[j0 < e ? 0 : (j0 < b ? 1 : 2)]);
            column = end;
        }
        for (int i = i0; i < i1; ++i) {
            const double* row = rowOf(i);
            const double inBlock = zlFinishLaneDot(lanes[2][i - i0], row, y, i0, i);
            double sum = 0.0;
            for (int k = termStart[i]; k < termStart[i + 1]; ++k)
                sum += v * values[terms[k].id] * y[terms[k].column];
            y[i] =
                (r[i] - o * (((zlLaneSum(lanes[0][i - i0]) + zlLaneSum(lanes[1][i - i0])) + inBlock) + sum)) /
                diagonal[i];
        }
        m_forwardDone.raise(piece);
    }

    // F^T z = y by row pieces from the last, a task per piece. A task waits until its own
    // strip of columns (the piece's columns) has taken off the rows of every later piece, solves
    // its own rows from the last (each solved entry taken off the earlier entries of the strip
    // at once), then takes its rows off the earlier strips in turn from the nearest, each strip
    // once the task of the next piece has done so: every entry takes the rows in decreasing
    // order, each row's factor entry before its constraint terms, as on one thread. The strip a
    // task waits for first is the first one the next task does after its own rows, so the
    // chain from piece to piece is one strip and one triangle; the rest of the work is spread
    // over the tasks, each reading only its own rows. The last task waits for the end of the
    // forward sweep (whose last piece waited for all the others), and every other one for the
    // task after it: no entry of y changes while the forward sweep reads it.
    if (threads == 1) {
        // Alone: each solved entry takes its row off all the entries before it at once.
        for (int k = n - 1; k >= 0; --k) {
            const double zk = y[k] / diagonal[k];
            z[k] = zk;
            zlSubtractScaled(rowOf(k), o * zk, y, 0, k);
            for (int t = termStart[k]; t < termStart[k + 1]; ++t)
                y[terms[t].column] -= o * v * values[terms[t].id] * zk;
        }
    }
    // Rows [r0, r1) from the last, with their solved entries, taken off the entries [j0, j1)
    // (j1 <= r0): four rows at a time where none of them has constraint terms.
    auto takeRowsOff = [&](int r0, int r1, int j0, int j1) {
        for (int k = r1 - 1; k >= r0;) {
            if (k - 3 >= r0 && termStart[k + 1] == termStart[k - 3]) {
                const double oz[4] = {o * z[k], o * z[k - 1], o * z[k - 2], o * z[k - 3]};
                zlSubtractScaledRows(l, k, 4, oz, y, j0, j1);
                k -= 4;
                continue;
            }
            const double ozk = o * z[k];
            zlSubtractScaled(rowOf(k), ozk, y, j0, j1);
            for (int t = termStart[k]; t < termStart[k + 1]; ++t)
                if (terms[t].column >= j0 && terms[t].column < j1)
                    y[terms[t].column] -= o * v * values[terms[t].id] * z[k];
            --k;
        }
    };
    const zlProgressFlags& stripDone = m_stripDone;
    // Flag (piece, strip), strip < piece: the rows of piece are off the columns of strip.
    auto stripFlag = [](int piece, int strip) { return piece * (piece - 1) / 2 + strip; };
    for (int piece = threads > 1 ? backwardNext.fetch_sub(1) : -1; piece >= 0;
         piece = backwardNext.fetch_sub(1)) {
        const int k0 = piece * step;
        const int k1 = std::min(n, k0 + step);
        if (piece + 1 < pieces && !stripDone.isRaised(stripFlag(piece + 1, piece)))
            prefetchRows(l, k0, k1, std::max(0, k0 - step));
        if (piece == pieces - 1)
            forwardDone.waitFor(piece);
        else
            stripDone.waitFor(stripFlag(piece + 1, piece));
        for (int k = k1 - 1; k >= k0; --k) {
            const double zk = y[k] / diagonal[k];
            z[k] = zk;
            const double* row = rowOf(k);
            const double ozk = o * zk;
            for (int j = k0; j < k; ++j)
                y[j] -= row[j] * ozk;
            for (int t = termStart[k]; t < termStart[k + 1]; ++t)
                if (terms[t].column >= k0)
                    y[terms[t].column] -= o * v * values[terms[t].id] * zk;
        }
        for (int strip = piece - 1; strip >= 0; --strip) {
            if (piece + 1 < pieces)
                stripDone.waitFor(stripFlag(piece + 1, strip));
            takeRowsOff(k0, k1, strip * step, (strip + 1) * step);
            m_stripDone.raise(stripFlag(piece, strip));
        }
    }
}
