// Preconditioned conjugate gradients on a symmetric matrix given by its packed lower rows.
#pragma once

#include "packed_kernels.h"

#include <vector>

class zlAbstractPreconditioner;

class zlPcgSolver
{
  public:
    // The preconditioner is not owned.
    zlPcgSolver(int n, double curvatureTolerance, double stepTolerance,
                zlAbstractPreconditioner* preconditioner);

    // Solves A x = b from the x passed in. A solve ends when p^T A p falls below the curvature
    // tolerance while the largest step entry relative to the largest entry of x falls below the
    // step tolerance, when p^T A p or r^T z vanishes (falls to 1e-15 of its first value in the
    // solve, or is zero), or after max(3n, 1000) + 1 iterations.
    void solve(const double* a, const double* b, double* x) { solve(a, nullptr, b, x); }
    // The same for A with its diagonal (n entries) given apart, in place of the stored one.
    void solve(const double* a, const double* diagonal, const double* b, double* x);
    int lastIterations() const { return m_lastIterations; }

    double curvatureTolerance;
    double stepTolerance;

  private:
    // Small orders: on the calling thread (the kernels share out by themselves where it pays).
    void solveAlone(const double* a, const double* b, double* x);
    // Orders whose kernels are shared out: one parallel region for the whole solve.
    void solveInTeam(const double* a, const double* b, double* x);
    // After q = A p: p^T q, the vanishing tests against the first values, then x += alpha p and
    // r -= alpha q; true when the solve ends here (vanished, or the curvature-and-step test).
    bool stepEnds(double rz, double rzFirst, double& pqFirst, double* x);
    // After z = M^-1 r: p = z + beta p with beta = r^T z / rz; returns the new r^T z.
    double nextDirection(double rz);
    // out = A v, shared out between threads or not as m_shareOut finds faster.
    void product(const double* a, const double* v, double* out);

    int m_n;
    int m_counter = 0;
    int m_lastIterations = 0;
    zlAbstractPreconditioner* m_preconditioner;
    std::vector<double> m_r;
    std::vector<double> m_p;
    std::vector<double> m_z;
    std::vector<double> m_q;
    zlShareOutChoice m_shareOut; // for the product with A
    zlTeamProduct m_product;
    const double* m_diagonal = nullptr; // of the solve under way, or none
    // Whether an iteration of solveInTeam is shared out or done by the calling thread alone (a
    // team whose threads the scheduler keeps putting aside, on a busy machine, can be slower).
    zlShareOutChoice m_teamChoice{256};
};
