// Inversion of ill-conditioned matrices almost to full double accuracy: LU inversion without
// pivoting, K-fold matrix products and the iterative inverse after Rump, held as R0 + R1.
// The kernels work on row-major n x n arrays of doubles.
#pragma once

#include "solver_status.h"

#include <memory>
#include <vector>

class zlDenseMatrix;
class zlHost;

// X = A^-1 by a Doolittle factorisation without pivoting. 0, or 106 when a pivot is below
// 1e-25 (single precision) or not a number; X is then not written.
int zlInvertLuValues(int n, const double* A, double* X);

// out[0 .. K-1] = (sum of P) (sum of Q) as a K-part sum: every product is split exactly and the
// parts of an element, ordered by summation index, then matrix of P, then matrix of Q, product
// before error, are summed by zlSumKvert.
void zlProductKValues(int n, int K, const std::vector<const double*>& P, const std::vector<const double*>& Q,
                      const std::vector<double*>& out);
// out = (sum of P) (sum of Q), each element rounded from zlSumK of the same parts.
void zlProductKRoundValues(int n, int K, const std::vector<const double*>& P,
                           const std::vector<const double*>& Q, double* out);

// R0 + R1 approximates A^-1, R0 being the rounded value and R1 the correction. Progress values
// 46, 93, 139, 186 and 232 go to the host when one is given. Returns 0, or 106 when an LU step
// fails; R0 and R1 are then not written.
int zlInvertAccurateValues(int n, const double* A, double* R0, double* R1, zlHost* progress);

// The same on matrix records. out holds one n x n matrix on entry and receives R0 and R1; on
// failure (106, or a matrix of the wrong size) it is left as it was.
int zlInvertAccurate(int n, const zlDenseMatrix& A, std::vector<std::unique_ptr<zlDenseMatrix>>& out,
                     zlHost* progress);
