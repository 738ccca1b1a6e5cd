// Bound-constrained convex quadratic programs: minimise 1/2 x^T Q x + b^T x subject to
// l <= x <= u, by projected gradients with subspace Newton steps and a projected path search.
#pragma once

#include <vector>

class zlBitSet;
class zlDenseMatrix;

// Bounds of this magnitude stand for no bound.
constexpr double zlNoBound = 1e300;

// Solves the program for the dense SPD n x n q (n = the length of x). Weights w, when given: w_i < 0
// keeps both bounds of i hard, w_i = 0 leaves i unclamped, w_i > 0 makes its bounds soft at a cost
// of w_i per unit beyond. On return x is the last iterate and active lists i for each variable
// at its lower bound and n + i for each at its upper bound. True when the mean squared projected
// gradient fell below tolerance^2; false after 1000 iterations, and also, with a line in the
// program log, when the data are not finite, a reduced matrix is not positive definite or the
// step search finds no decrease.
bool zlBoxQpSolve(double tolerance, const zlDenseMatrix& q, const std::vector<double>& b,
                  const std::vector<double>& l, const std::vector<double>& u, std::vector<double>& x,
                  std::vector<int>& active, const std::vector<double>* w);

// The start point: 0 when it is feasible and b vanishes, else the candidate (each variable at its
// upper bound, its lower bound when it has no upper one, 0 when it has neither).
void zlBoxQpStart(const std::vector<double>& b, std::vector<double>& x, std::vector<double>& candidate,
                  const std::vector<double>& l, const std::vector<double>& u);
// Clamps the variables with hard bounds into [l, u].
void zlBoxQpProject(const std::vector<double>& l, const std::vector<double>& u, std::vector<double>& x,
                    const std::vector<double>* w);
// The projected gradient g of b + G at x and the binding and free sets.
void zlBoxQpGradient(const std::vector<double>& G, const std::vector<double>& b, const std::vector<double>& x,
                     const std::vector<double>& l, const std::vector<double>& u, std::vector<double>& g,
                     zlBitSet& binding, zlBitSet& free, const std::vector<double>* w);
// x = xOld - alpha d clamped at the bounds that the free variables meet and that the others
// cross on their way back; s = xOld - x.
void zlBoxQpStep(const std::vector<double>& xOld, const std::vector<double>& d, const std::vector<double>& l,
                 const std::vector<double>& u, const std::vector<double>* w, const zlBitSet& free,
                 double alpha, std::vector<double>& x, std::vector<double>& s);

// out = q v, rows divided among the threads.
void zlParallelMatVec(const zlDenseMatrix& q, const double* v, double* out);
double zlSumOfSquares(const std::vector<double>& v);
