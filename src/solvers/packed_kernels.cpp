// Packed lower-triangular kernels of the interior-point method and its preconditioner. The
// parallel forms split the work into pieces fixed by the order alone and combine them in a fixed
// order, so the results are the same for every thread count.
#include "packed_kernels.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace
{

typedef double zlLanes4 __attribute__((vector_size(32)));

// Row pieces of the symmetric product: about equal areas, their number fixed.
constexpr int kSymmetricChunks = 32;
// Packed entries from which a kernel is shared out between threads.
constexpr std::size_t kParallelEntries = std::size_t(1) << 18;

inline void load4(zlLanes4& v, const double* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

inline void store4(double* p, const zlLanes4& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Returns the dot product of row and x over [0, count) (the four partial sums of zlDotProduct)
// and adds row[j] xi to p[j] for j < count.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) double
dotAndAxpy(const double* row, const double* x, int count, double xi, double* p)
{
    zlLanes4 acc = {0.0, 0.0, 0.0, 0.0};
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        zlLanes4 r, v, q;
        load4(r, row + k);
        load4(v, x + k);
        load4(q, p + k);
        acc += r * v;
        q += r * xi;
        store4(p + k, q);
    }
    double s0 = acc[0];
    for (; k < count; ++k) {
        s0 += row[k] * x[k];
        p[k] += row[k] * xi;
    }
    return (s0 + acc[1]) + (acc[2] + acc[3]);
}

} // namespace

double zlDotProduct(const double* a, const double* b, int count)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        s0 += a[k] * b[k];
        s1 += a[k + 1] * b[k + 1];
        s2 += a[k + 2] * b[k + 2];
        s3 += a[k + 3] * b[k + 3];
    }
    for (; k < count; ++k)
        s0 += a[k] * b[k];
    return (s0 + s1) + (s2 + s3);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
zlLaneDots(const double* packed, int i0, int i1, int j0, int j1, const double* x, zlSumLanes* lanes)
{
    // Two rows at a time: two independent chains of additions.
    int i = i0;
    for (; i + 2 <= i1; i += 2) {
        const double* a = packed + static_cast<std::size_t>(i) * (i + 1) / 2;
        const double* b = packed + static_cast<std::size_t>(i + 1) * (i + 2) / 2;
        zlLanes4 sa, sb;
        load4(sa, lanes[i - i0].s);
        load4(sb, lanes[i + 1 - i0].s);
        for (int k = j0; k < j1; k += 4) {
            zlLanes4 v, ra, rb;
            load4(v, x + k);
            load4(ra, a + k);
            load4(rb, b + k);
            sa += ra * v;
            sb += rb * v;
        }
        store4(lanes[i - i0].s, sa);
        store4(lanes[i + 1 - i0].s, sb);
    }
    for (; i < i1; ++i) {
        const double* a = packed + static_cast<std::size_t>(i) * (i + 1) / 2;
        zlLanes4 sa;
        load4(sa, lanes[i - i0].s);
        for (int k = j0; k < j1; k += 4) {
            zlLanes4 v, ra;
            load4(v, x + k);
            load4(ra, a + k);
            sa += ra * v;
        }
        store4(lanes[i - i0].s, sa);
    }
}

double zlFinishLaneDot(zlSumLanes lanes, const double* row, const double* x, int from, int to)
{
    double s0 = lanes.s[0], s1 = lanes.s[1], s2 = lanes.s[2], s3 = lanes.s[3];
    int k = from;
    for (; k + 4 <= to; k += 4) {
        s0 += row[k] * x[k];
        s1 += row[k + 1] * x[k + 1];
        s2 += row[k + 2] * x[k + 2];
        s3 += row[k + 3] * x[k + 3];
    }
    for (; k < to; ++k)
        s0 += row[k] * x[k];
    return (s0 + s1) + (s2 + s3);
}

void zlSubtractScaled(const double* row, double a, double* x, int j0, int j1)
{
    for (int j = j0; j < j1; ++j)
        x[j] -= row[j] * a;
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
zlSubtractScaledRows(const double* packed, int k, int count, const double* a, double* x, int j0, int j1)
{
    const double* r0 = packed + static_cast<std::size_t>(k) * (k + 1) / 2;
    if (count < 4) {
        for (int c = 0; c < count; ++c) {
            const double* row = packed + static_cast<std::size_t>(k - c) * (k - c + 1) / 2;
            for (int j = j0; j < j1; ++j)
                x[j] -= row[j] * a[c];
        }
        return;
    }
    const double* r1 = r0 - k;
    const double* r2 = r1 - (k - 1);
    const double* r3 = r2 - (k - 2);
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    for (int j = j0; j < j1; ++j)
        x[j] = (((x[j] - r0[j] * a0) - r1[j] * a1) - r2[j] * a2) - r3[j] * a3;
}

bool zlPackedParallel(int n)
{
    return static_cast<std::size_t>(n) * (n + 1) / 2 >= kParallelEntries;
}

namespace
{

// The row pieces of the symmetric product of order n: their count (returned) and bounds.
int productPieces(int n, int bounds[kSymmetricChunks + 1])
{
    const int chunks = zlPackedParallel(n) ? std::min(kSymmetricChunks, n) : 1;
    for (int c = 0; c <= chunks; ++c)
        bounds[c] = static_cast<int>(std::lround(n * std::sqrt(static_cast<double>(c) / chunks)));
    return chunks;
}

// Row piece c: its rows' own sums in y, its transposed terms in its partial vector. diagonal,
// when given, replaces the stored diagonal.
void productPiece(int c, int n, const int* bounds, const double* a, const double* diagonal, const double* x,
                  double* y, double* partial)
{
    double* p = partial + static_cast<std::size_t>(c) * n;
    std::fill(p, p + bounds[c + 1], 0.0);
    for (int i = bounds[c]; i < bounds[c + 1]; ++i) {
        const double* row = a + static_cast<std::size_t>(i) * (i + 1) / 2;
        y[i] = dotAndAxpy(row, x, i, x[i], p) + (diagonal ? diagonal[i] : row[i]) * x[i];
    }
}

// Adds the partial vectors to y[j0, j1) in the order of the pieces.
void productSums(int j0, int j1, int n, int chunks, const int* bounds, const double* partial, double* y)
{
    for (int j = j0; j < j1; ++j) {
        double sum = 0.0;
        for (int c = 0; c < chunks; ++c)
            if (bounds[c + 1] > j)
                sum += partial[static_cast<std::size_t>(c) * n + j];
        y[j] += sum;
    }
}

} // namespace

void zlPackedSymmetricProduct(int n, const double* a, const double* x, double* y, bool shareOut,
                              const double* diagonal)
{
    if (n <= 0)
        return;
    // y = L x + (strict L)^T x. Each row piece c forms its rows' own sums in y and its
    // transposed terms in a vector p_c of its own, row by row; the p_c are then added to y in
    // the order of the pieces.
    int bounds[kSymmetricChunks + 1];
    const int chunks = productPieces(n, bounds);
    thread_local std::vector<double> scratch;
    scratch.resize(static_cast<std::size_t>(chunks) * n);
    double* partial = scratch.data();
#pragma omp parallel if (chunks > 1 && shareOut)
    {
#pragma omp for schedule(dynamic, 1)
        for (int c = chunks - 1; c >= 0; --c)
            productPiece(c, n, bounds, a, diagonal, x, y, partial);
#pragma omp for schedule(static)
        for (int j = 0; j < n; ++j)
            productSums(j, j + 1, n, chunks, bounds, partial, y);
    }
}

std::size_t zlTeamProduct::scratchSize(int n)
{
    return static_cast<std::size_t>(std::max(0, n)) * std::min(kSymmetricChunks, std::max(1, n));
}

void zlTeamProduct::run(int n, const double* a, const double* diagonal, const double* x, double* y,
                        const zlTeam& team)
{
    // The pieces and sums of zlPackedSymmetricProduct: the threads take the pieces as they get
    // free, then each adds the partial vectors over its own share of the entries.
    int bounds[kSymmetricChunks + 1];
    const int chunks = n > 0 ? productPieces(n, bounds) : 0;
    if (scratch.size() < scratchSize(n)) {
        team.barrier->wait();
        if (team.thread == 0)
            scratch.resize(scratchSize(n));
        team.barrier->wait();
    }
    double* partial = scratch.data();
    for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
        productPiece(chunks - 1 - c, n, bounds, a, diagonal, x, y, partial);
    team.barrier->wait();
    if (team.thread == 0)
        next.store(0, std::memory_order_relaxed);
    const long long j0 = static_cast<long long>(n) * team.thread / team.threads;
    const long long j1 = static_cast<long long>(n) * (team.thread + 1) / team.threads;
    productSums(static_cast<int>(j0), static_cast<int>(j1), n, chunks, bounds, partial, y);
    team.barrier->wait();
}

bool zlShareOutChoice::next()
{
    // Both ways are timed, in turn, on the first four calls (the first of each pays for the
    // threads' start and the caches); later the slower way is tried again on every
    // m_retryEvery-th call, so that a change in the machine's load is followed.
    const int phase = m_calls++;
    if (phase < 4)
        m_current = phase % 2 == 0;
    else if (!m_timed[0] || !m_timed[1])
        m_current = !m_timed[1];
    else {
        const bool faster = m_seconds[1] <= m_seconds[0];
        m_current = phase % m_retryEvery == 0 ? !faster : faster;
    }
    return m_current;
}

void zlShareOutChoice::record(double seconds)
{
    m_seconds[m_current ? 1 : 0] = seconds;
    m_timed[m_current ? 1 : 0] = true;
}
