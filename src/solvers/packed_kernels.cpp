// Packed lower-triangular kernels of the interior-point method and its preconditioner.
#include "packed_kernels.h"

#include <cstddef>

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

void zlPackedSymmetricProduct(int n, const double* a, const double* x, double* y)
{
    for (int i = 0; i < n; ++i)
        y[i] = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* row = a + static_cast<std::size_t>(i) * (i + 1) / 2;
        const double xi = x[i];
        // The row acts on x (the lower part of row i) and, transposed, adds to y[0 .. i-1].
        for (int j = 0; j < i; ++j)
            y[j] += row[j] * xi;
        y[i] += zlDotProduct(row, x, i) + row[i] * xi;
    }
}
