// The register-blocked product kernel: one version for each vector unit, chosen once at run time.
// Every version takes each product into its element with one fused multiply-add, in increasing
// k, so all of them give the same bits.
#include "product_kernel.h"

#include <immintrin.h>

#include <cmath>

namespace
{

// The left operand: a(k, i) from a k-major panel, or from the rows of a matrix.
struct zlPanelLeft {
    // as is the distance between the starts of consecutive steps, so with as = 8 step 3 of row 2
    // is a[26].
    const double* a;
    int as;
    double operator()(int k, int i) const { return a[k * as + i]; }
    // Asks for the line of step k on the way.
    void fetch(int k) const { __builtin_prefetch(a + k * as); }
};

// The left operand is read along its rows: step k moves along each row, so the eight rows may lie
// anywhere in memory and nothing is packed first.
struct zlRowsLeft {
    const double* const* rows;
    double operator()(int k, int i) const { return rows[i][k]; }
    void fetch(int k) const
    {
        // Eight doubles fill a 64-byte cache line, so one request per row every eighth step covers
        // the whole row when it starts on a line boundary. A prefetch past the row's end does not
        // fault.
        if (k % 8 == 0)
            for (int i = 0; i < zlKernelRows; ++i)
                __builtin_prefetch(rows[i] + k);
    }
};

// Steps ahead at which the left operand is asked for.
constexpr int kFetchAhead = 32;

// The tile of sums: rows of one stride, or rows given by pointers.
struct zlStridedOut {
    double* c;
    int ldc;
    // The row index is widened before the multiplication so that a large ldc does not overflow
    // int.
    double* operator[](int i) const { return c + static_cast<std::ptrdiff_t>(i) * ldc; }
};

struct zlRowsOut {
    double* const* rows;
    double* operator[](int i) const { return rows[i]; }
};

// The whole 8 x 16 tile stays in sixteen registers, two per row, and memory is written only after
// the last step. The tile must therefore not overlap a or b: the versions write back at different
// moments and would then disagree.
template <typename Left, typename Out>
__attribute__((target("avx512f"))) inline void tileAvx512(int kc, Left a, const double* b, int bs, Out c)
{
    if (kc <= 0)
        return;
    __m512d acc[zlKernelRows][2];
    for (int i = 0; i < zlKernelRows; ++i) {
        acc[i][0] = _mm512_loadu_pd(c[i]);
        acc[i][1] = _mm512_loadu_pd(c[i] + 8);
    }
    for (int k = 0; k < kc; ++k) {
        const __m512d b0 = _mm512_loadu_pd(b);
        const __m512d b1 = _mm512_loadu_pd(b + 8);
        a.fetch(k + kFetchAhead);
#pragma GCC unroll 8
        for (int i = 0; i < zlKernelRows; ++i) {
            // One element of a is spread over all eight lanes, so row i gains a(k, i) times the
            // whole row k of b, each lane rounded once.
            const __m512d ai = _mm512_set1_pd(a(k, i));
            acc[i][0] = _mm512_fmadd_pd(ai, b0, acc[i][0]);
            acc[i][1] = _mm512_fmadd_pd(ai, b1, acc[i][1]);
        }
        // bs may exceed 16, but each step reads 16 doubles of b whatever the stride.
        b += bs;
    }
    for (int i = 0; i < zlKernelRows; ++i) {
        _mm512_storeu_pd(c[i], acc[i][0]);
        _mm512_storeu_pd(c[i] + 8, acc[i][1]);
    }
}

// Four rows at a time: sixteen accumulators fill the sixteen vector registers.
template <typename Left, typename Out>
__attribute__((target("avx2,fma"))) inline void tileAvx2(int kc, Left a, const double* b, int bs, Out c)
{
    // Rows 0 to 3 are finished and stored before rows 4 to 7 are loaded, so b is walked twice from
    // its start. Rows do not depend on each other, so the split leaves the bits unchanged.
    for (int i0 = 0; i0 < zlKernelRows; i0 += 4) {
        __m256d acc[4][4];
        for (int i = 0; i < 4; ++i)
            for (int q = 0; q < 4; ++q)
                acc[i][q] = _mm256_loadu_pd(c[i0 + i] + 4 * q);
        const double* bk = b;
        for (int k = 0; k < kc; ++k) {
            __m256d bv[4];
            for (int q = 0; q < 4; ++q)
                bv[q] = _mm256_loadu_pd(bk + 4 * q);
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                // In the second pass i0 = 4, so i = 1 takes row 5 of the left operand and of the
                // tile.
                const __m256d ai = _mm256_set1_pd(a(k, i0 + i));
                for (int q = 0; q < 4; ++q)
                    acc[i][q] = _mm256_fmadd_pd(ai, bv[q], acc[i][q]);
            }
            bk += bs;
        }
        for (int i = 0; i < 4; ++i)
            for (int q = 0; q < 4; ++q)
                _mm256_storeu_pd(c[i0 + i] + 4 * q, acc[i][q]);
    }
}

// Here k is the innermost loop, yet each element still takes its products in increasing k.
// std::fma rounds once like the vector instructions; a separate multiply and add would round twice
// and could change the last bits.
template <typename Left, typename Out> inline void tilePlain(int kc, Left a, const double* b, int bs, Out c)
{
    for (int i = 0; i < zlKernelRows; ++i)
        for (int j = 0; j < zlKernelCols; ++j) {
            double v = c[i][j];
            for (int k = 0; k < kc; ++k)
                v = std::fma(a(k, i), b[k * bs + j], v);
            c[i][j] = v;
        }
}

bool supports(zlKernelUnit unit)
{
    // Makes the feature data ready even when the first call comes from a static initialiser.
    __builtin_cpu_init();
    switch (unit) {
    case zlKernelUnit::avx512:
        return __builtin_cpu_supports("avx512f");
    case zlKernelUnit::avx2:
        // AVX2 and FMA are separate processor features, and the tile uses both.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    default:
        return true;
    }
}

zlKernelUnit vectorUnit()
{
    // The widest unit is tested first, since a processor with AVX-512 normally has AVX2 too. The
    // static is initialised once, even when several threads arrive together.
    static const zlKernelUnit unit = supports(zlKernelUnit::avx512) ? zlKernelUnit::avx512
                                     : supports(zlKernelUnit::avx2) ? zlKernelUnit::avx2
                                                                    : zlKernelUnit::plain;
    return unit;
}

void panelOn(zlKernelUnit unit, int kc, const double* a, int as, const double* b, int bs, double* c, int ldc);

// The target attribute is repeated on these wrappers because the compiler can inline a tile only
// into a function that allows the same instructions.
__attribute__((target("avx512f"))) void panelAvx512(int kc, const double* a, int as, const double* b, int bs,
                                                    double* c, int ldc)
{
    tileAvx512(kc, zlPanelLeft{a, as}, b, bs, zlStridedOut{c, ldc});
}

__attribute__((target("avx2,fma"))) void panelAvx2(int kc, const double* a, int as, const double* b, int bs,
                                                   double* c, int ldc)
{
    tileAvx2(kc, zlPanelLeft{a, as}, b, bs, zlStridedOut{c, ldc});
}

__attribute__((target("avx512f"))) void rowsAvx512(int kc, const double* const* rows, const double* b, int bs,
                                                   double* c, int ldc)
{
    tileAvx512(kc, zlRowsLeft{rows}, b, bs, zlStridedOut{c, ldc});
}

__attribute__((target("avx2,fma"))) void rowsAvx2(int kc, const double* const* rows, const double* b, int bs,
                                                  double* c, int ldc)
{
    tileAvx2(kc, zlRowsLeft{rows}, b, bs, zlStridedOut{c, ldc});
}

__attribute__((target("avx512f"))) void toRowsAvx512(int kc, const double* a, int as, const double* b, int bs,
                                                     double* const* c)
{
    tileAvx512(kc, zlPanelLeft{a, as}, b, bs, zlRowsOut{c});
}

__attribute__((target("avx2,fma"))) void toRowsAvx2(int kc, const double* a, int as, const double* b, int bs,
                                                    double* const* c)
{
    tileAvx2(kc, zlPanelLeft{a, as}, b, bs, zlRowsOut{c});
}

// The unit is not checked here: callers pass either vectorUnit() or one that supports() has
// accepted, as an unsupported unit would stop on an illegal instruction.
void toRowsOn(zlKernelUnit unit, int kc, const double* a, int as, const double* b, int bs, double* const* c)
{
    switch (unit) {
    case zlKernelUnit::avx512:
        toRowsAvx512(kc, a, as, b, bs, c);
        break;
    case zlKernelUnit::avx2:
        toRowsAvx2(kc, a, as, b, bs, c);
        break;
    default:
        tilePlain(kc, zlPanelLeft{a, as}, b, bs, zlRowsOut{c});
    }
}

} // namespace

void zlKernelProductToRows(int kc, const double* a, int as, const double* b, int bs, double* const* c)
{
    toRowsOn(vectorUnit(), kc, a, as, b, bs, c);
}

bool zlKernelProductToRowsOn(zlKernelUnit unit, int kc, const double* a, int as, const double* b, int bs,
                             double* const* c)
{
    // Checked before any work, so a refusal leaves the tile untouched.
    if (!supports(unit))
        return false;
    toRowsOn(unit, kc, a, as, b, bs, c);
    return true;
}

void zlKernelProduct(int kc, const double* a, int as, const double* b, int bs, double* c, int ldc)
{
    panelOn(vectorUnit(), kc, a, as, b, bs, c, ldc);
}

void zlKernelProductRows(int kc, const double* const* rows, const double* b, int bs, double* c, int ldc)
{
    switch (vectorUnit()) {
    case zlKernelUnit::avx512:
        rowsAvx512(kc, rows, b, bs, c, ldc);
        break;
    case zlKernelUnit::avx2:
        rowsAvx2(kc, rows, b, bs, c, ldc);
        break;
    default:
        tilePlain(kc, zlRowsLeft{rows}, b, bs, zlStridedOut{c, ldc});
    }
}

bool zlKernelProductOn(zlKernelUnit unit, int kc, const double* a, int as, const double* b, int bs, double* c,
                       int ldc)
{
    if (!supports(unit))
        return false;
    panelOn(unit, kc, a, as, b, bs, c, ldc);
    return true;
}

namespace
{

// Any value other than the two vector units runs the plain version, matching the default of
// supports().
void panelOn(zlKernelUnit unit, int kc, const double* a, int as, const double* b, int bs, double* c, int ldc)
{
    switch (unit) {
    case zlKernelUnit::avx512:
        panelAvx512(kc, a, as, b, bs, c, ldc);
        break;
    case zlKernelUnit::avx2:
        panelAvx2(kc, a, as, b, bs, c, ldc);
        break;
    default:
        tilePlain(kc, zlPanelLeft{a, as}, b, bs, zlStridedOut{c, ldc});
    }
}

} // namespace
