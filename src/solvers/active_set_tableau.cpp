// The pivoting tableau of the active-set method: the pivots are recorded and applied to the stored
// matrix together, as one register-blocked product, once enough of them have gathered.
#include "active_set_tableau.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include <omp.h>

namespace
{

constexpr int kTileRows = zlAsmTileRows;
constexpr int kTileCols = zlAsmTileCols;
constexpr int kDepthChunk = 256;              // products summed per pass over a tile
constexpr int kPackedBytes = 1 << 20;         // the right operand's columns of one block, kept in the cache
constexpr int kBlockPanels = 8;               // row panels of kTileRows handed to a thread at a time
constexpr int kPrefetchAhead = 8 * kTileCols; // the right operand is fetched eight steps ahead
constexpr int kColumnChunk = 1024;            // columns summed together in accumulateFreeRows (at most)
// Products below this many multiplications stay on the calling thread.
constexpr double kParallelWork = 1 << 21;

int roundUp(int v, int step)
{
    return (v + step - 1) / step * step;
}

// The tile: c[i][offset + j] += a[k kTileRows + i] b[k kTileCols + j] for k < kc, i < kTileRows,
// j < kTileCols, from packed operands, the rows of c given by pointers (c taken as zero and not
// read when fresh); next (or null) are the rows of the tile that follows, fetched into the cache
// meanwhile. One version per vector unit, chosen once at run time; each takes every product into
// its element with one fused multiply-add, in increasing k, so all give the same bits. kc >= 1.
// With the vector unit of 512 bits the tile's 14 x 16 sums take 28 of the 32 registers, the two
// vectors of b and a broadcast of a three more.
__attribute__((target("avx512f"))) void tileAvx512(int kc, const double* a, const double* b, double* const* c,
                                                   int offset, double* const* next, int nextOffset,
                                                   bool fresh)
{
    if (next)
        for (int i = 0; i < kTileRows; ++i) {
            _mm_prefetch(reinterpret_cast<const char*>(next[i] + nextOffset), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(next[i] + nextOffset + 8), _MM_HINT_T0);
        }
    // The row addresses first and the loop entered at least once: the accumulators then stay in
    // registers from the loads to the stores.
    double* row[kTileRows];
    for (int i = 0; i < kTileRows; ++i)
        row[i] = c[i] + offset;
    __m512d acc[kTileRows][2];
#pragma GCC unroll 16
    for (int i = 0; i < kTileRows; ++i) {
        acc[i][0] = fresh ? _mm512_setzero_pd() : _mm512_loadu_pd(row[i]);
        acc[i][1] = fresh ? _mm512_setzero_pd() : _mm512_loadu_pd(row[i] + 8);
    }
    const double* end = b + static_cast<std::size_t>(kc) * kTileCols;
    do {
        _mm_prefetch(reinterpret_cast<const char*>(b + kPrefetchAhead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + kPrefetchAhead + 8), _MM_HINT_T0);
        const __m512d b0 = _mm512_loadu_pd(b);
        const __m512d b1 = _mm512_loadu_pd(b + 8);
#pragma GCC unroll 16
        for (int i = 0; i < kTileRows; ++i) {
            const __m512d ai = _mm512_set1_pd(a[i]);
            acc[i][0] = _mm512_fmadd_pd(ai, b0, acc[i][0]);
            acc[i][1] = _mm512_fmadd_pd(ai, b1, acc[i][1]);
        }
        a += kTileRows;
        b += kTileCols;
    } while (b != end);
#pragma GCC unroll 16
    for (int i = 0; i < kTileRows; ++i) {
        _mm512_storeu_pd(row[i], acc[i][0]);
        _mm512_storeu_pd(row[i] + 8, acc[i][1]);
    }
}

// Up to six rows by eight columns at a time: twelve accumulators, two columns and a broadcast fill
// fifteen of the sixteen vector registers.
template <int R>
__attribute__((target("avx2,fma"))) inline void
avx2Block(int kc, const double* a, const double* b, double* const* c, int offset, bool fresh, int i0, int j0)
{
    __m256d acc[R][2];
    for (int i = 0; i < R; ++i) {
        acc[i][0] = fresh ? _mm256_setzero_pd() : _mm256_loadu_pd(c[i0 + i] + offset + j0);
        acc[i][1] = fresh ? _mm256_setzero_pd() : _mm256_loadu_pd(c[i0 + i] + offset + j0 + 4);
    }
    const double* ak = a + i0;
    const double* bk = b + j0;
    for (int k = 0; k < kc; ++k) {
        const __m256d b0 = _mm256_loadu_pd(bk);
        const __m256d b1 = _mm256_loadu_pd(bk + 4);
        for (int i = 0; i < R; ++i) {
            const __m256d ai = _mm256_set1_pd(ak[i]);
            acc[i][0] = _mm256_fmadd_pd(ai, b0, acc[i][0]);
            acc[i][1] = _mm256_fmadd_pd(ai, b1, acc[i][1]);
        }
        ak += kTileRows;
        bk += kTileCols;
    }
    for (int i = 0; i < R; ++i) {
        _mm256_storeu_pd(c[i0 + i] + offset + j0, acc[i][0]);
        _mm256_storeu_pd(c[i0 + i] + offset + j0 + 4, acc[i][1]);
    }
}

__attribute__((target("avx2,fma"))) void tileAvx2(int kc, const double* a, const double* b, double* const* c,
                                                  int offset, double* const*, int, bool fresh)
{
    constexpr int whole = kTileRows / 6 * 6;
    for (int j0 = 0; j0 < kTileCols; j0 += 8) {
        for (int i0 = 0; i0 < whole; i0 += 6)
            avx2Block<6>(kc, a, b, c, offset, fresh, i0, j0);
        if constexpr (whole < kTileRows)
            avx2Block<kTileRows - whole>(kc, a, b, c, offset, fresh, whole, j0);
    }
}

void tilePlain(int kc, const double* a, const double* b, double* const* c, int offset, double* const*, int,
               bool fresh)
{
    for (int i = 0; i < kTileRows; ++i)
        for (int j = 0; j < kTileCols; ++j) {
            double sum = fresh ? 0.0 : c[i][offset + j];
            for (int k = 0; k < kc; ++k)
                sum = std::fma(a[static_cast<std::size_t>(k) * kTileRows + i],
                               b[static_cast<std::size_t>(k) * kTileCols + j], sum);
            c[i][offset + j] = sum;
        }
}

enum class zlUnit { avx512, avx2, plain };

zlUnit vectorUnit()
{
    static const zlUnit unit = __builtin_cpu_supports("avx512f") ? zlUnit::avx512
                               : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
                                   ? zlUnit::avx2
                                   : zlUnit::plain;
    return unit;
}

using zlTileFunction = void (*)(int, const double*, const double*, double* const*, int, double* const*, int,
                                bool);

zlTileFunction tileFunction(zlUnit unit)
{
    switch (unit) {
    case zlUnit::avx512:
        return tileAvx512;
    case zlUnit::avx2:
        return tileAvx2;
    default:
        return tilePlain;
    }
}

// One pass of a blocked product c += a b over the depth range [k0, k0 + kc), from operands packed
// by packLeft and packRight: panel p holds rows p kTileRows onwards of a (kc x kTileRows, k-major),
// tile t columns t kTileCols onwards of b (kc x kTileCols). rows holds the pointers to the rows of
// c, padded to whole panels.
struct zlPackedPass {
    zlTileFunction tile = nullptr;
    int k0 = 0;
    int kc = 0;
    int panels = 0;
    int tiles = 0;
    const double* left = nullptr;
    const double* right = nullptr;
    double* const* rows = nullptr;
    int zeroBelow = 0;
    bool upperOnly = false;
    // c = a b: a tile's first pass that computes it does not read c.
    bool overwrite = false;
    // Entries taken afterwards from other values: for tile t the columns fixColumn[f] with
    // f in [fixStart[t], fixStart[t + 1]) of the rows r with fixRow[r] >= 0 are set to
    // fixSource[f][fixRow[r]] once the tile is done, while it is still in the cache.
    const int* fixStart = nullptr;
    const int* fixColumn = nullptr;
    const double* const* fixSource = nullptr;
    const int* fixRow = nullptr;
    // Work done on a panel's rows before the first of its tiles (by whichever thread comes first;
    // the others wait for it): prepare(p), with state[p] 0 before, 1 during and 2 after it.
    const std::function<void(int)>* prepare = nullptr;
    std::atomic<int>* prepared = nullptr;

    void preparePanel(int p) const
    {
        int expected = 0;
        if (prepared[p].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            (*prepare)(p);
            prepared[p].store(2, std::memory_order_release);
        } else {
            while (prepared[p].load(std::memory_order_acquire) != 2)
                _mm_pause();
        }
    }

    int blockTiles() const { return std::max(1, kPackedBytes / (kc * kTileCols * 8)); }
    int rowBlocks() const { return (panels + kBlockPanels - 1) / kBlockPanels; }
    int columnBlocks() const { return (tiles + blockTiles() - 1) / blockTiles(); }

    // The depth before which all products of tile (p, t) are zero.
    int zeroDepth(int p, int t) const
    {
        const int i = p * kTileRows, j = t * kTileCols;
        return zeroBelow == 2 ? std::max(i, j) : zeroBelow == 1 ? i : 0;
    }
    // The products a tile (p, t) needs start at this depth (all before are zero); kc when none.
    int firstDepth(int p, int t) const
    {
        const int i = p * kTileRows, j = t * kTileCols;
        if (upperOnly && j + kTileCols <= i)
            return kc;
        return std::min(kc, std::max(0, zeroDepth(p, t) - k0));
    }
    // Whether the tile (p, t), computed in this pass, was computed in no pass before.
    bool firstPass(int p, int t) const { return k0 == 0 || zeroDepth(p, t) >= k0; }

    // The tiles of row block rb and column block cb: a panel of a stays in the first-level cache
    // while the block's part of b streams from the second.
    void run(int rb, int cb) const
    {
        const int p0 = rb * kBlockPanels, p1 = std::min(panels, p0 + kBlockPanels);
        const int t0 = cb * blockTiles(), t1 = std::min(tiles, t0 + blockTiles());
        for (int p = p0; p < p1; ++p) {
            if (prepare)
                preparePanel(p);
            const double* a = left + static_cast<std::size_t>(p) * kc * kTileRows;
            double* const* c = rows + static_cast<std::size_t>(p) * kTileRows;
            for (int t = t0; t < t1; ++t) {
                const int first = firstDepth(p, t);
                if (first >= kc)
                    continue;
                const bool last = t + 1 == t1;
                double* const* next = last ? (p + 1 < p1 ? c + kTileRows : nullptr) : c;
                tile(kc - first, a + static_cast<std::size_t>(first) * kTileRows,
                     right + (static_cast<std::size_t>(t) * kc + first) * kTileCols, c, t * kTileCols, next,
                     (last ? t0 : t + 1) * kTileCols, overwrite && firstPass(p, t));
                if (fixStart)
                    for (int f = fixStart[t]; f < fixStart[t + 1]; ++f)
                        for (int r = 0; r < kTileRows; ++r) {
                            const int source = fixRow[p * kTileRows + r];
                            if (source >= 0)
                                c[r][fixColumn[f]] = fixSource[f][source];
                        }
            }
        }
    }
};

// Panel p of the left operand: left[k kTileRows + r] = a[(k0 + k) as + p kTileRows + r] for the
// rows below aValid, zero for the others.
void packLeftPanel(int p, int k0, int kc, const double* a, std::size_t as, int aValid, double* left)
{
    double* out = left + static_cast<std::size_t>(p) * kc * kTileRows;
    const int i0 = p * kTileRows;
    const int valid = std::max(0, std::min(kTileRows, aValid - i0));
    for (int k = 0; k < kc; ++k) {
        const double* ar = a + (k0 + k) * as + i0;
        for (int r = 0; r < kTileRows; ++r)
            out[k * kTileRows + r] = r < valid ? ar[r] : 0.0;
    }
}

// Tile t of the right operand: right[k kTileCols + j] = b[(k0 + k) bs + t kTileCols + j] for the
// columns below bValid, zero for the others.
void packRightTile(int t, int k0, int kc, const double* b, std::size_t bs, int bValid, double* right)
{
    double* out = right + static_cast<std::size_t>(t) * kc * kTileCols;
    const int j0 = t * kTileCols;
    const int valid = std::max(0, std::min(kTileCols, bValid - j0));
    for (int k = 0; k < kc; ++k) {
        const double* br = b + (k0 + k) * bs + j0;
        if (valid == kTileCols)
            std::copy(br, br + kTileCols, out + k * kTileCols);
        else
            for (int j = 0; j < kTileCols; ++j)
                out[k * kTileCols + j] = j < valid ? br[j] : 0.0;
    }
}

// out[0 .. count-1] -= v[0 .. count-1] * factor.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
subtractScaled(double* __restrict out, const double* __restrict v, int count, double factor)
{
    for (int i = 0; i < count; ++i)
        out[i] -= v[i] * factor;
}

constexpr int kSummedRows = 8; // rows taken per pass over y in accumulateFreeRows

// y[c] += f[0] t[0][c], then += f[1] t[1][c] and so on for c < count: the kSummedRows rows' terms
// added to y in turn, y loaded and stored once.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
addRows(double* __restrict y, const double* const* t, const double* f, int count)
{
    const double* __restrict t0 = t[0];
    const double* __restrict t1 = t[1];
    const double* __restrict t2 = t[2];
    const double* __restrict t3 = t[3];
    const double* __restrict t4 = t[4];
    const double* __restrict t5 = t[5];
    const double* __restrict t6 = t[6];
    const double* __restrict t7 = t[7];
    for (int c = 0; c < count; ++c) {
        double v = y[c];
        v += f[0] * t0[c];
        v += f[1] * t1[c];
        v += f[2] * t2[c];
        v += f[3] * t3[c];
        v += f[4] * t4[c];
        v += f[5] * t5[c];
        v += f[6] * t6[c];
        v += f[7] * t7[c];
        y[c] = v;
    }
}

// Whether any of the count values is not zero (the bits past the sign tested without branches, on
// the vector unit).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) bool anyNonZero(const double* v,
                                                                                    int count)
{
    constexpr std::uint64_t magnitude = 0x7fffffffffffffffull;
    std::uint64_t found = 0;
    for (int i = 0; i < count; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        found |= bits & magnitude;
    }
    return found != 0;
}

constexpr int kBlock = 32; // entries of a column taken through all pending pivots at once

typedef double zlV8 __attribute__((vector_size(64)));

// What the pending pivots do to a column, found by the caller: for pivot s kind[s] 0 (nothing
// but setting the pivoted entry), 1 (factor[s] times pivot column s taken off) or 2 (the column
// becomes factor[s] times pivot column s), then the entry index[s] is set to set[s]. The blocks
// [b0, b1) of kBlock entries of the columns out[l] are made from start[l] (l < columns, kind,
// factor and set of column l at l pending) by these steps, each block held in registers through
// all of them, the block's part of the pivot columns staying in the first-level cache for all the
// columns; the operations on each entry are those column() does on it. order lists the pivots by
// the block of their entry, then by s, the block's part starting at blockStart. A column with
// from[l] >= 0 becomes pivot column from[l] there (kind 2): it starts at that pivot, start[l] is
// not read.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
applyPivotBlocks(int b0, int b1, int columns, const double* const* start, double* const* out,
                 const double* scaled, std::size_t ld, int pending, const char* kind, const double* factor,
                 const double* set, const int* index, const int* order, const int* blockStart,
                 const int* from)
{
    const zlV8 lanes = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int b = b0; b < b1; ++b) {
        const int i = b * kBlock;
        for (int l = 0; l < columns; ++l) {
            const std::size_t at = static_cast<std::size_t>(l) * pending;
            zlV8 acc[kBlock / 8] = {};
            const int s0 = std::max(0, from[l]);
            if (from[l] < 0)
                std::memcpy(acc, start[l] + i, sizeof acc);
            const int* event = order + blockStart[b];
            const int* eventEnd = order + blockStart[b + 1];
            while (event != eventEnd && *event < s0)
                ++event;
            for (int s = s0; s < pending; ++s) {
                const double* w = scaled + s * ld + i;
                if (kind[at + s] != 0) {
                    const double f = factor[at + s];
                    for (int j = 0; j < kBlock / 8; ++j) {
                        zlV8 v;
                        std::memcpy(&v, w + 8 * j, sizeof v);
                        acc[j] = kind[at + s] == 1 ? acc[j] - v * f : v * f;
                    }
                }
                if (event != eventEnd && *event == s) {
                    const double lane = index[s] - i;
                    for (int j = 0; j < kBlock / 8; ++j)
                        acc[j] = lanes + 8 * j == lane ? set[at + s] : acc[j];
                    ++event;
                }
            }
            std::memcpy(out[l] + i, acc, sizeof acc);
        }
    }
}

} // namespace

void zlAsmTileProduct(int rows, int cols, int depth, const double* a, int as, int aValid, const double* b,
                      int bs, int bValid, double* c, int ldc, int zeroBelow, bool upperOnly, int unitChoice,
                      bool overwrite)
{
    if (rows <= 0 || cols <= 0 || depth <= 0)
        return;
    const zlUnit unit = unitChoice < 0 ? vectorUnit() : static_cast<zlUnit>(std::min(unitChoice, 2));
    const int panels = (rows + kTileRows - 1) / kTileRows;
    const int tiles = (cols + kTileCols - 1) / kTileCols;
    const int chunk = std::min(depth, kDepthChunk);
    // The rows of c, those past the last going to spare rows (one each: tiles of one panel may be
    // worked on by several threads at once).
    std::vector<double> spare(static_cast<std::size_t>(panels * kTileRows - rows) * tiles * kTileCols);
    std::vector<double*> rowPointers(static_cast<std::size_t>(panels) * kTileRows);
    for (int i = 0; i < panels * kTileRows; ++i)
        rowPointers[i] = i < rows ? c + static_cast<std::size_t>(i) * ldc
                                  : spare.data() + static_cast<std::size_t>(i - rows) * tiles * kTileCols;
    // The packed operands, written whole by the packing before they are read.
    const std::unique_ptr<double[]> left(new double[static_cast<std::size_t>(panels) * chunk * kTileRows]);
    const std::unique_ptr<double[]> right(new double[static_cast<std::size_t>(tiles) * chunk * kTileCols]);
    const double work = double(rows) * cols * depth;
#pragma omp parallel if (work >= kParallelWork)
    for (int k0 = 0; k0 < depth; k0 += kDepthChunk) {
        zlPackedPass pass;
        pass.tile = tileFunction(unit);
        pass.k0 = k0;
        pass.kc = std::min(kDepthChunk, depth - k0);
        // Zero operands past the pass's depth: a(k, i) = 0 for i > k, b(k, j) too when zeroBelow = 2.
        pass.panels = zeroBelow >= 1 ? std::min(panels, (k0 + pass.kc + kTileRows - 1) / kTileRows) : panels;
        pass.tiles = zeroBelow == 2 ? std::min(tiles, (k0 + pass.kc + kTileCols - 1) / kTileCols) : tiles;
        pass.left = left.get();
        pass.right = right.get();
        pass.rows = rowPointers.data();
        pass.zeroBelow = zeroBelow;
        pass.upperOnly = upperOnly;
        pass.overwrite = overwrite;
#pragma omp for schedule(dynamic, 4)
        for (int item = 0; item < pass.panels + pass.tiles; ++item)
            if (item < pass.panels)
                packLeftPanel(item, k0, pass.kc, a, as, aValid, left.get());
            else
                packRightTile(item - pass.panels, k0, pass.kc, b, bs, bValid, right.get());
        const int rowBlocks = pass.rowBlocks(), columnBlocks = pass.columnBlocks();
        // Column block by column block: a thread's packed block of b stays in its cache over the
        // row blocks it takes.
#pragma omp for schedule(dynamic, 1)
        for (int unitIndex = 0; unitIndex < rowBlocks * columnBlocks; ++unitIndex)
            pass.run(unitIndex % rowBlocks, unitIndex / rowBlocks);
    }
}

bool zlAsmTableau::start(int n, const double* j)
{
    m_ld = roundUp(std::max(n, 1), kTileCols);
    m_rows = roundUp(std::max(n, 1), kTileRows);
    // Every column asked for reads the pending pivots' columns: n / 128 of them (at least 32), a
    // megabyte at n = 4000, enough for the blocked update to run near the machine's speed and few
    // enough for those columns to stay near the core.
    m_capacity = std::max(8, std::min({kMaxPending, n / 16, std::max(32, n / 128)}));
    try {
        // Every entry the tableau reads is written below: storage of the same size is kept, new
        // storage is not cleared (its pages are first touched by the threads that write them).
        const std::size_t size = static_cast<std::size_t>(m_rows) * m_ld;
        if (!m_t || m_size != size) {
            m_t.reset();
            m_size = 0;
            m_t.reset(new double[size]);
            m_size = size;
        }
        m_scaled.assign(static_cast<std::size_t>(m_capacity) * m_ld, 0.0);
        // The update's work: the packed operands and the pivoted unknowns' columns.
        m_flushLeft.reset(new double[static_cast<std::size_t>(m_rows) * m_capacity]);
        m_flushRight.reset(new double[static_cast<std::size_t>(m_ld) * m_capacity]);
        m_flushColumns.reset(new double[static_cast<std::size_t>(m_capacity) * n]);
        m_negated.assign(static_cast<std::size_t>(m_capacity) * m_ld, 0.0);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    m_n = n;
    m_free = n;
    m_pos.resize(n);
    m_at.assign(m_ld, -1);
    m_rowAt.resize(m_rows);
    for (int i = 0; i < n; ++i)
        m_pos[i] = m_at[i] = i;
    for (int r = 0; r < m_rows; ++r)
        m_rowAt[r] = m_t.get() + static_cast<std::size_t>(r) * m_ld;
    bool lower = true;
    for (int i = 0; i < n && lower; ++i)
        lower = !anyNonZero(j + static_cast<std::size_t>(i) * n + i + 1, n - i - 1);
    // T = J^T J: the tiles on and above the diagonal (the entries below it are never read).
    zlAsmTileProduct(n, n, n, j, n, n, j, n, n, m_t.get(), m_ld, lower ? 2 : 0, true, -1, true);
    m_swept.assign(n, 0);
    m_pending = 0;
    m_index.assign(m_capacity, 0);
    m_slot.assign(m_capacity, 0);
    m_keys.clear();
    m_keys.reserve(m_capacity);
    m_atKeys.assign(static_cast<std::size_t>(m_capacity) * m_capacity, 0.0);
    m_pivot.assign(m_capacity, 0.0);
    m_sweep.assign(m_capacity, 0);
    return true;
}

void zlAsmTableau::column(int c, double* out) const
{
    columns(&c, 1, out);
}

void zlAsmTableau::actions(int c, char* kind, double* factor, double* set) const
{
    const int slots = static_cast<int>(m_keys.size());
    double value[kMaxPending];
    for (int q = 0; q < slots; ++q)
        value[q] = entry(c, m_keys[q]);
    for (int s = 0; s < m_pending; ++s) {
        const double* w = m_atKeys.data() + static_cast<std::size_t>(s) * m_capacity;
        const double p = m_pivot[s];
        if (c == m_index[s]) {
            const double sign = m_sweep[s] ? 1.0 : -1.0;
            for (int q = 0; q < slots; ++q)
                value[q] = sign * w[q];
            kind[s] = 2;
            factor[s] = sign;
            set[s] = -1.0 / p;
        } else {
            const double a = value[m_slot[s]];
            if (a != 0.0)
                subtractScaled(value, w, slots, a);
            kind[s] = a != 0.0 ? 1 : 0;
            factor[s] = a;
            set[s] = m_sweep[s] ? a / p : -a / p;
        }
        value[m_slot[s]] = set[s];
    }
}

void zlAsmTableau::columns(const int* list, int count, double* out) const
{
    const int n = m_n;
    const int pending = m_pending;
    if (count <= 0)
        return;
    // A column pivoted since the last update is the column of its last pivot with the later ones
    // applied: it starts there. The others start from the stored columns, in the unknowns' order;
    // the pivots are applied to them in place.
    std::vector<int> from(count, -1);
    for (int l = 0; l < count; ++l)
        for (int s = pending - 1; s >= 0 && from[l] < 0; --s)
            if (m_index[s] == list[l])
                from[l] = s;
    {
#pragma omp parallel for schedule(static) if (double(count) * n >= kParallelWork)
        for (int l = 0; l < count; ++l)
            if (from[l] < 0)
                storedRow(list[l], out + static_cast<std::size_t>(l) * n);
    }
    if (pending == 0)
        return;
    // What the pivots do to each column, found from the entries at the pivoted unknowns alone.
    std::vector<char> kind(static_cast<std::size_t>(count) * pending);
    std::vector<double> factor(kind.size()), set(kind.size());
#pragma omp parallel for schedule(static) if (double(count) * pending * m_keys.size() >= kParallelWork)
    for (int l = 0; l < count; ++l) {
        const std::size_t at = static_cast<std::size_t>(l) * pending;
        actions(list[l], kind.data() + at, factor.data() + at, set.data() + at);
    }
    // The pivots by the block of their entry.
    const int blocks = n / kBlock;
    std::vector<int> order(pending), blockStart(blocks + 2, 0);
    for (int s = 0; s < pending; ++s)
        ++blockStart[std::min(m_index[s] / kBlock, blocks) + 1];
    for (int b = 0; b <= blocks; ++b)
        blockStart[b + 1] += blockStart[b];
    {
        std::vector<int> fill(blockStart.begin(), blockStart.end() - 1);
        for (int s = 0; s < pending; ++s)
            order[fill[std::min(m_index[s] / kBlock, blocks)]++] = s;
    }
    // The columns piece by piece: a piece of every pivot column stays in the cache for all the
    // listed columns. The entries past the last whole block one at a time, as column() takes them.
    constexpr int piece = 512 / kBlock, group = 16;
    const int pieces = (blocks + piece) / piece, groups = (count + group - 1) / group;
    std::vector<const double*> starts(count);
    std::vector<double*> outs(count);
    for (int l = 0; l < count; ++l) {
        outs[l] = out + static_cast<std::size_t>(l) * n;
        starts[l] = outs[l];
    }
#pragma omp parallel for schedule(dynamic, 1) if (double(count) * pending * n >= kParallelWork)
    for (int item = 0; item < pieces * groups; ++item) {
        const int b0 = item / groups * piece, b1 = std::min(blocks, b0 + piece);
        const int l0 = item % groups * group, l1 = std::min(count, l0 + group);
        const std::size_t first = static_cast<std::size_t>(l0) * pending;
        applyPivotBlocks(b0, b1, l1 - l0, starts.data() + l0, outs.data() + l0, m_scaled.data(), m_ld,
                         pending, kind.data() + first, factor.data() + first, set.data() + first,
                         m_index.data(), order.data(), blockStart.data(), from.data() + l0);
        for (int l = l0; l < l1; ++l) {
            const std::size_t at = static_cast<std::size_t>(l) * pending;
            double* o = outs[l];
            const double* source = starts[l];
            // The last piece alone takes them (the columns are worked on in place).
            if (b0 + piece <= blocks || blocks * kBlock == n)
                continue;
            for (int i = blocks * kBlock; i < n; ++i) {
                double v = from[l] < 0 ? source[i] : 0.0;
                for (int s = std::max(0, from[l]); s < pending; ++s) {
                    const double w = m_scaled[static_cast<std::size_t>(s) * m_ld + i];
                    if (kind[at + s] == 1)
                        v -= w * factor[at + s];
                    else if (kind[at + s] == 2)
                        v = w * factor[at + s];
                    if (m_index[s] == i)
                        v = set[at + s];
                }
                o[i] = v;
            }
        }
    }
}

void zlAsmTableau::pivot(int k, const double* col)
{
    const int n = m_n;
    const int s = m_pending;
    const double p = col[k];
    double* w = m_scaled.data() + static_cast<std::size_t>(s) * m_ld;
    double* v = m_negated.data() + static_cast<std::size_t>(s) * m_ld;
    for (int i = 0; i < n; ++i) {
        w[i] = col[i] / p;
        v[i] = -col[i];
    }
    w[k] = 1.0;
    // The pivot columns' entries at the pivoted unknowns, for actions().
    const auto found = std::find(m_keys.begin(), m_keys.end(), k);
    m_slot[s] = static_cast<int>(found - m_keys.begin());
    if (found == m_keys.end()) {
        m_keys.push_back(k);
        for (int r = 0; r < s; ++r)
            m_atKeys[static_cast<std::size_t>(r) * m_capacity + m_slot[s]] =
                m_scaled[static_cast<std::size_t>(r) * m_ld + k];
    }
    for (int q = 0; q < static_cast<int>(m_keys.size()); ++q)
        m_atKeys[static_cast<std::size_t>(s) * m_capacity + q] = w[m_keys[q]];
    m_index[s] = k;
    m_pivot[s] = p;
    m_sweep[s] = m_swept[k] ? 0 : 1;
    m_swept[k] = m_swept[k] ? 0 : 1;
    if (++m_pending == m_capacity)
        flush();
}

void zlAsmTableau::storedRow(int i, double* out) const
{
    const int own = m_pos[i];
    const int* at = m_at.data();
    // Entries before the unknown's position are held by the rows above it, each in a cache line
    // of its own: fetched well ahead.
    constexpr int ahead = 24;
    double* const* rows = m_rowAt.data();
    for (int q = 0; q < std::min(own, ahead); ++q)
        _mm_prefetch(reinterpret_cast<const char*>(rows[q] + own), _MM_HINT_T0);
    for (int q = 0; q < own; ++q) {
        if (q + ahead < own)
            _mm_prefetch(reinterpret_cast<const char*>(rows[q + ahead] + own), _MM_HINT_T0);
        out[at[q]] = rows[q][own];
    }
    const double* row = m_rowAt[own];
    for (int q = own; q < m_n; ++q)
        out[at[q]] = row[q];
}

void zlAsmTableau::setStoredRow(int i, const double* values)
{
    const int own = m_pos[i];
    const int* at = m_at.data();
    for (int q = 0; q < own; ++q)
        m_rowAt[q][own] = values[at[q]];
    double* row = m_rowAt[own];
    for (int q = own; q < m_n; ++q)
        row[q] = values[at[q]];
}

void zlAsmTableau::copyLower(double* packed) const
{
    const int n = m_n;
    constexpr int block = 32;
    const int blocks = (n + block - 1) / block;
    // Entry (i, c), c <= i, is held by row c: taken in square blocks that both stay in the cache.
#pragma omp parallel for schedule(dynamic, 1) if (double(n) * n >= kParallelWork)
    for (int bi = 0; bi < blocks; ++bi) {
        const int i0 = bi * block, i1 = std::min(n, i0 + block);
        for (int c0 = 0; c0 < i1; c0 += block)
            for (int c = c0; c < std::min(c0 + block, i1); ++c) {
                const double* source = m_rowAt[m_pos[c]];
                for (int i = std::max(i0, c); i < i1; ++i)
                    packed[static_cast<std::size_t>(i) * (i + 1) / 2 + c] = source[m_pos[i]];
            }
    }
}

void zlAsmTableau::flush()
{
    if (m_pending == 0)
        return;
    const int n = m_n;
    const int ld = m_ld;
    // The rows and columns of the pivoted unknowns do not follow the common update: taken from
    // the column form before the stored matrix changes.
    std::vector<int> pivoted;
    for (int s = 0; s < m_pending; ++s)
        if (std::find(pivoted.begin(), pivoted.end(), m_index[s]) == pivoted.end())
            pivoted.push_back(m_index[s]);
    const int pivotedCount = static_cast<int>(pivoted.size());
    double* const columns = m_flushColumns.get();
    this->columns(pivoted.data(), pivotedCount, columns);

    // The kept rows are those of the first m_free positions. An unknown swept there stays in place
    // (its row is kept and updated like the others) until such unknowns make up a quarter of the
    // kept rows: then the free unknowns are gathered in front again. A swept unknown freed by the
    // pivots is brought in at the end of the kept rows.
    std::vector<int> freed;
    for (int c : pivoted)
        if (m_pos[c] >= m_free && !m_swept[c])
            freed.push_back(c);
    std::sort(freed.begin(), freed.end());
    int sweptKeptCount = 0;
    for (int p = 0; p < m_free; ++p)
        sweptKeptCount += m_swept[m_at[p]];
    const bool gather = sweptKeptCount > 0 && 4 * sweptKeptCount >= m_free + static_cast<int>(freed.size());
    std::vector<int> at(m_at);
    std::vector<double*> rowAt(m_rowAt);
    int count = m_free;
    if (gather) {
        int next = 0;
        for (int p = 0; p < m_free; ++p)
            if (!m_swept[m_at[p]])
                at[next++] = m_at[p];
        for (int c : freed)
            at[next++] = c;
        count = next;
        for (int p = 0; p < m_free; ++p)
            if (m_swept[m_at[p]])
                at[next++] = m_at[p];
        std::vector<char> isFreed(n, 0);
        for (int c : freed)
            isFreed[c] = 1;
        for (int p = m_free; p < n; ++p)
            if (!isFreed[m_at[p]])
                at[next++] = m_at[p];
        for (int p = 0; p < n; ++p)
            rowAt[p] = m_rowAt[m_pos[at[p]]];
    } else {
        // Each freed unknown changes places with the first swept position past the kept rows; the
        // kept rows' entries at the two places change places with them.
        for (int c : freed) {
            const int from = std::find(at.begin(), at.begin() + n, c) - at.begin();
            const int to = count++;
            if (from != to) {
                for (int p = 0; p < m_free; ++p)
                    std::swap(rowAt[p][from], rowAt[p][to]);
                std::swap(at[from], at[to]);
                std::swap(rowAt[from], rowAt[to]);
            }
        }
    }
    std::vector<int> pos(n);
    for (int p = 0; p < n; ++p)
        pos[at[p]] = p;

    // The kept rows += m_negated^T m_scaled over the pending pivots, in the new order, as one pass
    // of the blocked product on and above the diagonal, with both operands packed once; the rows
    // past the last panel's end go to spare rows.
    zlPackedPass pass;
    pass.tile = tileFunction(vectorUnit());
    pass.kc = m_pending;
    pass.panels = (count + kTileRows - 1) / kTileRows;
    pass.tiles = ld / kTileCols;
    pass.upperOnly = true;
    double* const left = m_flushLeft.get();
    double* const right = m_flushRight.get();
    std::vector<double> spare(static_cast<std::size_t>(pass.panels * kTileRows - count) * ld);
    std::vector<double*> rowPointers(static_cast<std::size_t>(pass.panels) * kTileRows);
    std::vector<int> gathered(rowPointers.size(), -1);
    for (int r = 0; r < pass.panels * kTileRows; ++r) {
        rowPointers[r] = r < count ? rowAt[r] : spare.data() + static_cast<std::size_t>(r - count) * ld;
        if (r < count)
            gathered[r] = at[r];
    }
    pass.left = left;
    pass.right = right;
    pass.rows = rowPointers.data();
    // The entries of the rows at the pivoted unknowns are those unknowns' columns, set as each
    // tile is done.
    std::vector<int> byColumn(pivotedCount);
    std::vector<const double*> fixSource(pivotedCount);
    {
        std::vector<int> order(pivotedCount);
        for (int f = 0; f < pivotedCount; ++f)
            order[f] = f;
        std::sort(order.begin(), order.end(),
                  [&](int x, int y) { return pos[pivoted[x]] < pos[pivoted[y]]; });
        for (int f = 0; f < pivotedCount; ++f) {
            byColumn[f] = pos[pivoted[order[f]]];
            fixSource[f] = columns + static_cast<std::size_t>(order[f]) * n;
        }
    }
    std::vector<int> fixStart(pass.tiles + 1, 0);
    for (int f = 0; f < pivotedCount; ++f)
        ++fixStart[byColumn[f] / kTileCols + 1];
    for (int t = 0; t < pass.tiles; ++t)
        fixStart[t + 1] += fixStart[t];
    pass.fixStart = fixStart.data();
    pass.fixColumn = byColumn.data();
    pass.fixSource = fixSource.data();
    pass.fixRow = gathered.data();
    // When the free unknowns are gathered, a panel's rows have their entries put in the new order
    // before its tiles, from the first column the update reads (the rows rewritten below are left
    // as they are). A row's entry at a swept unknown that stood before it is held by that unknown's
    // row: taken from there for the whole panel at once.
    std::vector<char> rewritten(n, 0);
    for (int c : pivoted)
        rewritten[c] = 1;
    std::vector<int> from(gather ? n : 0);
    for (int p = 0; p < static_cast<int>(from.size()); ++p)
        from[p] = m_pos[at[p]];
    std::vector<int> sweptKept;
    if (gather)
        for (int p = 0; p < m_free; ++p)
            if (m_swept[m_at[p]])
                sweptKept.push_back(m_at[p]);
    const std::function<void(int)> moveEntries = [&](int panel) {
        std::vector<double> old(n);
        const int p0 = panel * kTileRows, p1 = std::min(count, p0 + kTileRows);
        for (int p = p0; p < p1; ++p) {
            if (rewritten[at[p]])
                continue;
            double* row = rowAt[p];
            const int first = p / kTileRows * kTileRows / kTileCols * kTileCols;
            std::copy(row, row + n, old.begin());
            for (int q = first; q < n; ++q)
                row[q] = old[from[q]];
        }
        for (int h : sweptKept) {
            const int stood = m_pos[h];
            if (stood >= from[p1 - 1])
                break;
            const double* source = m_rowAt[stood];
            const int to = pos[h];
            for (int p = p0; p < p1; ++p)
                if (from[p] > stood && !rewritten[at[p]])
                    rowAt[p][to] = source[from[p]];
        }
    };
    std::unique_ptr<std::atomic<int>[]> prepared;
    if (gather) {
        prepared.reset(new std::atomic<int>[pass.panels]);
        for (int p = 0; p < pass.panels; ++p)
            prepared[p].store(0, std::memory_order_relaxed);
        pass.prepare = &moveEntries;
        pass.prepared = prepared.get();
    }
    const int rowBlocks = pass.rowBlocks(), columnBlocks = pass.columnBlocks();
#pragma omp parallel if (double(count) * n * pass.kc >= kParallelWork)
    {
#pragma omp for schedule(dynamic, 4)
        for (int item = 0; item < pass.panels + pass.tiles; ++item) {
            if (item < pass.panels) {
                double* out = left + static_cast<std::size_t>(item) * pass.kc * kTileRows;
                const int* g = gathered.data() + static_cast<std::size_t>(item) * kTileRows;
                for (int k = 0; k < pass.kc; ++k) {
                    const double* v = m_negated.data() + static_cast<std::size_t>(k) * ld;
                    for (int r = 0; r < kTileRows; ++r)
                        out[k * kTileRows + r] = g[r] >= 0 ? v[g[r]] : 0.0;
                }
            } else {
                const int t = item - pass.panels;
                double* out = right + static_cast<std::size_t>(t) * pass.kc * kTileCols;
                const int* g = at.data() + static_cast<std::size_t>(t) * kTileCols;
                for (int k = 0; k < pass.kc; ++k) {
                    const double* w = m_scaled.data() + static_cast<std::size_t>(k) * ld;
                    for (int j = 0; j < kTileCols; ++j)
                        out[k * kTileCols + j] = g[j] >= 0 ? w[g[j]] : 0.0;
                }
            }
        }
#pragma omp for schedule(dynamic, 1)
        for (int unitIndex = 0; unitIndex < rowBlocks * columnBlocks; ++unitIndex)
            pass.run(unitIndex % rowBlocks, unitIndex / rowBlocks);
    }
    m_at.swap(at);
    m_pos.swap(pos);
    std::copy(rowAt.begin(), rowAt.begin() + n, m_rowAt.begin());
    m_free = count;
    // A pivoted unknown with a kept row has its column as its stored row; the entries at a pivoted
    // unknown held by the rows above it are its column's, as the tiles set them.
    std::vector<int> keptPivoted;
    for (int i = 0; i < pivotedCount; ++i) {
        const int own = m_pos[pivoted[i]];
        if (own >= m_free)
            continue;
        keptPivoted.push_back(i);
        const double* column = columns + static_cast<std::size_t>(i) * n;
        double* row = m_rowAt[own];
        for (int q = own; q < n; ++q)
            row[q] = column[m_at[q]];
    }
    for (int i : keptPivoted) {
        const int c = pivoted[i];
        for (int l = 0; l < pivotedCount; ++l) {
            const int q = m_pos[pivoted[l]];
            if (q > m_pos[c])
                m_rowAt[m_pos[c]][q] = columns[static_cast<std::size_t>(l) * n + c];
        }
    }
    m_pending = 0;
    m_keys.clear();
}

void zlAsmTableau::accumulateFreeRows(const double* x, double* y) const
{
    const int n = m_n;
    const int count = m_free;
    // The rows taken (free, by position) and x in the stored order.
    std::vector<int> rows;
    std::vector<double> xAt(n, 0.0);
    for (int p = 0; p < count; ++p) {
        const int i = m_at[p];
        if (!m_swept[i] && x[i] != 0.0) {
            rows.push_back(p);
            xAt[p] = x[i];
        }
    }
    // Held above the diagonal: position q sums the rows at positions p <= q (their entries at q),
    // in increasing p, then the entries of its own row past q against x (those rows' entries at
    // q), in fixed groups of eight. Summed in the stored order, then put in the unknowns'.
    std::vector<double> sum(n);
    const bool parallel = double(rows.size()) * n >= kParallelWork;
    const int threads = parallel ? omp_get_max_threads() : 1;
    const int width =
        std::max(256, std::min(kColumnChunk, roundUp((n + 2 * threads - 1) / (2 * threads), 64)));
    const int chunks = (n + width - 1) / width;
#pragma omp parallel if (parallel)
    {
#pragma omp for schedule(dynamic, 1)
        for (int chunk = 0; chunk < chunks; ++chunk) {
            const int c0 = chunk * width;
            const int c1 = std::min(n, c0 + width);
            double* out = sum.data();
            std::fill(out + c0, out + c1, 0.0);
            // The rows at or before c0 cover the whole piece, eight at a time.
            const std::size_t whole = std::upper_bound(rows.begin(), rows.end(), c0) - rows.begin();
            std::size_t k = 0;
            for (; k + kSummedRows <= whole; k += kSummedRows) {
                const double* t[kSummedRows];
                double f[kSummedRows];
                for (int i = 0; i < kSummedRows; ++i) {
                    t[i] = m_rowAt[rows[k + i]] + c0;
                    f[i] = xAt[rows[k + i]];
                }
                addRows(out + c0, t, f, c1 - c0);
            }
            for (; k < rows.size() && rows[k] < c1; ++k) {
                const int p = rows[k];
                const double f = xAt[p];
                const double* t = m_rowAt[p];
                for (int c = std::max(c0, p); c < c1; ++c)
                    out[c] += f * t[c];
            }
        }
#pragma omp for schedule(dynamic, 64)
        for (int q = 0; q < count; ++q) {
            const double* t = m_rowAt[q];
            double part[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            int c = q + 1;
            for (; c + 8 <= count; c += 8)
                for (int l = 0; l < 8; ++l)
                    part[l] += t[c + l] * xAt[c + l];
            for (; c < count; ++c)
                part[0] += t[c] * xAt[c];
            sum[q] +=
                ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
        }
    }
    for (int c = 0; c < n; ++c)
        y[c] = sum[m_pos[c]];
}

void zlAsmTableau::takeStorage(zlAsmTableau& other)
{
    if (&other == this)
        return;
    clear();
    m_t = std::move(other.m_t);
    m_size = other.m_size;
    other.clear();
}

void zlAsmTableau::clear()
{
    m_n = 0;
    m_pending = 0;
    m_t.reset();
    m_size = 0;
    for (std::unique_ptr<double[]>* w : {&m_flushLeft, &m_flushRight, &m_flushColumns})
        w->reset();
    for (std::vector<double>* v : {&m_scaled, &m_negated, &m_pivot, &m_atKeys})
        std::vector<double>().swap(*v);
    m_keys.clear();
    std::vector<char>().swap(m_swept);
    std::vector<int>().swap(m_pos);
    std::vector<int>().swap(m_at);
    std::vector<double*>().swap(m_rowAt);
    m_free = 0;
}
