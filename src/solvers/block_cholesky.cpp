// Blocked Cholesky factorisation, inverse factor and factor product. Each block is worked in
// tiles: the product kernel does the bulk of the arithmetic on packed panels, and every element
// is summed in an order fixed by the tile sizes alone, so the results are the same for every
// thread count.
#include "block_cholesky.h"

#include "dense_matrix.h"
#include "product_kernel.h"
#include "quadratic_problem.h"
#include "solver_log.h"

#include "foundation/log.h"
#include "foundation/message_tables.h"

#include <omp.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int kPanel = zlKernelCols;    // rows of a packed panel
constexpr int kHalf = zlKernelRows;     // rows of a kernel tile
constexpr int kCholTile = 64;           // width of a Cholesky panel step
constexpr int kInverseWidth = 64;       // columns of one inverse-factor task
constexpr int kProductChunk = 256;      // depth of one factor-product pass
constexpr int kProductRows = 64;        // rows of one factor-product task
constexpr int kParallelBlockSize = 384; // blocks at least this big are split between threads
constexpr double kParallelWork = 1e6;   // cubed block sizes below which one thread does all

int roundUp(int v, int m)
{
    return (v + m - 1) / m * m;
}

// Storage aligned for the vector unit; the values are not initialised.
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
        m_data = static_cast<double*>(std::aligned_alloc(64, (count * 8 + 63) / 64 * 64));
        m_capacity = count;
    }
    double* data() { return m_data; }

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

// Panel storage reused by the calls on one thread.
zlAlignedBuffer& threadPanels()
{
    thread_local zlAlignedBuffer buffer;
    return buffer;
}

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

// Packs rows r0 .. r0+15 of columns [kc, kc+kw) into a k-major panel, solves them against the
// diagonal tile (row by row of the tile, all 16 rows at once) and writes them back.
void solvePanel(const zlLowerRows& w, int m, int kc, int kw, int r0, double* d)
{
    const int rowsHere = std::min(kPanel, m - r0);
    for (int t = 0; t < kPanel; ++t) {
        const double* src = t < rowsHere ? w.row(r0 + t) + kc : nullptr;
        for (int k = 0; k < kw; ++k)
            d[k * kPanel + t] = src ? src[k] : 0.0;
    }
    for (int j = 0; j < kw; ++j) {
        const double* rowJ = w.row(kc + j) + kc;
        double v[kPanel];
        for (int t = 0; t < kPanel; ++t)
            v[t] = d[j * kPanel + t];
        for (int k = 0; k < j; ++k) {
            const double l = rowJ[k];
            const double* dk = d + k * kPanel;
            for (int t = 0; t < kPanel; ++t)
                v[t] -= dk[t] * l;
        }
        const double diag = rowJ[j];
        for (int t = 0; t < kPanel; ++t)
            d[j * kPanel + t] = v[t] / diag;
    }
    for (int t = 0; t < rowsHere; ++t) {
        double* dst = w.row(r0 + t) + kc;
        for (int k = 0; k < kw; ++k)
            dst[k] = d[k * kPanel + t];
    }
}

// Subtracts panel products from the trailing lower triangle, for the kernel-row groups
// [h0, h1) of the rows from s.
void updateTrailing(const zlLowerRows& w, int m, int s, int kw, const double* panels, int h0, int h1)
{
    const int qLast = (kHalf * (h1 - 1) + kHalf - 1) / kPanel;
    alignas(64) double tile[kHalf * kPanel];
    for (int q = 0; q <= qLast; ++q) {
        const double* b = panels + static_cast<std::size_t>(q) * kPanel * kw;
        for (int h = h0; h < h1; ++h) {
            const int local = kHalf * h;
            if (kPanel * q > local + kHalf - 1)
                continue;
            const double* a =
                panels + static_cast<std::size_t>(local / kPanel) * kPanel * kw + local % kPanel;
            std::fill(tile, tile + kHalf * kPanel, 0.0);
            zlKernelProduct(kw, a, kPanel, b, kPanel, tile, kPanel);
            for (int i = 0; i < kHalf; ++i) {
                const int r = s + local + i;
                if (r >= m)
                    break;
                double* dst = w.row(r) + s + kPanel * q;
                const int jEnd = std::min(kPanel, r - (s + kPanel * q) + 1);
                for (int j = 0; j < jEnd; ++j)
                    dst[j] -= tile[i * kPanel + j];
            }
        }
    }
}

// Factorises the m x m block a (row stride lda) in place of the rows w.
bool factorBlock(int m, const double* a, int lda, const zlLowerRows& w, bool parallel)
{
    if (m <= 0)
        return true;
#pragma omp parallel for schedule(static) if (parallel)
    for (int i = 0; i < m; ++i)
        std::copy(a + static_cast<std::size_t>(i) * lda, a + static_cast<std::size_t>(i) * lda + i + 1, w.row(i));

    zlAlignedBuffer& panels = threadPanels();
    for (int kc = 0; kc < m; kc += kCholTile) {
        const int kw = std::min(kCholTile, m - kc);
        if (!factorDiagonalTile(w, kc, kw))
            return false;
        const int s = kc + kw;
        const int rest = m - s;
        if (rest <= 0)
            break;
        const int panelCount = (rest + kPanel - 1) / kPanel;
        panels.resize(static_cast<std::size_t>(panelCount) * kPanel * kw);
        double* p = panels.data();
        const int halves = (rest + kHalf - 1) / kHalf;
        const int groupSize = 4;
        const int groups = (halves + groupSize - 1) / groupSize;
#pragma omp parallel if (parallel)
        {
#pragma omp for schedule(static)
            for (int pi = 0; pi < panelCount; ++pi)
                solvePanel(w, m, kc, kw, s + kPanel * pi, p + static_cast<std::size_t>(pi) * kPanel * kw);
            // The lowest groups have the longest rows: hand them out first.
#pragma omp for schedule(dynamic, 1)
            for (int g = groups - 1; g >= 0; --g)
                updateTrailing(w, m, s, kw, p, g * groupSize, std::min(halves, (g + 1) * groupSize));
        }
    }
    return true;
}

// ---------------------------------------------------------------- inverse of one factor block

// Inverts the diagonal block [o, o+m) of the packed L into the lower triangle of the dense out.
// Row panels of L are stored k-major; each task solves L X = E for 64 columns of the identity,
// tile row by tile row, which is the row recurrence of the inverse summed in the same order.
void invertBlock(int m, int o, const zlDenseMatrix& packedL, zlDenseMatrix& out, bool parallel)
{
    if (m <= 0)
        return;
    const double* l = packedL.values.data();
    auto L = [&](int r, int c) { return l[zlDenseMatrix::packedIndex(o + r, o + c)]; };
    const int panelCount = (m + kPanel - 1) / kPanel;
    std::vector<std::size_t> offsets(panelCount + 1, 0);
    for (int I = 0; I < panelCount; ++I)
        offsets[I + 1] = offsets[I] + static_cast<std::size_t>(kPanel) * kPanel * I;
    zlAlignedBuffer rowPanels(std::max<std::size_t>(offsets[panelCount], 1));
    double* tp = rowPanels.data();
#pragma omp parallel for schedule(dynamic, 4) if (parallel)
    for (int I = 0; I < panelCount; ++I) {
        double* dst = tp + offsets[I];
        const int i0 = kPanel * I;
        for (int t = 0; t < kPanel; ++t) {
            const bool valid = i0 + t < m;
            const double* src = valid ? l + zlDenseMatrix::packedIndex(o + i0 + t, o) : nullptr;
            for (int k = 0; k < i0; ++k)
                dst[k * kPanel + t] = valid ? src[k] : 0.0;
        }
    }

    const int taskCount = (m + kInverseWidth - 1) / kInverseWidth;
    const int rowsPadded = roundUp(m, kPanel);
    const std::size_t ldo = static_cast<std::size_t>(out.cols);
#pragma omp parallel if (parallel)
    {
        zlAlignedBuffer xBuffer(static_cast<std::size_t>(rowsPadded) * kInverseWidth);
        alignas(64) double acc[kPanel * kInverseWidth];
#pragma omp for schedule(dynamic, 1)
        for (int task = 0; task < taskCount; ++task) {
            const int j0 = task * kInverseWidth;
            const int width = std::min(kInverseWidth, m - j0);
            double* x = xBuffer.data();
            for (int i0 = j0; i0 < m; i0 += kPanel) {
                const int depth = i0 - j0;
                std::fill(acc, acc + kPanel * kInverseWidth, 0.0);
                if (depth > 0) {
                    const double* a = tp + offsets[i0 / kPanel] + static_cast<std::size_t>(j0) * kPanel;
                    for (int half = 0; half < 2; ++half)
                        for (int q = 0; q < kInverseWidth / kPanel; ++q)
                            zlKernelProduct(depth, a + half * kHalf, kPanel, x + q * kPanel, kInverseWidth,
                                            acc + half * kHalf * kInverseWidth + q * kPanel, kInverseWidth);
                }
                for (int t = 0; t < kPanel; ++t) {
                    const int i = i0 + t;
                    double* xi = x + static_cast<std::size_t>(i - j0) * kInverseWidth;
                    if (i >= m) {
                        std::fill(xi, xi + kInverseWidth, 0.0);
                        continue;
                    }
                    double v[kInverseWidth];
                    for (int c = 0; c < kInverseWidth; ++c)
                        v[c] = (i - j0 == c ? 1.0 : 0.0) - acc[t * kInverseWidth + c];
                    for (int r = 0; r < t; ++r) {
                        const double lir = L(i, i0 + r);
                        const double* xr = x + static_cast<std::size_t>(i0 + r - j0) * kInverseWidth;
                        for (int c = 0; c < kInverseWidth; ++c)
                            v[c] -= lir * xr[c];
                    }
                    const double diag = L(i, i);
                    for (int c = 0; c < kInverseWidth; ++c)
                        xi[c] = v[c] / diag;
                    double* dst = out.values.data() + static_cast<std::size_t>(o + i) * ldo + o + j0;
                    const int cEnd = std::min(width, i - j0 + 1);
                    for (int c = 0; c < cEnd; ++c)
                        dst[c] = xi[c];
                }
            }
        }
    }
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
            return zlCholNotPositiveDefinite;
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
    return ok.load() ? zlCholOk : zlCholNotPositiveDefinite;
}

void zlInvertFactor(const std::vector<int>& blockSizes, const zlDenseMatrix& packedL, zlDenseMatrix& m)
{
    const std::vector<int> offsets = blockOffsets(blockSizes);
    forEachBlock(
        blockSizes,
        [&](int b, bool parallel) {
            if (offsets[b] + blockSizes[b] <= std::min(packedL.rows, std::min(m.rows, m.cols)))
                invertBlock(blockSizes[b], offsets[b], packedL, m, parallel);
        },
        []() { return false; });
}

void zlFactorProduct(int n, const zlDenseMatrix& m, zlDenseMatrix& b)
{
    if (n <= 0)
        return;
    // Column panels of m, k-major, panel g holding rows d >= 16 g (zeros above the diagonal).
    const int panelCount = (n + kPanel - 1) / kPanel;
    std::vector<std::size_t> offsets(panelCount + 1, 0);
    for (int g = 0; g < panelCount; ++g)
        offsets[g + 1] = offsets[g] + static_cast<std::size_t>(n - kPanel * g) * kPanel;
    zlAlignedBuffer columnPanels(offsets[panelCount]);
    double* cp = columnPanels.data();
    const std::size_t ldm = static_cast<std::size_t>(m.cols);
    const bool parallel = n >= 128;
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int g = 0; g < panelCount; ++g) {
        const int c0 = kPanel * g;
        double* dst = cp + offsets[g];
        for (int d = c0; d < n; ++d) {
            const double* src = m.values.data() + d * ldm + c0;
            for (int t = 0; t < kPanel; ++t)
                dst[static_cast<std::size_t>(d - c0) * kPanel + t] = (c0 + t <= d) ? src[t] : 0.0;
        }
    }

    const int taskCount = (n + kProductRows - 1) / kProductRows;
    const std::size_t ldb = static_cast<std::size_t>(b.cols);
    constexpr int halvesPerTask = kProductRows / kHalf;
#pragma omp parallel if (parallel)
    {
        alignas(64) double acc[halvesPerTask][kHalf * kPanel];
#pragma omp for schedule(dynamic, 1)
        for (int task = 0; task < taskCount; ++task) {
            const int a0 = task * kProductRows;
            const int aEnd = std::min(n, a0 + kProductRows);
            const int qLast = (aEnd - 1) / kPanel;
            for (int q = 0; q <= qLast; ++q) {
                const int c0 = kPanel * q;
                for (int h = 0; h < halvesPerTask; ++h)
                    std::fill(acc[h], acc[h] + kHalf * kPanel, 0.0);
                for (int cs = a0; cs < n; cs += kProductChunk) {
                    const int ce = std::min(n, cs + kProductChunk);
                    for (int h = 0; h < halvesPerTask; ++h) {
                        const int ah = a0 + kHalf * h;
                        if (ah >= aEnd || c0 > ah)
                            continue;
                        const int ds = std::max(cs, ah);
                        if (ds >= ce)
                            continue;
                        const int ga = ah / kPanel;
                        const double* a = cp + offsets[ga] +
                                          static_cast<std::size_t>(ds - kPanel * ga) * kPanel +
                                          (ah - kPanel * ga);
                        const double* bp = cp + offsets[q] + static_cast<std::size_t>(ds - c0) * kPanel;
                        zlKernelProduct(ce - ds, a, kPanel, bp, kPanel, acc[h], kPanel);
                    }
                }
                for (int h = 0; h < halvesPerTask; ++h) {
                    const int ah = a0 + kHalf * h;
                    if (ah >= aEnd || c0 > ah)
                        continue;
                    for (int i = 0; i < kHalf && ah + i < n; ++i) {
                        const int row = ah + i;
                        const int jEnd = std::min(kPanel, row - c0 + 1);
                        for (int j = 0; j < jEnd; ++j)
                            b.values[row * ldb + c0 + j] = acc[h][i * kPanel + j];
                    }
                }
            }
        }
#pragma omp for schedule(static)
        for (int r = 0; r < n; ++r)
            for (int c = r + 1; c < n; ++c)
                b.values[r * ldb + c] = b.values[c * ldb + r];
    }
}

int zlInvertSpd(int n, const zlDenseMatrix& a, zlDenseMatrix& b)
{
    if (n <= 0)
        return zlCholOk;
    if (a.rows < n || a.cols < n || b.rows != n || b.cols != n)
        return zlCholNotPositiveDefinite;
    zlDenseMatrix l = zlDenseMatrix::packed(n);
    const std::vector<int> sizes{n};
    const int code = zlBlockCholesky(sizes, {&a}, l);
    if (code != zlCholOk)
        return code;
    zlDenseMatrix m(n, n);
    zlInvertFactor(sizes, l, m);
    zlFactorProduct(n, m, b);
    return zlCholOk;
}

int zlFactorBlocks(zlQuadraticProblem& problem, const QString& cholName, const QString& invCholName)
{
    const int n = problem.size;
    // Matrices of the right form are cleared in place: fresh pages cost more than the zeros.
    if (problem.invCholFactor && problem.invCholFactor->rows == n && problem.invCholFactor->cols == n)
        std::fill(problem.invCholFactor->values.begin(), problem.invCholFactor->values.end(), 0.0);
    else
        problem.invCholFactor.reset(new zlDenseMatrix(n, n));
    if (problem.cholFactor && problem.cholFactor->isPacked() && problem.cholFactor->rows == n)
        std::fill(problem.cholFactor->values.begin(), problem.cholFactor->values.end(), 0.0);
    else
        problem.cholFactor.reset(new zlDenseMatrix(zlDenseMatrix::packed(n)));
    zlWriteFactorThreadLine();

    std::vector<const zlDenseMatrix*> blocks;
    for (const auto& block : problem.blocks)
        blocks.push_back(block.get());
    zlStopwatch clock;
    const int code = zlBlockCholesky(problem.blockSizes, blocks, *problem.cholFactor);
    const int blockCount = static_cast<int>(problem.blockSizes.size());
    zlProgramLog().writeLine(
        QString::asprintf("\nchol | size: %5i | block: %2i | time: %lf s", n, blockCount, clock.seconds()));
    if (code != zlCholOk) {
        zlProgramLog().writeLine("\n" + zlCalcErrorText(code));
        problem.cholFactor.reset();
        problem.invCholFactor.reset();
        return code;
    }
    clock.restart();
    zlInvertFactor(problem.blockSizes, *problem.cholFactor, *problem.invCholFactor);
    zlProgramLog().writeLine(
        QString::asprintf("\nichol | size: %5i | block: %2i | time: %lf s", n, blockCount, clock.seconds()));
    problem.cholFactor->savePacked(cholName);
    problem.invCholFactor->save(invCholName);
    problem.cholFile = cholName;
    problem.invCholFile = invCholName;
    return zlCholOk;
}
