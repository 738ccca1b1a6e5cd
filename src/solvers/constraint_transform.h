// The change of variables of the general gradient-projection form: the constraint rows, extended
// by unit rows to a square matrix A, define y = A x, so that every constraint becomes a bound on
// one coordinate; T = A^-1 is formed column by column by sparse conjugate gradients on A A^T.
#pragma once

#include "quadratic_problem.h"

#include <vector>

struct zlSparseEntry {
    int index;
    double value;
};
// Sparse rows (or columns) of a matrix.
using zlSparseRows = std::vector<std::vector<zlSparseEntry>>;

// The m constraint rows followed by a unit row (i, -1) for each unknown i, in increasing order,
// that leads no constraint (a constraint is led by its first unknown, or by its second when the
// first is absent). False when the rows do not make a square matrix of order n.
bool zlExtendPairs(const std::vector<zlIndexPair>& pairs, int m, int n, std::vector<zlIndexPair>& rows);
// A A^T of the rows (+1 at the first unknown, -1 at the second) as sparse rows; entries that
// cancel are left out.
zlSparseRows zlGramMatrix(const std::vector<zlIndexPair>& rows);
// Conjugate gradients on the symmetric positive definite sparse m from x = 0 until r^T r <= 1e-12.
// False when that takes more than 10 n + 100 iterations or the iterate is not finite.
bool zlSparseCg(const zlSparseRows& m, const std::vector<double>& r0, std::vector<double>& x);
// The columns of T = A^-1 = A^T (A A^T)^-1 as (unknown, coefficient) lists without the entries
// below 1e-15 in magnitude. False when a conjugate-gradient solve fails.
bool zlInverseTransform(const std::vector<zlIndexPair>& rows, zlSparseRows& t);
// T^T H T as a dense n x n matrix, H being the block-diagonal matrix of the blocks (the first
// blockSizes.size() of them).
void zlTransformedMatrix(const std::vector<int>& blockSizes,
                         const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks, const zlSparseRows& t,
                         zlDenseMatrix& q);
