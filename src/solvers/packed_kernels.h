// Kernels over symmetric matrices kept as packed lower-triangular rows (row i holds the i + 1
// entries A[i][0] .. A[i][i] from i(i+1)/2): dot products and the symmetric product.
#pragma once

// Sum of a[k] b[k] for k < count, in four interleaved partial sums.
double zlDotProduct(const double* a, const double* b, int count);

// y = A x for the symmetric n x n A given by its packed lower rows: each stored A[i][j], j < i,
// acts at (i, j) and (j, i).
void zlPackedSymmetricProduct(int n, const double* a, const double* x, double* y);

// True when the packed kernels of order n are shared out between threads (the pieces they are
// cut into depend on n alone).
bool zlPackedParallel(int n);
