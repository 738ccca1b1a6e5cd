// Blocked Cholesky factorisation, inverse factor and factor product. Each block is worked in
// tiles: the product kernel does the bulk of the arithmetic on packed panels, and every element
// is summed in an order fixed by the tile sizes alone, so the results are the same for every
// thread count.
#include "block_cholesky.h"

#include "thread_handover.h"

#include "dense_matrix.h"
#include "foundation/reading/cache_files.h"
#include "product_kernel.h"
#include "quadratic_problem.h"
#include "solver_log.h"

#include "foundation/log.h"
#include "foundation/message_tables.h"

#include "foundation/binary_stream.h"
#include "foundation/memory_info.h"

#include <omp.h>
#include <sys/mman.h>

#include <QFile>
#include <QString>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

constexpr int kPanel = zlKernelCols;    // rows of a packed panel
constexpr int kHalf = zlKernelRows;     // rows of a kernel tile
constexpr int kCholTile = 64;           // width of a Cholesky panel step
constexpr int kCholOuter = 256;         // columns of one Cholesky outer step
constexpr int kUpdateGroup = 16;        // kernel row tiles of one Cholesky update task
constexpr int kUpdateDepth = 128;       // depth of one Cholesky update kernel pass
constexpr int kInverseWidth = 128;      // columns of one inverse-factor task (at most)
constexpr int kInverseNarrow = 64;      // columns of one task when tasks would be too few
constexpr int kInverseGroup = 64;       // rows of one inverse-factor group
constexpr int kInverseDepth = 128;      // depth of one inverse-factor slab
constexpr int kProductChunk = 128;      // depth of one factor-product kernel pass
constexpr int kProductSlab = 512;       // rows of one copied factor-product slab
constexpr int kProductRows = 512;       // rows of one factor-product block
constexpr int kParallelBlockSize = 384; // blocks at least this big are split between threads
constexpr double kParallelWork = 1e6;   // cubed block sizes below which one thread does all
constexpr int kParallelProduct = 128;   // order from which the factor product is shared out

int roundUp(int v, int m)
{
    return (v + m - 1) / m * m;
}

// Storage aligned for the vector unit; the values are not initialised. Large buffers ask for huge
// pages: their first touch then costs a fault per 2 MB instead of per 4 kB.
class zlAlignedBuffer
{
  public:
    explicit zlAlignedBuffer(std::size_t count = 0) { resize(count); }
    ~zlAlignedBuffer() { std::free(m_data); }
    zlAlignedBuffer(const zlAlignedBuffer&) = delete;
    zlAlignedBuffer& operator=(const zlAlignedBuffer&) = delete;
    void resize(std::size_t count)
    {
        if (count <= m_capacity)
            return;
        std::free(m_data);
        constexpr std::size_t huge = std::size_t(1) << 21;
        const std::size_t bytes = count * sizeof(double);
        const std::size_t alignment = bytes >= 2 * huge ? huge : 64;
        const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
        m_data = static_cast<double*>(std::aligned_alloc(alignment, rounded));
#ifdef MADV_HUGEPAGE
        if (m_data && alignment == huge)
            madvise(m_data, rounded, MADV_HUGEPAGE);
#endif
        m_capacity = count;
    }
    // Gives the storage back when it holds more than the given number of values.
    void trim(std::size_t count)
    {
        if (m_capacity <= count)
            return;
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }
    double* data()
    {
        return m_data;
    }
    const double* data() const
    {
        return m_data;
    }

  private:
    double* m_data = nullptr;
    std::size_t m_capacity = 0;
};

// ---------------------------------------------------------------- Cholesky of one block

// The rows of one block's lower triangle: packed rows of the whole factor (stride < 0, block
// starting at row and column o) or dense rows of the given stride. Column c of local row i is
// row(i)[c], c <= i.
struct zlLowerRows {
    double* base;
    int o;
    std::ptrdiff_t stride;
    double* row(int i) const
    {
        return stride < 0 ? base + zlDenseMatrix::packedIndex(o + i, o) : base + i * stride;
    }
};

// The solved panels of one outer step, reused by the calls on one thread: the right operand in
// kPanel-row panels and the negated left operand in kHalf-row panels, both k-major with the depth
// of the outer step.
struct zlCholPanels {
    zlAlignedBuffer right;
    zlAlignedBuffer left;
};

zlCholPanels& threadPanels()
{
    thread_local zlCholPanels panels;
    return panels;
}

// Panels kept for the next call on a thread at most (values of each operand): the panels of a
// large block are given back when it is done.
constexpr std::size_t kKeptPanels = std::size_t(1) << 21;

struct zlPanelsTrim {
    zlCholPanels& panels;
    ~zlPanelsTrim()
    {
        panels.right.trim(kKeptPanels);
        panels.left.trim(kKeptPanels);
    }
};

// Row-oriented factorisation of the diagonal tile [kc, kc+kw).
bool factorDiagonalTile(const zlLowerRows& w, int kc, int kw)
{
    for (int i = 0; i < kw; ++i) {
        double* row = w.row(kc + i) + kc;
        for (int j = 0; j < i; ++j) {
            const double* rowJ = w.row(kc + j) + kc;
            double sum = row[j];
            for (int k = 0; k < j; ++k)
                sum -= row[k] * rowJ[k];
            row[j] = sum / rowJ[j];
        }
        double sum = row[i];
        for (int k = 0; k < i; ++k)
            sum -= row[k] * row[k];
        if (!(sum >= zlCholPivotThreshold))
            return false;
        row[i] = std::sqrt(sum);
    }
    return true;
}

// One row of a packed panel as a vector (kPanel lanes); element-wise arithmetic only.
typedef double zlPanelRow __attribute__((vector_size(kPanel * sizeof(double))));

// Packs rows r0 .. r0+15 of columns [kc, kc+kw) into the k-major panel d (row stride kPanel),
// solves them against the diagonal tile (row by row of the tile, all 16 rows at once) and writes
// them back, and their negatives into the two kHalf-row panels from e (panel stride eStride).
// Rows past the block are zero.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
solvePanel(const zlLowerRows& w, int m, int kc, int kw, int r0, double* d, double* e, std::size_t eStride)
{
    const int rowsHere = std::min(kPanel, m - r0);
    // The next panel's rows are fetched while this one is solved.
    for (int t = 0; t < kPanel && r0 + kPanel + t < m; ++t) {
        const double* next = w.row(r0 + kPanel + t) + kc;
        for (int k = 0; k < kw; k += 8)
            __builtin_prefetch(next + k);
        __builtin_prefetch(next + kw - 1);
    }
    for (int t = 0; t < kPanel; ++t) {
        const double* src = t < rowsHere ? w.row(r0 + t) + kc : nullptr;
        for (int k = 0; k < kw; ++k)
            d[k * kPanel + t] = src ? src[k] : 0.0;
    }
    // Column by column: each finished column updates the later ones, which are independent of
    // each other (a row-by-row sum would wait on one chain); every entry still takes its terms in
    // increasing column order.
    // Columns go in fours: each later column is read and written once per four.
    constexpr int step = 4;
    for (int j0 = 0; j0 < kw; j0 += step) {
        const int jn = std::min(step, kw - j0);
        zlPanelRow vj[step];
        for (int u = 0; u < jn; ++u) {
            const int j = j0 + u;
            __builtin_memcpy(&vj[u], d + j * kPanel, sizeof vj[u]);
            for (int v = 0; v < u; ++v)
                vj[u] -= vj[v] * w.row(kc + j)[kc + j0 + v];
            vj[u] = vj[u] / w.row(kc + j)[kc + j];
            __builtin_memcpy(d + j * kPanel, &vj[u], sizeof vj[u]);
        }
        for (int k = j0 + jn; k < kw; ++k) {
            const double* lk = w.row(kc + k) + kc + j0;
            double* dk = d + k * kPanel;
            zlPanelRow vk;
            __builtin_memcpy(&vk, dk, sizeof vk);
            for (int u = 0; u < jn; ++u)
                vk -= vj[u] * lk[u];
            __builtin_memcpy(dk, &vk, sizeof vk);
        }
    }
    for (int t = 0; t < rowsHere; ++t) {
        double* dst = w.row(r0 + t) + kc;
        for (int k = 0; k < kw; ++k)
            dst[k] = d[k * kPanel + t];
    }
    for (int half = 0; half < kPanel / kHalf; ++half) {
        double* eh = e + half * eStride;
        for (int k = 0; k < kw; ++k)
            for (int t = 0; t < kHalf; ++t)
                eh[k * kHalf + t] = -d[k * kPanel + half * kHalf + t];
    }
}

// Subtracts the products of the solved panels over the depth [k0, k1) from the lower triangle of
// rows [s + kHalf h0, s + kHalf h1) (below m) and columns [s, c1), s a multiple of kHalf from the
// first row of the panels (base). Each element takes its terms by one fused multiply-add each in
// increasing depth; tiles that reach above the diagonal, past c1 or past the block go through a
// copy.
void updateRows(const zlLowerRows& w, int m, int base, int s, int c1, const zlCholPanels& panels, int depth,
                int k0, int k1, int h0, int h1)
{
    alignas(64) double tile[kHalf * kPanel];
    double* rows[kHalf];
    double* tileRows[kHalf];
    for (int i = 0; i < kHalf; ++i)
        tileRows[i] = tile + i * kPanel;
    // A slab of depth of one column panel stays in the first-level cache while the group's row
    // tiles go by; the group's rows stay in the second-level cache across the column panels.
    for (int c = s; c < c1; c += kPanel) {
        for (int d0 = k0; d0 < k1; d0 += kUpdateDepth) {
            const int kw = std::min(kUpdateDepth, k1 - d0);
            const double* b = panels.right.data() +
                              static_cast<std::size_t>((c - base) / kPanel) * kPanel * depth +
                              static_cast<std::size_t>(d0) * kPanel;
            for (int h = h0; h < h1; ++h) {
                const int r = s + kHalf * h;
                if (c > r + kHalf - 1)
                    continue;
                const double* a = panels.left.data() +
                                  static_cast<std::size_t>((r - base) / kHalf) * kHalf * depth +
                                  static_cast<std::size_t>(d0) * kHalf;
                // The next tile's rows of the sums are fetched while this one is worked.
                if (d0 == k0 && h + 1 < h1 && r + 2 * kHalf <= m)
                    for (int i = 0; i < kHalf; ++i) {
                        const double* next = w.row(r + kHalf + i) + c;
                        // Packed rows start anywhere: the piece may touch three lines.
                        __builtin_prefetch(next, 1);
                        __builtin_prefetch(next + kPanel / 2, 1);
                        __builtin_prefetch(next + kPanel - 1, 1);
                    }
                if (c + kPanel - 1 <= r && c + kPanel <= c1 && r + kHalf <= m) {
                    for (int i = 0; i < kHalf; ++i)
                        rows[i] = w.row(r + i) + c;
                    zlKernelProductToRows(kw, a, kHalf, b, kPanel, rows);
                    continue;
                }
                for (int i = 0; i < kHalf; ++i) {
                    const int jEnd = r + i < m ? std::min(std::min(kPanel, r + i - c + 1), c1 - c) : 0;
                    const double* src = jEnd > 0 ? w.row(r + i) + c : nullptr;
                    for (int j = 0; j < kPanel; ++j)
                        tile[i * kPanel + j] = j < jEnd ? src[j] : 0.0;
                }
                zlKernelProductToRows(kw, a, kHalf, b, kPanel, tileRows);
                for (int i = 0; i < kHalf && r + i < m; ++i) {
                    const int jEnd = std::min(std::min(kPanel, r + i - c + 1), c1 - c);
                    double* dst = w.row(r + i) + c;
                    for (int j = 0; j < jEnd; ++j)
                        dst[j] = tile[i * kPanel + j];
                }
            }
        }
    }
}

// updateRows over all rows from s, shared out in groups of kernel rows between the threads of the
// enclosing parallel region (all of them call it; no barrier at the end), or done by the one
// thread outside a region.
void updateTrailing(const zlLowerRows& w, int m, int base, int s, int c1, const zlCholPanels& panels,
                    int depth, int k0, int k1)
{
    const int halves = (m - s + kHalf - 1) / kHalf;
    // Smaller groups when there are too few to keep the threads busy (the sums are the same).
    int groupSize = kUpdateGroup;
    const int threads = omp_get_num_threads();
    if (threads > 1)
        while (groupSize > 2 && (halves + groupSize - 1) / groupSize < 4 * threads)
            groupSize /= 2;
    const int groups = (halves + groupSize - 1) / groupSize;
    // The lowest groups have the longest rows: hand them out first.
#pragma omp for schedule(dynamic, 1) nowait
    for (int g = groups - 1; g >= 0; --g)
        updateRows(w, m, base, s, c1, panels, depth, k0, k1, g * groupSize,
                   std::min(halves, (g + 1) * groupSize));
}

// Factorises the m x m block a (row stride lda) in place of the rows w. The columns go in outer
// steps of kCholOuter: within a step, panels of kCholTile columns are factorised and solved and
// update the rest of the step's columns; the columns after the step then take the whole step's
// depth in one pass. Shared out, the threads stay in one parallel region and meet at a spinning
// barrier between the steps: a region or a sleeping barrier per step would cost more than a
// small block's steps.
bool factorBlock(int m, const double* a, int lda, const zlLowerRows& w, bool parallel)
{
    if (m <= 0)
        return true;
    zlCholPanels& panels = threadPanels();
    const zlPanelsTrim trim{panels};
    zlSpinBarrier barrier;
    bool failed = false;
#pragma omp parallel if (parallel)
    {
        const int thread = omp_get_thread_num();
#pragma omp single
        barrier.reset(omp_get_num_threads());
#pragma omp for schedule(static) nowait
        for (int i = 0; i < m; ++i)
            std::copy(a + static_cast<std::size_t>(i) * lda, a + static_cast<std::size_t>(i) * lda + i + 1,
                      w.row(i));
        bool finished = false;
        for (int base = 0; base < m && !finished; base += kCholOuter) {
            const int depth = std::min(kCholOuter, m - base);
            const int stepEnd = base + depth;
            const int panelCount = (m - base + kPanel - 1) / kPanel;
            if (thread == 0) {
                panels.right.resize(static_cast<std::size_t>(panelCount) * kPanel * depth);
                panels.left.resize(static_cast<std::size_t>(panelCount) * kPanel * depth);
            }
            barrier.wait();
            for (int kc = base; kc < stepEnd; kc += kCholTile) {
                const int kw = std::min(kCholTile, stepEnd - kc);
                if (thread == 0)
                    failed = !factorDiagonalTile(w, kc, kw);
                barrier.wait();
                const int s = kc + kw;
                if (failed || s >= m) {
                    finished = true;
                    break;
                }
                const int first = (s - base) / kPanel;
                const std::size_t leftStride = static_cast<std::size_t>(kHalf) * depth;
#pragma omp for schedule(dynamic, 4) nowait
                for (int pi = first; pi < panelCount; ++pi)
                    solvePanel(w, m, kc, kw, base + kPanel * pi,
                               panels.right.data() +
                                   (static_cast<std::size_t>(pi) * depth + (kc - base)) * kPanel,
                               panels.left.data() + 2 * pi * leftStride +
                                   static_cast<std::size_t>(kc - base) * kHalf,
                               leftStride);
                barrier.wait();
                if (s < stepEnd) {
                    updateTrailing(w, m, base, s, stepEnd, panels, depth, kc - base, kc - base + kw);
                    barrier.wait();
                }
            }
            if (!finished) {
                updateTrailing(w, m, base, stepEnd, m, panels, depth, 0, depth);
                barrier.wait();
            }
        }
    }
    return !failed;
}

// ---------------------------------------------------------------- inverse of one factor block

// X of one inverse task is kept in column panels of kPanel, each panel row-major
// with kPanel columns: the kernel then reads a panel as one contiguous stream (rows of the whole
// width would put every read of a panel into the same few cache sets).
inline std::size_t xAt(int row, int c, std::size_t panelStride)
{
    return static_cast<std::size_t>(c / kPanel) * panelStride + static_cast<std::size_t>(row) * kPanel +
           c % kPanel;
}

// Rows i0 .. i0+15 of X for the identity columns [j0, j0+tw): X_i = (E_i - acc_i - the sum over
// the earlier rows r of the tile of L(i, r) X_r) / L(i, i); the lower part goes to out.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
solveInverseTile(const double* l, int o, int m, int i0, int j0, int tw, int width, const double* acc,
                 double* x, std::size_t panelStride, double* out, std::size_t ldo)
{
    const int panels = tw / kPanel;
    // The next tile's rows of out are fetched for writing while this one is solved.
    for (int i = i0 + kPanel; i < std::min(m, i0 + 2 * kPanel); ++i) {
        double* next = out + (o + i) * ldo + o + j0;
        const int count = std::min(width, i - j0 + 1);
        for (int c = 0; c < count; c += 8)
            __builtin_prefetch(next + c, 1);
        __builtin_prefetch(next + count - 1, 1);
    }
    for (int t = 0; t < kPanel; ++t) {
        const int i = i0 + t;
        if (i >= m) {
            for (int q = 0; q < panels; ++q)
                std::fill(x + xAt(i - j0, q * kPanel, panelStride),
                          x + xAt(i - j0, q * kPanel, panelStride) + kPanel, 0.0);
            continue;
        }
        const double* li = l + zlDenseMatrix::packedIndex(o + i, o);
        double v[kInverseWidth];
        for (int c = 0; c < tw; ++c)
            v[c] = (i - j0 == c ? 1.0 : 0.0) - acc[t * tw + c];
        for (int r = 0; r < t; ++r) {
            const double lir = li[i0 + r];
            for (int q = 0; q < panels; ++q) {
                const double* xr = x + xAt(i0 + r - j0, q * kPanel, panelStride);
                for (int c = 0; c < kPanel; ++c)
                    v[q * kPanel + c] -= lir * xr[c];
            }
        }
        const double diag = li[i];
        for (int q = 0; q < panels; ++q) {
            double* xi = x + xAt(i - j0, q * kPanel, panelStride);
            for (int c = 0; c < kPanel; ++c)
                xi[c] = v[q * kPanel + c] / diag;
        }
        double* dst = out + (o + i) * ldo + o + j0;
        const int cEnd = std::min(width, i - j0 + 1);
        for (int q = 0; q * kPanel < cEnd; ++q) {
            const double* xi = x + xAt(i - j0, q * kPanel, panelStride);
            if ((q + 1) * kPanel <= cEnd) {
                zlPanelRow v;
                __builtin_memcpy(&v, xi, sizeof v);
                __builtin_memcpy(dst + q * kPanel, &v, sizeof v);
                continue;
            }
            for (int c = q * kPanel; c < cEnd; ++c)
                dst[c] = xi[c - q * kPanel];
        }
    }
}

// Inverts the diagonal block [o, o+m) of the packed factor l into the lower triangle of the
// same rows and columns of out (row stride ldo). Each task solves L X = E for 128 columns of the
// identity (64 when that leaves too few tasks for the threads), tile row by tile row, which is the
// row recurrence of the inverse summed in the same order whatever the width (the terms of the rows
// above a column are exact zeros); the kernel reads the rows of L in place.
void invertBlock(int m, int o, const double* l, double* out, std::size_t ldo, bool parallel)
{
    if (m <= 0)
        return;
    auto rowL = [&](int r) { return l + zlDenseMatrix::packedIndex(o + r, o); };
    const int tw = !parallel || (m + kInverseWidth - 1) / kInverseWidth >= 4 * omp_get_max_threads()
                       ? kInverseWidth
                       : kInverseNarrow;
    const int taskCount = (m + tw - 1) / tw;
    const int rowsPadded = roundUp(m, kPanel);
    const std::size_t panelStride = static_cast<std::size_t>(rowsPadded) * kPanel;
#pragma omp parallel if (parallel)
    {
        zlAlignedBuffer xBuffer(static_cast<std::size_t>(rowsPadded) * tw);
        zlAlignedBuffer accBuffer(static_cast<std::size_t>(kInverseGroup) * tw);
        double* acc = accBuffer.data();
        const double* rows[kHalf];
        // acc rows [r0, r0 + count) (count a multiple of kHalf, from row g0 + r0) take the terms
        // of X rows [k0, k1).
        auto addTerms = [&](int g0, int r0, int count, int j0, int k0, int k1, double* x) {
            for (int q = 0; q < tw / kPanel; ++q)
                for (int h = r0; h < r0 + count; h += kHalf) {
                    // Rows past the block repeat its last row: their sums are never used.
                    for (int t = 0; t < kHalf; ++t) {
                        const int i = g0 + h + t;
                        rows[t] = rowL(std::min(i, m - 1)) + k0;
                    }
                    zlKernelProductRows(k1 - k0, rows,
                                        x + q * panelStride + static_cast<std::size_t>(k0 - j0) * kPanel,
                                        kPanel, acc + h * tw + q * kPanel, tw);
                }
        };
#pragma omp for schedule(dynamic, 1)
        for (int task = 0; task < taskCount; ++task) {
            const int j0 = task * tw;
            const int width = std::min(tw, m - j0);
            double* x = xBuffer.data();
            // Groups of rows take the terms of the rows before the group in slabs of depth, so
            // that a slab of X and of the rows of L is reused from the cache across the group;
            // then each tile of the group adds the group's earlier rows and is solved. Every sum
            // runs in increasing row order, as in one pass.
            for (int g0 = j0; g0 < m; g0 += kInverseGroup) {
                const int groupRows = std::min(kInverseGroup, roundUp(m - g0, kPanel));
                std::fill(acc, acc + groupRows * tw, 0.0);
                for (int k0 = j0; k0 < g0; k0 += kInverseDepth)
                    addTerms(g0, 0, groupRows, j0, k0, std::min(g0, k0 + kInverseDepth), x);
                for (int i0 = g0; i0 < g0 + groupRows; i0 += kPanel) {
                    if (i0 > g0)
                        addTerms(g0, i0 - g0, kPanel, j0, g0, i0, x);
                    solveInverseTile(l, o, m, i0, j0, tw, width, acc + (i0 - g0) * tw, x, panelStride, out,
                                     ldo);
                }
            }
        }
    }
}

// Copies the strict lower triangle of b onto its upper triangle, in square tiles so that the
// column reads stay within a few pages.
void mirrorLower(int n, double* b, std::size_t ldb, bool parallel)
{
    constexpr int tile = 64;
    const int tiles = (n + tile - 1) / tile;
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int tr = 0; tr < tiles; ++tr)
        for (int tc = tr; tc < tiles; ++tc) {
            const int r1 = std::min(n, (tr + 1) * tile), c1 = std::min(n, (tc + 1) * tile);
            for (int r = tr * tile; r < r1; ++r)
                for (int c = std::max(r + 1, tc * tile); c < c1; ++c)
                    b[r * ldb + c] = b[c * ldb + r];
        }
}

// Spreads the first count values of src over the given number of kPanel-wide pieces (dst, then
// every stride), zeros past count.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
spreadRow(const double* src, int count, int pieces, double* dst, std::size_t stride)
{
    for (int q = 0; q < pieces; ++q, dst += stride, src += kPanel) {
        if (kPanel * (q + 1) <= count) {
            zlPanelRow v;
            __builtin_memcpy(&v, src, sizeof v);
            __builtin_memcpy(dst, &v, sizeof v);
            continue;
        }
        for (int c = 0; c < kPanel; ++c)
            dst[c] = kPanel * q + c < count ? src[c] : 0.0;
    }
}

// b = M^T M in place: b holds the lower triangular M with zeros above the diagonal and receives
// the whole symmetric product. Element (i, j), j <= i, is the fused sum of M(d, i) M(d, j) over
// d = i .. n-1 in increasing d (the terms of a tile's earlier rows are exact zeros), whatever the
// blocking and the thread count. Row blocks are finished in increasing order: the sums of a block
// read rows of M from its first row on, which no earlier block has overwritten. Each block walks
// its depth in slabs of rows copied into column panels (read row by row, so the copy streams);
// the block's own columns in the slab are the left operand.
// The work storage comes from scratch (scratchSize doubles, 64-byte aligned) when it is big enough.
void productInPlace(int n, double* b, std::size_t ldb, double* scratch = nullptr, std::size_t scratchSize = 0)
{
    const bool parallel = n >= kParallelProduct;
    const int tempLd = roundUp(n, kPanel);
    const std::size_t tempSize =
        static_cast<std::size_t>(std::min(kProductRows, roundUp(n, kPanel))) * tempLd;
    const int slabRows = std::min(kProductSlab, roundUp(n, kPanel));
    const std::size_t slabSize = static_cast<std::size_t>(slabRows) * tempLd;
    const bool own = !scratch || scratchSize < tempSize + slabSize;
    zlAlignedBuffer work(own ? tempSize + slabSize : 0);
    double* t = own ? work.data() : scratch;
    double* slab = t + tempSize;
    for (int a0 = 0; a0 < n; a0 += kProductRows) {
        const int aEnd = std::min(n, a0 + kProductRows);
        const int rows = roundUp(aEnd - a0, kHalf);
        const int panels = (aEnd + kPanel - 1) / kPanel;
        const int cols = panels * kPanel;
#pragma omp parallel if (parallel)
        {
#pragma omp for schedule(dynamic, 16)
            for (int r = 0; r < rows; ++r)
                std::fill(t + static_cast<std::size_t>(r) * tempLd,
                          t + static_cast<std::size_t>(r) * tempLd + cols, 0.0);
            for (int cs = a0; cs < n; cs += slabRows) {
                const int ce = std::min(n, cs + slabRows);
                // slab[(q * slabRows + d - cs) * kPanel + c] = M(d, kPanel q + c).
#pragma omp for schedule(dynamic, 16)
                for (int d = cs; d < ce; ++d)
                    spreadRow(b + d * ldb, aEnd, panels, slab + static_cast<std::size_t>(d - cs) * kPanel,
                              static_cast<std::size_t>(slabRows) * kPanel);
                // The slab goes in passes of depth: a pass of the block's own columns stays in the
                // second-level cache while the panels go by, a pass of one panel in the first-level
                // cache while the row tiles go by.
                for (int ps = cs; ps < ce; ps += kProductChunk) {
                    const int pe = std::min(ce, ps + kProductChunk);
#pragma omp for schedule(dynamic, 1)
                    for (int q = panels - 1; q >= 0; --q) {
                        const double* bp = slab + static_cast<std::size_t>(q) * slabRows * kPanel;
                        for (int h = 0; h < rows / kHalf; ++h) {
                            const int ah = a0 + kHalf * h;
                            // Tiles wholly above the diagonal are never used.
                            if (kPanel * q > ah + kHalf - 1)
                                continue;
                            const int ds = std::max(ps, ah);
                            if (ds >= pe)
                                continue;
                            const double* ap =
                                slab +
                                (static_cast<std::size_t>(ah / kPanel) * slabRows + (ds - cs)) * kPanel +
                                ah % kPanel;
                            // The next tile's sums are fetched while this one is worked.
                            if (h + 1 < rows / kHalf)
                                for (int i = 0; i < kHalf; ++i) {
                                    const double* next =
                                        t + static_cast<std::size_t>(kHalf * (h + 1) + i) * tempLd +
                                        kPanel * q;
                                    __builtin_prefetch(next, 1);
                                    __builtin_prefetch(next + kPanel - 1, 1);
                                }
                            zlKernelProduct(pe - ds, ap, kPanel, bp + (ds - cs) * kPanel, kPanel,
                                            t + static_cast<std::size_t>(kHalf) * h * tempLd + kPanel * q,
                                            tempLd);
                        }
                    }
                }
            }
#pragma omp for schedule(dynamic, 16)
            for (int row = a0; row < aEnd; ++row)
                std::copy(t + static_cast<std::size_t>(row - a0) * tempLd,
                          t + static_cast<std::size_t>(row - a0) * tempLd + row + 1, b + row * ldb);
        }
    }
    mirrorLower(n, b, ldb, parallel);
}

// Runs work(block, parallel) over the blocks: small blocks are shared out one per thread, big
// ones are split between the threads one after the other. stop() ends the walk early.
template <typename Work, typename Stop>
void forEachBlock(const std::vector<int>& blockSizes, Work work, Stop stop)
{
    const int count = static_cast<int>(blockSizes.size());
    const bool threads = omp_get_max_threads() > 1;
    double cubes = 0.0;
    for (int m : blockSizes)
        cubes += static_cast<double>(m) * m * m;
        // Small problems are not worth waking the threads for.
#pragma omp parallel for schedule(dynamic, 1) if (count > 1 && cubes >= kParallelWork)
    for (int b = 0; b < count; ++b) {
        if (stop())
            continue;
        if (!threads || blockSizes[b] < kParallelBlockSize)
            work(b, false);
    }
    if (!threads)
        return;
    for (int b = 0; b < count && !stop(); ++b)
        if (blockSizes[b] >= kParallelBlockSize)
            work(b, true);
}

std::vector<int> blockOffsets(const std::vector<int>& blockSizes)
{
    std::vector<int> offsets(blockSizes.size(), 0);
    int o = 0;
    for (std::size_t b = 0; b < blockSizes.size(); ++b) {
        offsets[b] = o;
        o += std::max(0, blockSizes[b]);
    }
    return offsets;
}

// first[r]: the first column of row r inside a diagonal block (n for a row outside every block).
std::vector<int> firstBlockColumns(const std::vector<int>& blockSizes, int n)
{
    std::vector<int> first(static_cast<std::size_t>(std::max(0, n)), n);
    int o = 0;
    for (int m : blockSizes) {
        for (int i = 0; i < m && o + i < n; ++i)
            first[static_cast<std::size_t>(o + i)] = o;
        o += std::max(0, m);
    }
    return first;
}

// Clears the entries of the dense inverse of order n outside the lower triangles of the diagonal
// blocks: all that the inverse does not write.
void clearInverseOutsideBlocks(const std::vector<int>& first, int n, zlDenseMatrix& inv)
{
    double* d = inv.values.data();
#pragma omp parallel for schedule(dynamic, 64) if (n >= kParallelProduct)
    for (int r = 0; r < n; ++r) {
        const int lo = std::min(first[static_cast<std::size_t>(r)], r + 1);
        double* dr = d + static_cast<std::size_t>(r) * n;
        std::fill(dr, dr + lo, 0.0);
        std::fill(dr + r + 1, dr + n, 0.0);
    }
}

// Clears the entries of the packed factor of order n outside the lower triangles of the diagonal
// blocks, and its work vector: all that the factorisation does not write.
void clearFactorOutsideBlocks(const std::vector<int>& first, int n, zlDenseMatrix& packedL)
{
    double* l = packedL.values.data();
#pragma omp parallel for schedule(dynamic, 64) if (n >= kParallelProduct)
    for (int r = 0; r < n; ++r) {
        const int lo = std::min(first[static_cast<std::size_t>(r)], r + 1);
        double* lr = l + zlDenseMatrix::packedIndex(r, 0);
        std::fill(lr, lr + lo, 0.0);
    }
    std::fill(packedL.values.begin() + static_cast<std::ptrdiff_t>(zlDenseMatrix::packedIndex(n, 0)),
              packedL.values.end(), 0.0);
}

// Gives the zeros of the packed factor outside the diagonal blocks back to the system where they
// span pages: they take no memory while nothing writes them.
void releaseFactorZeros(const std::vector<int>& first, int n, zlDenseMatrix& packedL)
{
    double* l = packedL.values.data();
    for (int r = 0; r < n; ++r) {
        double* lr = l + zlDenseMatrix::packedIndex(r, 0);
        zlReleaseZeroPages(lr, lr + std::min(first[static_cast<std::size_t>(r)], r + 1));
    }
#ifdef MADV_NOHUGEPAGE
    // The system would otherwise gather the pages around the given-back stretches into huge pages
    // again, filling the stretches with zeros that take memory.
    constexpr std::uintptr_t page = zlPageSize;
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(l) + page - 1) / page * page;
    const std::uintptr_t e = reinterpret_cast<std::uintptr_t>(l + packedL.values.size()) / page * page;
    if (e > b)
        madvise(reinterpret_cast<void*>(b), e - b, MADV_NOHUGEPAGE);
#endif
}

// Value runs [begin, end) of a matrix of order n that lie in the lower triangles of its diagonal
// blocks, row by row, the runs of consecutive rows joined: the packed factor's when packed is set,
// else the dense inverse factor's.
std::vector<std::pair<std::size_t, std::size_t>> blockRuns(const std::vector<int>& first, int n, bool packed)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (int r = 0; r < n; ++r) {
        const int lo = first[static_cast<std::size_t>(r)];
        if (lo > r)
            continue;
        const std::size_t row = packed ? zlDenseMatrix::packedIndex(r, 0) : static_cast<std::size_t>(r) * n;
        const std::size_t b = row + lo, e = row + r + 1;
        if (!runs.empty() && runs.back().second == b)
            runs.back().second = e;
        else
            runs.emplace_back(b, e);
    }
    return runs;
}

} // namespace

int zlBlockCholesky(const std::vector<int>& blockSizes, const std::vector<const zlDenseMatrix*>& blocks,
                    zlDenseMatrix& packedL)
{
    const std::vector<int> offsets = blockOffsets(blockSizes);
    for (std::size_t b = 0; b < blockSizes.size(); ++b) {
        const int m = blockSizes[b];
        if (m <= 0)
            continue;
        if (b >= blocks.size() || !blocks[b] || blocks[b]->rows < m || blocks[b]->cols < m ||
            offsets[b] + m > packedL.rows)
            return zlCalcErrorNotPositiveDefinite;
    }
    std::atomic<bool> ok(true);
    forEachBlock(
        blockSizes,
        [&](int b, bool parallel) {
            const zlDenseMatrix& a = *blocks[b];
            const zlLowerRows rows{packedL.values.data(), offsets[b], -1};
            if (!factorBlock(blockSizes[b], a.values.data(), a.cols, rows, parallel))
                ok.store(false);
        },
        [&]() { return !ok.load(); });
    return ok.load() ? zlStatusOk : zlCalcErrorNotPositiveDefinite;
}

void zlInvertFactor(const std::vector<int>& blockSizes, const zlDenseMatrix& packedL, zlDenseMatrix& m)
{
    const std::vector<int> offsets = blockOffsets(blockSizes);
    forEachBlock(
        blockSizes,
        [&](int b, bool parallel) {
            if (offsets[b] + blockSizes[b] <= std::min(packedL.rows, std::min(m.rows, m.cols)))
                invertBlock(blockSizes[b], offsets[b], packedL.values.data(), m.values.data(),
                            static_cast<std::size_t>(m.cols), parallel);
        },
        []() { return false; });
}

void zlFactorProduct(int n, const zlDenseMatrix& m, zlDenseMatrix& b)
{
    zlFactorProduct(n, m.values.data(), static_cast<std::size_t>(m.cols), b);
}

void zlFactorProduct(int n, const double* m, std::size_t ldm, zlDenseMatrix& b)
{
    if (n <= 0)
        return;
    const std::size_t ldb = static_cast<std::size_t>(b.cols);
    // Above the diagonal the product reads a row only up to the end of its block of rows; the
    // mirror writes the rest before anything reads it.
#pragma omp parallel for schedule(static) if (n >= kParallelProduct)
    for (int r = 0; r < n; ++r) {
        const double* src = m + r * ldm;
        double* dst = b.values.data() + r * ldb;
        std::copy(src, src + r + 1, dst);
        std::fill(dst + r + 1, dst + std::min(n, (r / kProductRows + 1) * kProductRows), 0.0);
    }
    productInPlace(n, b.values.data(), ldb);
}

int zlInvertSpd(int n, const zlDenseMatrix& a, zlDenseMatrix& b)
{
    if (n <= 0)
        return zlStatusOk;
    if (a.rows < n || a.cols < n || b.rows != n || b.cols != n)
        return zlCalcErrorNotPositiveDefinite;
    // The packed factor lives only for this call: every entry it holds is written before read.
    const bool parallel = omp_get_max_threads() > 1 && n >= kParallelBlockSize;
    zlAlignedBuffer l(zlPackedSize(n));
    if (!factorBlock(n, a.values.data(), a.cols, zlLowerRows{l.data(), 0, -1}, parallel))
        return zlCalcErrorNotPositiveDefinite;
    // The inverse factor goes straight into b, then b = M^T M in place. Above the diagonal the
    // product reads a row only up to the end of its block of rows (the rest is written by the
    // mirror before anything reads it): only that much is cleared.
    double* out = b.values.data();
#pragma omp parallel for schedule(dynamic, 64) if (n >= kParallelProduct)
    for (int r = 0; r < n; ++r)
        std::fill(out + static_cast<std::size_t>(r) * n + r + 1,
                  out + static_cast<std::size_t>(r) * n + std::min(n, (r / kProductRows + 1) * kProductRows),
                  0.0);
    invertBlock(n, 0, l.data(), out, static_cast<std::size_t>(n), parallel);
    // The factor is no longer needed: its storage serves the product.
    productInPlace(n, out, static_cast<std::size_t>(n), l.data(), zlPackedSize(n));
    return zlStatusOk;
}

int zlFactorBlocks(zlQuadraticProblem& problem, zlFactorFiles files)
{
    const int n = problem.size;
    problem.writeKeptCurrent();
    problem.dropPendingFactors();
    // Matrices of the right form are reused, and only what the factorisation and the inverse leave
    // unwritten is cleared. New ones are zero pages from the system: nothing is cleared, and the
    // pages outside the diagonal blocks are never touched.
    const bool reuse = problem.factors.makeRoom(n);
    zlDenseMatrix& l = *problem.factors.packedToForm();
    zlDenseMatrix& j = *problem.factors.inverseToForm();
    std::vector<int> first = firstBlockColumns(problem.blockSizes, n);
    if (reuse) {
        clearInverseOutsideBlocks(first, n, j);
        clearFactorOutsideBlocks(first, n, l);
    }
    zlWriteFactorThreadLine();

    std::vector<const zlDenseMatrix*> blocks;
    for (const auto& block : problem.blocks)
        blocks.push_back(block.get());
    zlStopwatch clock;
    const int code = zlBlockCholesky(problem.blockSizes, blocks, l);
    const int blockCount = static_cast<int>(problem.blockSizes.size());
    zlProgramLog().writeLine(
        QString::asprintf("\nchol | size: %5i | block: %2i | time: %lf s", n, blockCount, clock.seconds()));
    if (code != zlStatusOk) {
        zlProgramLog().writeLine("\n" + zlCalcErrorText(code));
        problem.factors.clear();
        return code;
    }
    clock.restart();
    zlInvertFactor(problem.blockSizes, l, j);
    zlProgramLog().writeLine(
        QString::asprintf("\nichol | size: %5i | block: %2i | time: %lf s", n, blockCount, clock.seconds()));
    // The writer thread holds the files, and the folder they are reached through, for as long as
    // it writes.
    auto write = [n, first = std::move(first), chol = problem.factors.files().chol(),
                  invChol = problem.factors.files().invChol()](zlFactorWrite& w) -> std::optional<QString> {
        if (!w.packed().saveRuns(chol.target(), blockRuns(first, n, true))) {
            releaseFactorZeros(first, n, w.packed());
            return chol.path();
        }
        if (w.givesBack())
            w.packedWritten();
        else
            releaseFactorZeros(first, n, w.packed());
        if (!w.inverse().saveRuns(invChol.target(), blockRuns(first, n, false)))
            return invChol.path();
        w.inverseWritten();
        return std::nullopt;
    };
    // The factors in memory are the files' from here on (the wait for the write gives that up
    // when the files cannot be written).
    problem.startFactorFiles(std::move(write), files == zlFactorFiles::FactorDropped);
    if (files == zlFactorFiles::WrittenFirst)
        problem.waitForFactorFiles();
    return zlStatusOk;
}

bool zlRestoreInitFactors(zlQuadraticProblem& problem)
{
    const int n = problem.size;
    const std::size_t written = problem.factors.initWrites();
    if (written == zlFactorStore::noInitFactors)
        return false;
    const zlDenseMatrix* held = problem.factors.packed();
    const zlDenseMatrix* heldInverse = problem.factors.inverse();
    if (n <= 0 || !held || !heldInverse || !held->isPacked() || held->rows != n || heldInverse->rows != n ||
        heldInverse->cols != n)
        return false;
    // Beyond this the files are read whole instead.
    if (written > zlPackedSize(n) / 4)
        return false;
    // The prefix the solves rotated is read back over them, and J formed anew.
    const zlFileTarget chol = problem.factors.files().chol().target();
    const std::vector<int>& sizes = problem.blockSizes;
    return problem.factors.restoreInit([&chol, &sizes, n](zlDenseMatrix& l, zlDenseMatrix& j,
                                                          std::size_t prefix) {
        if (prefix > 0) {
            QFile file;
            if (!l.openMatching(chol, file))
                return false;
            // The pieces of the file that hold the prefix are read whole, the rest of the last
            // one aside, and checked against the record of the write.
            zlCacheCheck check(chol, file.handle());
            if (!check.valid())
                return false;
            const zlCacheDigest& recorded = check.recorded();
            char* bytes = reinterpret_cast<char*>(l.values.data());
            const qint64 want = static_cast<qint64>(prefix) * 8;
            const qint64 pieces = (8 + want + zlCachePieceBytes - 1) / zlCachePieceBytes;
            const qint64 tailLength = std::max<qint64>(0, recorded.pieceEnd(pieces - 1) - 8 - want);
            std::vector<char> tail(static_cast<std::size_t>(tailLength));
            bool ok = true;
            for (const auto& part : {std::make_pair(bytes, want), std::make_pair(tail.data(), tailLength)}) {
                qint64 done = 0;
                while (ok && done < part.second) {
                    const qint64 got = file.read(part.first + done, part.second - done);
                    ok = got > 0;
                    done += std::max<qint64>(got, 0);
                }
            }
            char head[8];
            const int32_t header[2] = {n, -1};
            zlEncodeInt32s(header, 2, head);
            const std::vector<zlCacheStretch> read = {
                {0, 8, head}, {8, want, bytes}, {8 + want, tailLength, tail.data()}};
            zlCacheDigest found(recorded.size());
            for (qint64 k = 0; ok && k < pieces; ++k)
                found.hashPiece(k, read);
            if (!ok || !check.confirmPieces(found, 0, pieces))
                return false;
            if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
                zlDecodeDoubles(bytes, l.values.data(), prefix);
        }
        clearInverseOutsideBlocks(firstBlockColumns(sizes, n), n, j);
        zlInvertFactor(sizes, l, j);
        return true;
    });
}
