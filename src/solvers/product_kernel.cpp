// The register-blocked product kernel, compiled for the widest vector unit of the machine.
#include "product_kernel.h"

namespace
{

typedef double zlVec8 __attribute__((vector_size(64)));
typedef double zlVec8u __attribute__((vector_size(64), aligned(8)));

// The tile loop over an accessor a(k, i) of the left operand. Each lane is one element of the
// tile and adds its products one at a time (multiply, then add: no fused operations), so every
// clone gives the same bits.
template <typename Left>
inline __attribute__((always_inline)) void tileProduct(int kc, Left a, const double* b, int bs, double* c,
                                                       int ldc)
{
    zlVec8 acc[zlKernelRows][2];
    for (int i = 0; i < zlKernelRows; ++i) {
        acc[i][0] = *reinterpret_cast<const zlVec8u*>(c + i * ldc);
        acc[i][1] = *reinterpret_cast<const zlVec8u*>(c + i * ldc + 8);
    }
    for (int k = 0; k < kc; ++k) {
        const zlVec8 b0 = *reinterpret_cast<const zlVec8u*>(b);
        const zlVec8 b1 = *reinterpret_cast<const zlVec8u*>(b + 8);
        for (int i = 0; i < zlKernelRows; ++i) {
            const double ai = a(k, i);
            acc[i][0] += ai * b0;
            acc[i][1] += ai * b1;
        }
        b += bs;
    }
    for (int i = 0; i < zlKernelRows; ++i) {
        *reinterpret_cast<zlVec8u*>(c + i * ldc) = acc[i][0];
        *reinterpret_cast<zlVec8u*>(c + i * ldc + 8) = acc[i][1];
    }
}

} // namespace

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
zlKernelProduct(int kc, const double* a, int as, const double* b, int bs, double* c, int ldc)
{
    tileProduct(
        kc, [a, as](int k, int i) { return a[k * as + i]; }, b, bs, c, ldc);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
zlKernelProductRows(int kc, const double* const* rows, const double* b, int bs, double* c, int ldc)
{
    const double* r[zlKernelRows];
    for (int i = 0; i < zlKernelRows; ++i)
        r[i] = rows[i];
    tileProduct(
        kc, [&r](int k, int i) { return r[i][k]; }, b, bs, c, ldc);
}
