// The active-set kernel as first built, with a full pass over J at every step: the oracle that
// the restructured kernel is tested and measured against (same steps, same arithmetic).
#pragma once

#include "solvers/active_set.h"

#include <memory>
#include <vector>

// The kernel and its supporting operations over one problem's arrays. R is the packed
// packed factor's array (column j of R at positions j(j+1)/2 .. j(j+1)/2 + j, the normal being added
// in the slot of the next column, the refresh's work vector in the last n positions); J is the
// n x n row-major inverse factor, rotated in place.
class zlAsmOracleKernel
{
  public:
    zlAsmOracleKernel(int n, int m, const zlIndexPair* pairs, const double* gaps, const double* f,
                      const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                      const std::vector<int>& blockSizes, double* r, double* j, double* x, int* active,
                      double* activeForces);

    // Minimises 1/2 x^T A x + f^T x subject to n_c^T x - g_c >= 0 for the m constraints. q holds
    // the number of active constraints on entry (a warm start) and on return.
    zlAsmEnd run(int& q, bool cold);

    // Added constraints c recorded as c, dropped ones as -c - 1, in order.
    void setTrace(std::vector<int>* trace) { m_trace = trace; }

    // A completion in the first pass refreshes cold when the solution scale falls below this
    // share of its largest value (0.01 unless set).
    void setRefreshRatio(double ratio) { m_refreshRatio = ratio; }

    // y = R^-T t over the first q positions.
    void forwardSolve(int q, const double* t, double* y) const;
    // t = J r.
    void transformGradient(const double* r, double* t) const;
    // Zeroes d below row q with rotations applied to the rows of J.
    void rotateNormal(int q, double* d);
    // Drops active position l: R (counted with cols columns) and J are rotated back to
    // triangular form and the later positions move down. The caller decreases q.
    void deleteConstraint(int l, int cols, int q);
    // v = R^-1 d over the first q positions; with ratio set, the blocking position of the step
    // (or -1) and its signed ratio t1.
    int backSolve(int q, const double* d, double* v, bool ratio, double sp, double& t1) const;
    // sum over k of |x_k| |A_kk| + |f_k| |x_k|.
    double solutionScale(const double* x) const;
    // U = 2 (F(x) - F(xOld)) and the sum S of the magnitudes of its terms.
    void objectiveChange(const double* xOld, const double* x, double& u, double& s) const;

  private:
    enum class Step { Completed, Infeasible };
    double* column(int j) const { return m_r + static_cast<std::size_t>(j) * (j + 1) / 2; }
    double* rowJ(int i) const { return m_j + static_cast<std::size_t>(i) * m_n; }
    double value(int c) const;
    bool significant(int c, double s) const;
    void refresh(int& q, bool cold);
    Step add(int p, double sp, int& q);
    bool dualStep(int& q, double sp, double& up);
    void dropAndShift(int l, int& q);
    void complete(int p, double up, int& q);
    void applyRotations(const std::vector<int>& rows, const std::vector<double>& cs);
    void blockProduct(const double* v, double* out) const;
    void combineRows(int j0, int j1, const double* coef, double* out) const;

    int m_n;
    int m_m;
    const zlIndexPair* m_pairs;
    const double* m_gaps;
    const double* m_f;
    const std::vector<std::unique_ptr<zlDenseMatrix>>& m_blocks;
    std::vector<int> m_sizes;
    std::vector<int> m_offsets;
    double* m_r;
    double* m_j;
    double* m_x;
    int* m_active;
    double* m_forces;
    std::vector<double> m_scale;
    std::vector<char> m_isActive;
    // Scratch of the refresh, sized once per run.
    std::vector<double> m_gradient;
    std::vector<double> m_transformed;
    std::vector<double> m_y;
    std::vector<double> m_step;
    std::vector<double> m_product;
    std::vector<double> m_v;
    std::vector<double> m_xOld;
    double m_blockWork = 0.0; // sum of the squared block sizes
    double m_psiMax = 0.0;
    double m_refreshRatio = 0.01;
    long m_counter = 0;
    std::vector<int>* m_trace = nullptr;
};

// solveAsm on the oracle kernel, cold, without log lines: t's solution, activeSet,
// activeForces, forces and status, and the primal's solution. The trace as setTrace records it.
void zlSolveAsmOracle(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                      std::vector<int>* trace = nullptr);
