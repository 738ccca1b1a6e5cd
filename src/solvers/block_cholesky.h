// Block-diagonal Cholesky factorisation into a packed lower factor, the inverse of that factor,
// and the inverse of one dense symmetric positive definite matrix.
#pragma once

#include "solver_status.h"

#include <cstddef>
#include <vector>

class zlDenseMatrix;
class zlQuadraticProblem;

// The smallest diagonal remainder that counts as positive: 1e-25 in single precision.
constexpr double zlCholPivotThreshold = static_cast<double>(1e-25f);

// How zlFactorBlocks writes the factor files: before it returns, or on a thread of their own
// (zlQuadraticProblem::startFactorFiles) while the caller goes on; with FactorDropped as beside,
// and the packed factor's storage given back once its file is written (the caller reads only the
// inverse factor in memory; a solve that needs the factor reads it back from its file).
enum class zlFactorFiles { WrittenFirst, WrittenBeside, FactorDropped };

// Factorises the problem's blocks into the packed factor of its factor store and the factor's
// inverse into the dense inverse factor, and saves both to the store's init factor files (named
// by zlFactorStore::nameInit; without names they are kept in memory only).
// A block that is not positive definite ends it with 108: the text of the code goes to the
// program log, nothing is saved and the problem is left without work matrices.
int zlFactorBlocks(zlQuadraticProblem& problem, zlFactorFiles files = zlFactorFiles::WrittenFirst);

// Factorises the diagonal blocks (lower triangle and diagonal read) into the packed L, whose
// order is the sum of the sizes. 0, or 108 when a block is not positive definite (or a block
// is smaller than its size says). Entries outside the diagonal blocks are not written.
int zlBlockCholesky(const std::vector<int>& blockSizes, const std::vector<const zlDenseMatrix*>& blocks,
                    zlDenseMatrix& packedL);

// Writes the inverse of each diagonal block of the packed L into the same rows and columns of
// the dense m (lower triangle and diagonal; nothing else is written).
void zlInvertFactor(const std::vector<int>& blockSizes, const zlDenseMatrix& packedL, zlDenseMatrix& m);

// b = m^T m for the lower triangular n x n m (only its lower triangle is read); b is filled
// completely.
void zlFactorProduct(int n, const zlDenseMatrix& m, zlDenseMatrix& b);
// The same for the n x n lower triangle at m with rows ldm apart (a diagonal block of a larger
// matrix).
void zlFactorProduct(int n, const double* m, std::size_t ldm, zlDenseMatrix& b);

// Forms the init factors of the problem again in memory after active-set runs wrote the first
// initWrites values of R's array and rotated J: those values are read back from the init factor file and J is
// the inverse factor of the factor once more (the bits the factorisation gave), and the store
// holds them as Written (zlFactorStore::restoreInit). False, with nothing changed, when the problem holds no
// such factors or the runs wrote too much of R for this to be worth it; false with the init prefix given up
// when the file does not serve.
bool zlRestoreInitFactors(zlQuadraticProblem& problem);

// b = a^-1 for the symmetric positive definite n x n a (lower triangle and diagonal read); b is
// an n x n matrix filled completely on success and left unchanged on failure. 0 or 108.
int zlInvertSpd(int n, const zlDenseMatrix& a, zlDenseMatrix& b);
