// Seeded generator of contact problems for the solver tests and benchmarks: parts with SPD
// rigidity blocks K = M M^T + alpha I and their inverses, node-pair and one-sided constraint
// rows with gaps of both signs, in the primal, dual and relative forms.
#pragma once

#include "solvers/quadratic_problem.h"

#include <cstdint>
#include <memory>
#include <vector>

// A small deterministic generator (SplitMix64) so that a seed gives the same problem everywhere.
class zlTestRandom
{
  public:
    explicit zlTestRandom(uint64_t seed) : m_state(seed) {}
    uint64_t next();
    // Uniform in [lo, hi).
    double uniform(double lo, double hi);
    // Uniform integer in [0, n).
    int below(int n);

  private:
    uint64_t m_state;
};

struct zlContactSpec {
    uint64_t seed = 1;
    std::vector<int> partSizes{4, 3};
    int pairCount = 3;     // rows (a, b) joining variables of two different parts
    int oneSidedCount = 1; // rows (a, -1) and (-1, b), alternating
    double alpha = 1.0;    // K = M M^T + alpha I, M uniform in [-1, 1]
    double gapScale = 1.0;
    double loadScale = 1.0;
};

// The three forms of one generated problem. Every constraint row has a variable that no other
// row touches, so the rows are independent and the dual matrix is positive definite.
struct zlContactSet {
    std::unique_ptr<zlQuadraticProblem> primal;
    std::unique_ptr<zlQuadraticProblem> dual;
    std::unique_ptr<zlQuadraticProblem> relative;
    // Dense copies: the rigidity and flexibility blocks and the dual matrix (row-major).
    std::vector<std::vector<double>> stiffness;
    std::vector<std::vector<double>> flexibility;
    std::vector<double> dualMatrix;
};

// The problems of the solver benchmarks: cnum rows over parts of 200 unknowns, a fifth more
// unknowns than rows, seven rows in ten joining two parts and the rest one-sided.
zlContactSpec zlBenchContactSpec(int cnum, uint64_t seed);

// Builds the primal form and, on request, the dual and relative forms by the dense formulas
// (D = B C B^T, q = g + B C f, R = D^-1, f_R = R B C f) in long double. The work matrices
// (the factors) are not built.
zlContactSet zlMakeContactSet(const zlContactSpec& setup, bool withDual, bool withRelative);

// Three parts of 40, 30 and 25 unknowns with 35 contact pairs, 15 of them one-sided: primal and
// dual problems (a packed factor of several pages).
zlContactSet zlThreePartContactSet();

// Inverse of a non-singular n x n row-major matrix by Gauss-Jordan elimination with partial
// pivoting in long double; independent of the library's factorisations.
std::vector<double> zlReferenceInverse(int n, const std::vector<double>& a);

// A random SPD n x n matrix M M^T + alpha I (row-major).
std::vector<double> zlRandomSpd(zlTestRandom& random, int n, double alpha);

// A zlDenseMatrix holding the values.
std::unique_ptr<zlDenseMatrix> zlMatrixFrom(int rows, int cols, const std::vector<double>& values);
