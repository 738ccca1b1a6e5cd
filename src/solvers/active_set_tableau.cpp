// The pivoting tableau of the active-set method: the pivots are recorded and applied to the stored
// matrix together, as one register-blocked product, once enough of them have gathered.
#include "active_set_tableau.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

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

int roundUp(int v, int step)
{
    return (v + step - 1) / step * step;
}

// The tile: c[i][offset + j] += a[k as + i] b[k bs + j] for k < kc, i < 8, j < 16, the rows of c
// given by pointers. One version per vector unit, chosen once at run time; each takes every
// product into its element with one fused multiply-add, in increasing k, so all give the same bits.
__attribute__((target("avx512f"))) void tileAvx512(int kc, const double* a, int as, const double* b, int bs,
                                                   double* const* c, int offset)
{
    __m512d acc[kTileRows][2];
    for (int i = 0; i < kTileRows; ++i) {
        acc[i][0] = _mm512_loadu_pd(c[i] + offset);
        acc[i][1] = _mm512_loadu_pd(c[i] + offset + 8);
    }
    for (int k = 0; k < kc; ++k) {
        const __m512d b0 = _mm512_loadu_pd(b);
        const __m512d b1 = _mm512_loadu_pd(b + 8);
#pragma GCC unroll 8
        for (int i = 0; i < kTileRows; ++i) {
            const __m512d ai = _mm512_set1_pd(a[i]);
            acc[i][0] = _mm512_fmadd_pd(ai, b0, acc[i][0]);
            acc[i][1] = _mm512_fmadd_pd(ai, b1, acc[i][1]);
        }
        a += as;
        b += bs;
    }
    for (int i = 0; i < kTileRows; ++i) {
        _mm512_storeu_pd(c[i] + offset, acc[i][0]);
        _mm512_storeu_pd(c[i] + offset + 8, acc[i][1]);
    }
}

// Four rows at a time: sixteen accumulators fill the sixteen vector registers.
__attribute__((target("avx2,fma"))) void tileAvx2(int kc, const double* a, int as, const double* b, int bs,
                                                  double* const* c, int offset)
{
    for (int i0 = 0; i0 < kTileRows; i0 += 4) {
        __m256d acc[4][4];
        for (int i = 0; i < 4; ++i)
            for (int v = 0; v < 4; ++v)
                acc[i][v] = _mm256_loadu_pd(c[i0 + i] + offset + 4 * v);
        const double* ak = a + i0;
        const double* bk = b;
        for (int k = 0; k < kc; ++k) {
            __m256d bv[4];
            for (int v = 0; v < 4; ++v)
                bv[v] = _mm256_loadu_pd(bk + 4 * v);
            for (int i = 0; i < 4; ++i) {
                const __m256d ai = _mm256_set1_pd(ak[i]);
                for (int v = 0; v < 4; ++v)
                    acc[i][v] = _mm256_fmadd_pd(ai, bv[v], acc[i][v]);
            }
            ak += as;
            bk += bs;
        }
        for (int i = 0; i < 4; ++i)
            for (int v = 0; v < 4; ++v)
                _mm256_storeu_pd(c[i0 + i] + offset + 4 * v, acc[i][v]);
    }
}

void tilePlain(int kc, const double* a, int as, const double* b, int bs, double* const* c, int offset)
{
    for (int i = 0; i < kTileRows; ++i)
        for (int j = 0; j < kTileCols; ++j) {
            double sum = c[i][offset + j];
            for (int k = 0; k < kc; ++k)
                sum = std::fma(a[static_cast<std::size_t>(k) * as + i],
                               b[static_cast<std::size_t>(k) * bs + j], sum);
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

void tileOn(zlUnit unit, int kc, const double* a, int as, const double* b, int bs, double* const* c,
            int offset)
{
    switch (unit) {
    case zlUnit::avx512:
        tileAvx512(kc, a, as, b, bs, c, offset);
        break;
    case zlUnit::avx2:
        tileAvx2(kc, a, as, b, bs, c, offset);
        break;
    default:
        tilePlain(kc, a, as, b, bs, c, offset);
    }
}

// The tile with c's rows ldc apart.
void tile(zlUnit unit, int kc, const double* a, int as, const double* b, int bs, double* c, int ldc)
{
    double* rows[kTileRows];
    for (int i = 0; i < kTileRows; ++i)
        rows[i] = c + static_cast<std::size_t>(i) * ldc;
    tileOn(unit, kc, a, as, b, bs, rows, 0);
}

// A tile whose operands end inside it: the valid parts are copied into zero-padded buffers.
void edgeTile(zlUnit unit, int kc, const double* a, int as, int aRows, const double* b, int bs, int bCols,
              double* c, int ldc, double* aBuffer, double* bBuffer)
{
    for (int k = 0; k < kc; ++k) {
        for (int i = 0; i < kTileRows; ++i)
            aBuffer[k * kTileRows + i] = i < aRows ? a[static_cast<std::size_t>(k) * as + i] : 0.0;
        for (int j = 0; j < kTileCols; ++j)
            bBuffer[k * kTileCols + j] = j < bCols ? b[static_cast<std::size_t>(k) * bs + j] : 0.0;
    }
    tile(unit, kc, aBuffer, kTileRows, bBuffer, kTileCols, c, ldc);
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
                      int bs, int bValid, double* c, int ldc, int zeroBelow, bool upperOnly, int unitChoice)
{
    if (rows <= 0 || cols <= 0 || depth <= 0)
        return;
    const zlUnit unit = unitChoice < 0 ? vectorUnit() : static_cast<zlUnit>(std::min(unitChoice, 2));
    const int blocks = (rows + kRowBlock - 1) / kRowBlock;
    const double work = double(rows) * cols * depth;
#pragma omp parallel if (work >= kParallelWork)
    {
        std::vector<double> aBuffer(kDepthChunk * kTileRows);
        std::vector<double> bBuffer(kDepthChunk * kTileCols);
        // The block's rows of a over one depth chunk, 8 rows a step, contiguous: each tile then
        // reads its left operand as one stream instead of one line from each of kc rows.
        std::vector<double> aPanel(static_cast<std::size_t>(kDepthChunk) * kRowBlock);
#pragma omp for schedule(dynamic, 1)
        for (int block = 0; block < blocks; ++block) {
            const int i0 = block * kRowBlock;
            const int i1 = std::min(rows, i0 + kRowBlock);
            for (int k0 = 0; k0 < depth; k0 += kDepthChunk) {
                const int kc = std::min(kDepthChunk, depth - k0);
                const double* ak = a + static_cast<std::size_t>(k0) * as;
                const double* bk = b + static_cast<std::size_t>(k0) * bs;
                for (int i = i0; i < i1; i += kTileRows) {
                    double* panel = aPanel.data() + static_cast<std::size_t>(i - i0) * kDepthChunk;
                    const int aRows = std::max(0, std::min(kTileRows, aValid - i));
                    for (int k = 0; k < kc; ++k) {
                        const double* ar = ak + static_cast<std::size_t>(k) * as + i;
                        for (int r = 0; r < kTileRows; ++r)
                            panel[k * kTileRows + r] = r < aRows ? ar[r] : 0.0;
                    }
                }
                for (int jc = 0; jc < cols; jc += kColumnChunk) {
                    const int jcEnd = std::min(cols, jc + kColumnChunk);
                    for (int j = jc; j < jcEnd; j += kTileCols) {
                        for (int i = i0; i < i1; i += kTileRows) {
                            if (upperOnly && j + kTileCols <= i)
                                continue;
                            const int below = zeroBelow == 2 ? std::max(i, j) : zeroBelow == 1 ? i : 0;
                            if (k0 + kc <= below)
                                continue;
                            double* ct = c + static_cast<std::size_t>(i) * ldc + j;
                            const double* panel =
                                aPanel.data() + static_cast<std::size_t>(i - i0) * kDepthChunk;
                            const int bCols = std::min(kTileCols, bValid - j);
                            if (bCols == kTileCols)
                                tile(unit, kc, panel, kTileRows, bk + j, bs, ct, ldc);
                            else
                                edgeTile(unit, kc, panel, kTileRows, kTileRows, bk + j, bs,
                                         std::max(bCols, 0), ct, ldc, aBuffer.data(), bBuffer.data());
                        }
                    }
                }
            }
        }
    }
}

bool zlAsmTableau::start(int n, const double* j)
{
    m_ld = roundUp(std::max(n, 1), kTileCols);
    m_rows = roundUp(std::max(n, 1), kTileRows);
    m_capacity = std::max(8, std::min(96, n / 16));
    try {
        m_t.assign(static_cast<std::size_t>(m_rows) * m_ld, 0.0);
        m_scaled.assign(static_cast<std::size_t>(m_capacity) * m_ld, 0.0);
        m_negated.assign(static_cast<std::size_t>(m_capacity) * m_ld, 0.0);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    m_n = n;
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
    m_pending = 0;
    m_index.assign(m_capacity, 0);
    m_pivot.assign(m_capacity, 0.0);
    m_sweep.assign(m_capacity, 0);
    return true;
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
    const int pivotedCount = static_cast<int>(pivoted.size());
    std::vector<double> columns(pivoted.size() * static_cast<std::size_t>(n));
#pragma omp parallel for schedule(dynamic, 1) if (double(pivotedCount) * n * m_pending >= kParallelWork)
    for (int i = 0; i < pivotedCount; ++i)
        column(pivoted[i], columns.data() + static_cast<std::size_t>(i) * n);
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
    const zlUnit unit = vectorUnit();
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
                        tileOn(unit, depth, p, kTileRows, m_scaled.data() + j, ld, c[g - g0], j);
                }
            }
        }
    }
    for (int i = 0; i < pivotedCount; ++i) {
        const int c = pivoted[i];
        if (!m_swept[c])
            std::copy(columns.data() + static_cast<std::size_t>(i) * n,
                      columns.data() + static_cast<std::size_t>(i + 1) * n, row(c));
    }
#pragma omp parallel for schedule(static) if (double(pivotedCount) * count >= kParallelWork / 16)
    for (int k = 0; k < count; ++k) {
        double* t = row(rows[k]);
        for (int i = 0; i < pivotedCount; ++i)
            t[pivoted[i]] = columns[static_cast<std::size_t>(i) * n + rows[k]];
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
