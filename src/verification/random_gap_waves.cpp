// One wave of the random gap field over all points. The loops call the vector forms of the
// single-precision sine and cosine of the C library's maths library (its SIMD entry points), so
// that several points are evaluated per call; each point's sum still takes the waves in order,
// one at a time, and the arithmetic is the plain one (no fast-math, no contraction). Cosines and sines go
// through separate loops over a block of points, as the compiler would otherwise join them into one scalar
// sincosf call per point.
#include "verification/random_gap_waves.h"

#include <math.h>

// The maths library's headers declare its SIMD entry points only for fast-math builds; these
// declarations name the same functions for this file alone.
extern "C" {
__attribute__((simd("notinbranch"))) float cosf(float) noexcept;
__attribute__((simd("notinbranch"))) float sinf(float) noexcept;
}

// A second version for processors with AVX2 takes eight points per call; the loader picks the
// version the processor runs.
__attribute__((target_clones("avx2", "default"))) void
zlAddGapWave(float* sum, const float* x, const float* y, int n, float kx, float ky, float a, bool first)
{
    constexpr int kBlock = 256;
    float cosines[kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int m = n - start < kBlock ? n - start : kBlock;
        const float* xb = x + start;
        const float* yb = y + start;
        float* sb = sum + start;
#pragma omp simd
        for (int p = 0; p < m; ++p)
            cosines[p] = cosf(ky * yb[p] + kx * xb[p]);
        if (first) {
#pragma omp simd
            for (int p = 0; p < m; ++p)
                sb[p] = (cosines[p] + sinf(ky * yb[p] + kx * xb[p])) * a;
        } else {
#pragma omp simd
            for (int p = 0; p < m; ++p)
                sb[p] += (cosines[p] + sinf(ky * yb[p] + kx * xb[p])) * a;
        }
    }
}
