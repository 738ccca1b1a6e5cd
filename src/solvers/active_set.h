// Dual active-set method (Goldfarb and Idnani) on a factorised block-diagonal matrix: the
// triangular factor R of the active constraints and the rotated inverse factor J are updated
// with Givens rotations as constraints are added and dropped.
#pragma once

#include "active_set_steps.h"
#include "active_set_tableau.h"
#include "quadratic_problem.h"

#include <algorithm>
#include <memory>
#include <vector>

// What forming R and J at the end of a tableau run needs: the tableau, the active unknowns and
// their signs in the order of the active set. A run can leave it to be formed later, when R or J
// is first read; until then the problem's J is the one the run started from (a valid factor for
// a cold start) and R's array holds the lower triangle of A^-1, packed, as the run left it.
class zlAsmFinish
{
  public:
    // Forms R (the first q(q+1)/2 values of r, whose array still holds what the run left) and the
    // rows of J (n x n, row-major) as the run would have formed them at its end, with the thread
    // count of the run, and releases the tableau.
    void settle(double* r, double* j);
    int size() const { return m_n; }
    // The values at the front of R's array that settle writes.
    std::size_t packedWrites() const { return m_unknown.size() * (m_unknown.size() + 1) / 2; }

  private:
    friend class zlAsmKernel;
    void activeRows(double* r, double* j, const std::vector<int>& freeList);
    void nullRows(double* j, const std::vector<int>& freeList);

    int m_n = 0;
    int m_threads = 1;
    std::vector<int> m_unknown; // active position -> its unknown
    std::vector<double> m_sign; // active position -> the sign of its normal
    zlAsmTableau m_tableau;
};

// The end of an active-set solve of t for the primal problem primal, whose run ended with end and
// q active constraints after the given seconds: t's status, the thread and method lines of the
// program log, the line of a run that ended infeasible or at the selection limit, and the check
// of the result of a run that ended well.
void zlEndAsmSolve(zlQuadraticProblem& t, const zlQuadraticProblem& primal, zlAsmEnd end, int q,
                   double seconds);

// The end of an extended solve of t (the primal or its relative problem) over cnum + extra rows,
// whose run ended with end and q active constraints after the given seconds, its active set in
// t: t's forces, the primal's displacements of a relative t (unless the run left them, as a run
// on the primal's unknowns does), the one method line with the residual, t's status and the check
// of the result. False when the solve failed.
bool zlEndExtendedSolve(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                        int extra, const std::vector<zlIndexPair>& primalPairs,
                        const std::vector<double>& primalGaps, zlAsmEnd end, int q, double seconds,
                        bool label3D, bool displacementsLeft = false);

// The kernel and its supporting operations over one problem's arrays. R is the packed
// packed factor's array (column j of R at positions j(j+1)/2 .. j(j+1)/2 + j, the normal being added
// in the slot of the next column, the refresh's work vector in the last n positions); J is the
// n x n row-major inverse factor, rotated in place.
//
// When every constraint bounds one unknown of its own (the dual and relative forms), the steps are
// taken on the pivoting tableau of zlAsmTableau instead of rotating J and R at every step: the
// same steps and forces, while a step reads one or two columns of the tableau and the updates of
// several steps are applied together. R and J are formed from the tableau when the run ends, as
// the rotations would have left them (up to the signs of rows and the basis of the rows from q on),
// or later by zlAsmFinish.
class zlAsmKernel : public zlAsmSteps<zlAsmKernel>
{
  public:
    zlAsmKernel(int n, int m, const zlIndexPair* pairs, const double* gaps, const double* f,
                const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks, const std::vector<int>& blockSizes,
                double* r, double* j, double* x, int* active, double* activeForces);

    // Minimises 1/2 x^T A x + f^T x subject to n_c^T x - g_c >= 0 for the m constraints. q holds
    // the number of active constraints on entry (a warm start) and on return.
    zlAsmEnd run(int& q, bool cold);

    // A tableau run keeps what forming R and J needs instead of forming them at its end; take it
    // with takeFinish() (null when the run left R and J formed).
    void setDeferredFinish(bool deferred) { m_deferFinish = deferred; }
    std::unique_ptr<zlAsmFinish> takeFinish() { return std::move(m_finish); }
    // A finish of an earlier run that is given up: its tableau's storage serves this run's tableau
    // when the order is the same (instead of new storage).
    void reuseStorage(std::unique_ptr<zlAsmFinish> previous);

    // Values at the front of R's array that the runs so far have written (or may have written):
    // the rest of the array holds what it held before.
    std::size_t writtenPrefix() const { return m_written; }

    // y = R^-T t over the first q positions.
    void forwardSolve(int q, const double* t, double* y) const;
    // t = J r.
    void transformGradient(const double* r, double* t);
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
    friend class zlAsmSteps<zlAsmKernel>;
    double* column(int j) const { return m_r + static_cast<std::size_t>(j) * (j + 1) / 2; }
    double* rowJ(int i) const { return m_j + static_cast<std::size_t>(i) * m_n; }
    void noteWritten(std::size_t end) { m_written = std::max(m_written, std::min(end, zlPackedSize(m_n))); }
    // The hooks of the shared steps.
    double value(int c) const;
    bool significant(int c, double s) const;
    void newColumn(int p, int q);
    double rowNorm(int p, int q) const;
    bool dependentBefore(int p, int q) const;
    bool dependentNow(int p, int q, double rqq) const { return zlAsmNegligible(rowNorm(p, q), rqq); }
    void step(int q, double k, double t);
    void dropAndShift(int l, int& q);
    Step addConstraint(int p, double sp, int& q) { return m_unit ? addTableau(p, sp, q) : add(p, sp, q); }
    void startPasses() { m_psiMax = 0.0; }
    void refresh(int& q, bool cold, int pass);
    bool refreshByScale(int pass, int q);
    const double* point(int /*q*/) const { return m_x; }
    // The gradient r = A x + f - N u and -s of the active constraints in the refresh's work
    // vectors, or, cold, x = 0, u = 0, r = f and the gaps.
    void refreshStart(int q, bool cold);
    void applyRotations(const std::vector<int>& rows, const std::vector<double>& cs, int cols);
    void blockProduct(const double* v, double* out) const;
    void combineRows(int j0, int j1, const double* coef, double* out, int cols) const;
    // The steps on the tableau (constraints that bound one unknown each).
    bool unitNormals();
    bool startTableau(int q);
    Step addTableau(int p, double sp, int& q);
    void dropTableau(int l, int& q);
    int ratioTableau(int p, int q, double sp, double& t1);
    void finishTableau(int q);

    double* m_r;
    double* m_j;
    // Scratch of the refresh, sized once per run.
    std::vector<double> m_gradient;
    std::vector<double> m_transformed;
    std::vector<double> m_y;
    std::vector<double> m_step;
    std::vector<double> m_product;
    std::vector<double> m_diagonal; // A_kk
    // Tableau mode: on when every constraint bounds one unknown that no other constraint uses.
    bool m_unit = false;
    std::vector<int> m_unknown; // constraint -> its unknown
    std::vector<double> m_sign; // constraint -> the sign of its normal
    zlAsmTableau m_tableau;
    std::vector<double> m_column; // the current tableau column of the constraint being added
    std::vector<double> m_other;  // the tableau column of a constraint being dropped
    bool m_deferFinish = false;
    std::unique_ptr<zlAsmFinish> m_finish;
    double m_blockWork = 0.0; // sum of the squared block sizes
    double m_psiMax = 0.0;
    std::size_t m_written = 0;
};
