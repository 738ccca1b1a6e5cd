// The pivoting tableau of the active-set method: the pivots are recorded and applied to the stored
// matrix together, as one register-blocked product, once enough of them have gathered.
#include "active_set_tableau.h"

#include <algorithm>
#include <cstddef>

#include <omp.h>

namespace
{

constexpr int kTileRows = 8;
constexpr int kTileCols = 16;
constexpr int kDepthChunk = 128;   // products summed per pass over a tile
constexpr int kColumnChunk = 1024; // columns of the right operand kept in the cache together
constexpr int kRowBlock = 64;      // rows handed to a thread at a time
// Products below this many multiplications stay on the calling thread.
constexpr double kParallelWork = 1 << 21;

typedef double zlVec8 __attribute__((vector_size(64)));
typedef double zlVec8u __attribute__((vector_size(64), aligned(8)));

int roundUp(int v, int step)
{
    return (v + step - 1) / step * step;
}

// c(i, j) += a[k as + i] b[k bs + j] for k < kc, i < 8, j < 16, c(i, j) = c[i ldc + j]. Each
// lane multiplies, then adds (no fused operations), so every clone gives the same bits.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
tile(int kc, const double* a, int as, const double* b, int bs, double* c, int ldc)
{
    zlVec8 acc[kTileRows][2];
    for (int i = 0; i < kTileRows; ++i) {
        acc[i][0] = *reinterpret_cast<const zlVec8u*>(c + i * ldc);
        acc[i][1] = *reinterpret_cast<const zlVec8u*>(c + i * ldc + 8);
    }
    for (int k = 0; k < kc; ++k) {
        const zlVec8 b0 = *reinterpret_cast<const zlVec8u*>(b);
        const zlVec8 b1 = *reinterpret_cast<const zlVec8u*>(b + 8);
        for (int i = 0; i < kTileRows; ++i) {
            const double ai = a[i];
            acc[i][0] += ai * b0;
            acc[i][1] += ai * b1;
        }
        a += as;
        b += bs;
    }
    for (int i = 0; i < kTileRows; ++i) {
        *reinterpret_cast<zlVec8u*>(c + i * ldc) = acc[i][0];
        *reinterpret_cast<zlVec8u*>(c + i * ldc + 8) = acc[i][1];
    }
}

// A tile whose operands end inside it: the valid parts are copied into zero-padded buffers.
void edgeTile(int kc, const double* a, int as, int aRows, const double* b, int bs, int bCols, double* c,
              int ldc, double* aBuffer, double* bBuffer)
{
    for (int k = 0; k < kc; ++k) {
        for (int i = 0; i < kTileRows; ++i)
            aBuffer[k * kTileRows + i] = i < aRows ? a[static_cast<std::size_t>(k) * as + i] : 0.0;
        for (int j = 0; j < kTileCols; ++j)
            bBuffer[k * kTileCols + j] = j < bCols ? b[static_cast<std::size_t>(k) * bs + j] : 0.0;
    }
    tile(kc, aBuffer, kTileRows, bBuffer, kTileCols, c, ldc);
}

// The tile with its 8 rows of c given by pointers and a packed 8 to a step:
// c[i][j] += a[8 k + i] b[k bs + j].
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
tileRows(int kc, const double* a, const double* b, int bs, double* const* c, int offset)
{
    zlVec8 acc[kTileRows][2];
    for (int i = 0; i < kTileRows; ++i) {
        acc[i][0] = *reinterpret_cast<const zlVec8u*>(c[i] + offset);
        acc[i][1] = *reinterpret_cast<const zlVec8u*>(c[i] + offset + 8);
    }
    for (int k = 0; k < kc; ++k) {
        const zlVec8 b0 = *reinterpret_cast<const zlVec8u*>(b);
        const zlVec8 b1 = *reinterpret_cast<const zlVec8u*>(b + 8);
        for (int i = 0; i < kTileRows; ++i) {
            const double ai = a[i];
            acc[i][0] += ai * b0;
            acc[i][1] += ai * b1;
        }
        a += kTileRows;
        b += bs;
    }
    for (int i = 0; i < kTileRows; ++i) {
        *reinterpret_cast<zlVec8u*>(c[i] + offset) = acc[i][0];
        *reinterpret_cast<zlVec8u*>(c[i] + offset + 8) = acc[i][1];
    }
}

// out[0 .. count-1] -= v[0 .. count-1] * factor.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
subtractScaled(double* __restrict out, const double* __restrict v, int count, double factor)
{
    for (int i = 0; i < count; ++i)
        out[i] -= v[i] * factor;
}

} // namespace

void zlAsmTileProduct(int rows, int cols, int depth, const double* a, int as, int aValid, const double* b,
                      int bs, int bValid, double* c, int ldc, int zeroBelow, bool upperOnly)
{
    if (rows <= 0 || cols <= 0 || depth <= 0)
        return;
    const int blocks = (rows + kRowBlock - 1) / kRowBlock;
    const double work = double(rows) * cols * depth;
#pragma omp parallel if (work >= kParallelWork)
    {
        std::vector<double> aBuffer(kDepthChunk * kTileRows);
        std::vector<double> bBuffer(kDepthChunk * kTileCols);
#pragma omp for schedule(dynamic, 1)
        for (int block = 0; block < blocks; ++block) {
            const int i0 = block * kRowBlock;
            const int i1 = std::min(rows, i0 + kRowBlock);
            for (int k0 = 0; k0 < depth; k0 += kDepthChunk) {
                const int kc = std::min(kDepthChunk, depth - k0);
                const double* ak = a + static_cast<std::size_t>(k0) * as;
                const double* bk = b + static_cast<std::size_t>(k0) * bs;
                for (int jc = 0; jc < cols; jc += kColumnChunk) {
                    const int jcEnd = std::min(cols, jc + kColumnChunk);
                    for (int i = i0; i < i1; i += kTileRows) {
                        for (int j = jc; j < jcEnd; j += kTileCols) {
                            if (upperOnly && j + kTileCols <= i)
                                continue;
                            const int below = zeroBelow == 2 ? std::max(i, j) : zeroBelow == 1 ? i : 0;
                            if (k0 + kc <= below)
                                continue;
                            double* ct = c + static_cast<std::size_t>(i) * ldc + j;
                            const int aRows = std::min(kTileRows, aValid - i);
                            const int bCols = std::min(kTileCols, bValid - j);
                            if (aRows == kTileRows && bCols == kTileCols)
                                tile(kc, ak + i, as, bk + j, bs, ct, ldc);
                            else
                                edgeTile(kc, ak + i, as, std::max(aRows, 0), bk + j, bs, std::max(bCols, 0),
                                         ct, ldc, aBuffer.data(), bBuffer.data());
                        }
                    }
                }
            }
        }
    }
}

void zlAsmTableau::start(int n, const double* j)
{
    m_n = n;
    m_ld = roundUp(std::max(n, 1), kTileCols);
    m_rows = roundUp(std::max(n, 1), kTileRows);
    m_t.assign(static_cast<std::size_t>(m_rows) * m_ld, 0.0);
    bool lower = true;
    for (int i = 0; i < n && lower; ++i) {
        const double* r = j + static_cast<std::size_t>(i) * n;
        for (int c = i + 1; c < n; ++c)
            if (r[c] != 0.0) {
                lower = false;
                break;
            }
    }
    // T = J^T J: the upper tiles, then the lower triangle mirrored.
    zlAsmTileProduct(n, n, n, j, n, n, j, n, n, m_t.data(), m_ld, lower ? 2 : 0, true);
#pragma omp parallel for schedule(static) if (double(n) * n >= kParallelWork)
    for (int i = 0; i < n; ++i) {
        double* r = row(i);
        for (int c = 0; c < i; ++c)
            r[c] = m_t[static_cast<std::size_t>(c) * m_ld + i];
    }
    m_swept.assign(n, 0);
    m_capacity = std::max(8, std::min(96, n / 16));
    m_pending = 0;
    m_index.assign(m_capacity, 0);
    m_pivot.assign(m_capacity, 0.0);
    m_sweep.assign(m_capacity, 0);
    m_scaled.assign(static_cast<std::size_t>(m_capacity) * m_ld, 0.0);
    m_negated.assign(static_cast<std::size_t>(m_capacity) * m_ld, 0.0);
}

void zlAsmTableau::column(int c, double* out) const
{
    const int n = m_n;
    std::copy(row(c), row(c) + n, out);
    for (int s = 0; s < m_pending; ++s) {
        const int k = m_index[s];
        const double p = m_pivot[s];
        const double* w = m_scaled.data() + static_cast<std::size_t>(s) * m_ld;
        if (c == k) {
            const double sign = m_sweep[s] ? 1.0 : -1.0;
            for (int i = 0; i < n; ++i)
                out[i] = sign * w[i];
            out[k] = -1.0 / p;
        } else {
            const double a = out[k];
            if (a != 0.0)
                subtractScaled(out, w, n, a);
            out[k] = m_sweep[s] ? a / p : -a / p;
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
    m_index[s] = k;
    m_pivot[s] = p;
    m_sweep[s] = m_swept[k] ? 0 : 1;
    m_swept[k] = m_swept[k] ? 0 : 1;
    if (++m_pending == m_capacity)
        flush();
}

void zlAsmTableau::flush()
{
    if (m_pending == 0)
        return;
    const int n = m_n;
    // The rows and columns of the pivoted unknowns do not follow the common update: taken from
    // the column form before the stored matrix changes.
    std::vector<int> pivoted;
    for (int s = 0; s < m_pending; ++s)
        if (std::find(pivoted.begin(), pivoted.end(), m_index[s]) == pivoted.end())
            pivoted.push_back(m_index[s]);
    std::vector<double> columns(pivoted.size() * static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < pivoted.size(); ++i)
        column(pivoted[i], columns.data() + i * n);
    // Only the free unknowns' rows are kept up to date.
    std::vector<int> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        if (!m_swept[i])
            rows.push_back(i);
    const int count = static_cast<int>(rows.size());
    const int groups = (count + kTileRows - 1) / kTileRows;
    const int depth = m_pending;
    const int ld = m_ld;
    const int blocks = (groups + 7) / 8;
#pragma omp parallel if (double(count) * n * depth >= kParallelWork)
    {
        std::vector<double> panel(static_cast<std::size_t>(depth) * kTileRows * 8);
        std::vector<double> spare(ld + kTileCols, 0.0);
        double* c[8][kTileRows];
#pragma omp for schedule(dynamic, 1)
        for (int block = 0; block < blocks; ++block) {
            const int g0 = block * 8;
            const int g1 = std::min(groups, g0 + 8);
            for (int g = g0; g < g1; ++g) {
                double* p = panel.data() + static_cast<std::size_t>(g - g0) * depth * kTileRows;
                for (int i = 0; i < kTileRows; ++i) {
                    const int r = g * kTileRows + i;
                    c[g - g0][i] = r < count ? row(rows[r]) : spare.data();
                    for (int k = 0; k < depth; ++k)
                        p[static_cast<std::size_t>(k) * kTileRows + i] =
                            r < count ? m_negated[static_cast<std::size_t>(k) * ld + rows[r]] : 0.0;
                }
            }
            for (int jc = 0; jc < n; jc += kColumnChunk) {
                const int jcEnd = std::min(n, jc + kColumnChunk);
                for (int g = g0; g < g1; ++g) {
                    const double* p = panel.data() + static_cast<std::size_t>(g - g0) * depth * kTileRows;
                    for (int j = jc; j < jcEnd; j += kTileCols)
                        tileRows(depth, p, m_scaled.data() + j, ld, c[g - g0], j);
                }
            }
        }
    }
    for (std::size_t i = 0; i < pivoted.size(); ++i) {
        const int c = pivoted[i];
        const double* col = columns.data() + i * n;
        if (!m_swept[c])
            std::copy(col, col + n, row(c));
        for (int r : rows)
            row(r)[c] = col[r];
    }
    m_pending = 0;
}

void zlAsmTableau::accumulateFreeRows(const double* x, double* y) const
{
    const int n = m_n;
    std::vector<int> rows;
    for (int i = 0; i < n; ++i)
        if (!m_swept[i] && x[i] != 0.0)
            rows.push_back(i);
    const int chunks = (n + kColumnChunk - 1) / kColumnChunk;
#pragma omp parallel for schedule(dynamic, 1) if (double(rows.size()) * n >= kParallelWork)
    for (int chunk = 0; chunk < chunks; ++chunk) {
        const int c0 = chunk * kColumnChunk;
        const int c1 = std::min(n, c0 + kColumnChunk);
        std::fill(y + c0, y + c1, 0.0);
        for (int r : rows) {
            const double f = x[r];
            const double* t = row(r);
            for (int c = c0; c < c1; ++c)
                y[c] += f * t[c];
        }
    }
}

void zlAsmTableau::clear()
{
    m_n = 0;
    m_pending = 0;
    for (std::vector<double>* v : {&m_t, &m_scaled, &m_negated, &m_pivot})
        std::vector<double>().swap(*v);
    std::vector<char>().swap(m_swept);
}
