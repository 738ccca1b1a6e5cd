// Checks that every solve method makes of a contact problem's data before its first step and of
// its result at the end: values that are not finite, pairs outside the unknowns, and results
// that miss the optimality conditions by far.
#pragma once

#include "quadratic_problem.h"

#include <QString>

#include <cstddef>
#include <vector>

// The relative optimality error above which a result counts as a failure: the methods' own
// tolerances are many orders of magnitude below it.
constexpr double zlOptimalityLimit = 1e-4;

// The index of the first of the count values that is infinite or not a number, or -1; looked
// over on the vector unit, on the calling thread.
long long zlFirstNonFinite(const double* values, std::size_t count);
// Empty when the count values are finite, else "<name> <index> is not finite" for the first one.
QString zlNonFiniteEntry(const char* name, const double* values, std::size_t count);

// Empty when a solve of t over its first rows pairs and gaps can start: the lists are long
// enough, the blocks are held in their sizes, every pair names unknowns of t or -1, and t's
// matrix blocks, linear term and gaps, the primal's loads and gaps and the dual's flexibility
// blocks are finite. Otherwise what is wrong. With matrices false the entries of the blocks and
// flexibility blocks are not read again (the caller checked them and they have not changed).
QString zlSolveInputFault(const zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                          const zlQuadraticProblem& dual, const std::vector<zlIndexPair>& pairs,
                          const std::vector<double>& gaps, int rows, bool matrices = true);

// The checks at the start of the active-set solves (the rotated form, its extended rows and the
// range-space form), one for all three.
// Whether t's lists hold `rows` pairs and gaps and a linear term for its unknowns.
bool zlAsmListsHeld(const zlQuadraticProblem& t, const std::vector<zlIndexPair>& pairs,
                    const std::vector<double>& gaps, int rows);
// The lists, and the work matrices of the rotated form in t's size (R packed, J n x n).
bool zlAsmWorkMatricesHeld(const zlQuadraticProblem& t, const std::vector<zlIndexPair>& pairs,
                           const std::vector<double>& gaps, int rows);
// True when the solve can start: no zlSolveInputFault and, with the inverse factor (the rotated
// form), every entry of J finite. Otherwise t's status is zlStatusInputError and the program log
// has the fault line of the active-set method.
bool zlAsmInputsUsable(zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                       const zlQuadraticProblem& dual, const std::vector<zlIndexPair>& pairs,
                       const std::vector<double>& gaps, int rows, bool matrices, bool inverseFactor);

// Largest of the equilibrium error, the penetration and the complementarity products of the
// primal's displacements and the forces (the terms of zlQuadraticProblem::residual), each
// relative to the scale of the data: the loads and the rigidity times the gaps for forces, the
// gaps and the displacements for lengths. Called on the primal problem.
double zlRelativeOptimalityError(const zlQuadraticProblem& primal, const std::vector<zlIndexPair>& pairs,
                                 const std::vector<double>& gaps, const std::vector<double>& displacements,
                                 const std::vector<double>& forces, int extra);

// The result check at the end of a solve of t: zlStatusOk, zlStatusResultNotFinite when t's
// solution, the forces or the primal's displacements hold a value that is not finite, or
// zlStatusNotOptimal when the relative optimality error is above zlOptimalityLimit; why says
// what failed.
int zlSolveResultFault(const zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                       const std::vector<zlIndexPair>& primalPairs, const std::vector<double>& primalGaps,
                       const std::vector<double>& forces, int extra, QString& why);

// "\n<method> type:<letter> | <text>", the log line of a solve that failed its checks.
QString zlSolveFaultLine(const char* method, const zlQuadraticProblem& t, const QString& text);
