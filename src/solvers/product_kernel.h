// The register-blocked product kernel under the Cholesky factorisation, the inverse factor and
// the factor product: one 8 x 16 tile of a sum of outer products, fused.
#pragma once

// Rows of a micro tile and columns of a micro tile (the width of a packed panel).
constexpr int zlKernelRows = 8;
constexpr int zlKernelCols = 16;

// c(i, j) = fma(a[k * as + i], b[k * bs + j], c(i, j)) for k = 0 .. kc-1 in increasing k, i < 8,
// j < 16; c(i, j) is c[i * ldc + j]. Every element takes its products in the same order and
// with the same rounding on every vector unit, so the results do not depend on the machine.
void zlKernelProduct(int kc, const double* a, int as, const double* b, int bs, double* c, int ldc);

// The vector units the kernel has a version for.
enum class zlKernelUnit { plain, avx2, avx512 };

// zlKernelProduct on the given unit; false (nothing done) when the processor lacks it.
bool zlKernelProductOn(zlKernelUnit unit, int kc, const double* a, int as, const double* b, int bs, double* c,
                       int ldc);

// The same with the 8 rows of a given by pointers: a_i at step k is rows[i][k].
void zlKernelProductRows(int kc, const double* const* rows, const double* b, int bs, double* c, int ldc);

// The same with the 8 rows of c given by pointers: c(i, j) is c[i][j].
void zlKernelProductToRows(int kc, const double* a, int as, const double* b, int bs, double* const* c);
bool zlKernelProductToRowsOn(zlKernelUnit unit, int kc, const double* a, int as, const double* b, int bs,
                             double* const* c);
