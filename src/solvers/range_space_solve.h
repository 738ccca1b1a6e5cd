// The dual active-set method in range-space form: the steps of zlAsmKernel taken on the contact
// operator D = B F B^T, whose columns are gathered from the flexibility blocks F, instead of on
// the rotated inverse factor J.
#pragma once

#include "active_set.h"
#include "quadratic_problem.h"

#include <memory>
#include <vector>

// What a primal problem keeps between range-space solves: the flexibility blocks it has made
// row-readable, and the unconstrained solution x0 = -F f of the last load vector.
class zlRangeSpaceState
{
  public:
    // Row pointers of the blocks (each full and symmetric, row-major, blockSizes[b] columns);
    // empty when the blocks do not fit the problem. A block whose upper triangle does not mirror
    // the lower one gets it mirrored (only the lower triangle is the block's content).
    std::vector<const double*> blocks(const zlQuadraticProblem& t, const zlQuadraticProblem& dual);
    // x0 = -F f for the problem's load vector: updated by the entries of f that changed since the
    // last call (all its non-zero entries the first time).
    const std::vector<double>& freeSolution(const std::vector<const double*>& flex,
                                            const std::vector<int>& sizes, const std::vector<double>& f);
    // Whether the problem's active set and forces are still those its last range-space solve
    // left (a refinement then continues from them without the stored factors).
    bool listsCurrent(const zlQuadraticProblem& t) const;
    void noteLists(const zlQuadraticProblem& t);
    // Whether the entries of t's blocks and the flexibility blocks were found finite, by an earlier
    // solve or by the reads that took them from their files, and the blocks are still the same;
    // noteMatricesChecked records them.
    bool matricesChecked(const zlQuadraticProblem& t, const zlQuadraticProblem& dual) const;
    void noteMatricesChecked(const zlQuadraticProblem& t, const zlQuadraticProblem& dual);
    // The same for the flexibility blocks the dual is to get.
    void noteMatricesChecked(const zlQuadraticProblem& t,
                             const std::vector<std::shared_ptr<zlDenseMatrix>>& flex);
    // Storage of the kernel's columns of D, kept from solve to solve.
    std::vector<double> columns;

  private:
    std::vector<std::weak_ptr<zlDenseMatrix>> m_checked;
    std::vector<double> m_loads;
    std::vector<double> m_x0;
    int m_updates = 0;
    bool m_noted = false;
    std::vector<const double*> m_finiteBlocks;
    std::vector<std::weak_ptr<zlDenseMatrix>> m_finiteFlex;
    std::vector<int> m_active;
    std::vector<double> m_activeForces;
};

// Whether the primal problem t can be solved in range-space form: the form is allowed, t is a
// primal problem and the dual holds one flexibility block per rigidity block of t.
bool zlRangeSpaceUsable(const zlQuadraticProblem& t, const zlQuadraticProblem& dual);

// Allows the range-space form (the default) or keeps every solve in the rotated form, process-wide;
// for comparisons of the two forms.
void zlAllowRangeSpace(bool allowed);

// The active-set solve of t in range-space form (the same steps, ends, statuses and log lines as
// zlQuadraticProblem::solveAsm): t is the primal itself or its relative problem, whose unknowns
// are the values of the primal's constraints, row for row; the steps are taken on the primal's
// unknowns and rows. A warm solve of the primal starts from its active set and forces. No factor
// of either problem is read or written. The displacements go to the primal's solution.
void zlSolveAsmRangeSpace(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                          bool warm);

// Whether an extended solve of t over the primal's rows can run in range-space form: the form
// is allowed, the primal's blocks fit the dual's flexibility blocks, and t is the primal itself
// or its relative problem (whose unknowns are the values of the primal's constraints, row for
// row).
bool zlRangeSpaceServesExtended(const zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                                const zlQuadraticProblem& dual);

// The cold active-set solve of zlQuadraticProblem::solveAsmExtended (method zlASM) in range-space
// form: the steps are taken on the primal's unknowns over the first cnum + extra of the primal's
// rows (primalPairs, primalGaps); t is the primal or its relative problem and gets the active
// set, forces and log line of the rotated form. No factor of either problem is read or written.
// False when the solve failed (t's status says why).
bool zlSolveAsmExtendedRangeSpace(zlQuadraticProblem& t, zlQuadraticProblem& primal,
                                  const zlQuadraticProblem& dual, int extra,
                                  const std::vector<zlIndexPair>& primalPairs,
                                  const std::vector<double>& primalGaps, bool label3D);

// The kernel over one problem's lists. F is given by row pointers of its blocks (full,
// symmetric); x0 = -F f. On return x holds the solution and the first q entries of active and
// activeForces the active set.
class zlAsmRangeKernel : public zlAsmSteps<zlAsmRangeKernel>
{
  public:
    zlAsmRangeKernel(int n, int m, const zlIndexPair* pairs, const double* gaps, const double* f,
                     const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                     const std::vector<int>& blockSizes, const std::vector<const double*>& flex,
                     const double* x0, double* x, int* active, double* activeForces);

    zlAsmEnd run(int& q, bool cold);
    // Storage for the columns of D, swapped in for the run and back at its end.
    void setColumnStorage(std::vector<double>* storage) { m_storage = storage; }

  private:
    friend class zlAsmSteps<zlAsmRangeKernel>;
    double* column(int j) { return m_r.data() + static_cast<std::size_t>(j) * (j + 1) / 2; }
    const double* column(int j) const { return m_r.data() + static_cast<std::size_t>(j) * (j + 1) / 2; }
    double* dColumn(int k) { return m_d.data() + static_cast<std::size_t>(m_slot[k]) * m_m; }
    const double* flexRow(int node) const;
    void reserve(int q);
    // The hooks of the shared steps (with column, backSolve, newColumn, dropAndShift and
    // refreshByScale).
    double value(int c) const { return m_s[c]; }
    bool significant(int c, double s) const;
    bool dependentBefore(int p, int q) { return dependent(p, q, column(q)[q], true); }
    bool dependentNow(int p, int q, double rqq) { return dependent(p, q, rqq, false); }
    void step(int q, double /*k*/, double t) { step(q, t); }
    void giveUp(int q) { m_freeSlots.push_back(m_slot[q]); }
    void startPasses()
    {
        m_maxLo = m_maxHi = 0.0;
        m_psiLo = m_psiHi = 0.0;
    }
    const double* point(int q);
    void objectiveChange(const double* xOld, const double* x, double& u, double& s) const
    {
        zlAsmObjectiveChange(m_blocks, m_offsets, m_sizes, m_f, xOld, x, false, u, s);
    }
    void gather(int p, double* d, double& norm2);
    double rowProduct(int c, const double* y) const;
    void scaleBounds(int q);
    void fullSolution(int q, double* x);
    void finalSolution(int q);
    void refine(int q);
    void addFlexNormal(int c, double coef, double* x) const;
    double exactScale(int q);
    void forwardSolve(int q, const double* t, double* y) const;
    int backSolve(int q, const double* d, double* v, bool ratio, double sp, double& t1) const;
    void deleteConstraint(int l, int cols, int q);
    void refresh(int& q, bool cold, int pass);
    void recomputeValues(int q);
    void combine(int q, const double* coef, const double* extra, double extraCoef);
    void newColumn(int p, int q);
    void dropAndShift(int l, int& q);
    bool dependent(int p, int q, double rqq, bool pre);
    void step(int q, double t);
    bool refreshByScale(int pass, int q);

    std::vector<int> m_blockOf; // variable -> its block (-1 outside)
    std::vector<const double*> m_flex;
    const double* m_x0;
    std::vector<double> m_weight; // |A_kk| + |f_k|
    std::vector<double> m_s0;     // n_c^T x0 - g_c
    std::vector<double> m_s;      // n_c^T x - g_c of the current point
    std::vector<double> m_r;      // R, packed by columns as in zlAsmKernel, column q the one being added
    std::vector<double> m_d;      // columns of D of the active constraints and the one being added
    std::vector<int> m_slot;      // active position (and q for the one being added) -> column of m_d
    std::vector<int> m_freeSlots;
    std::vector<int> m_rows; // rotations of a drop (not applied to anything but R)
    std::vector<double> m_rotations;
    std::vector<double> m_norm2; // per slot: |F n_c|
    // The bounds of the solution scale psi: its value psiRef at a reference point, y = w sign(x)
    // there, and per constraint that was active there or was added since (in play): its force
    // there, y . F n_c and psi(F n_c).
    std::vector<double> m_y;
    std::vector<double> m_yg;
    std::vector<double> m_norm1c;
    std::vector<double> m_refForce;
    std::vector<double> m_now;
    std::vector<char> m_inPlayFlag;
    std::vector<int> m_inPlay;
    double m_psiRef = 0.0;
    std::vector<double> m_t;
    std::vector<double> m_g;     // F n_p of the constraint being added
    std::vector<double> m_xWork; // a full solution when one is needed
    std::vector<double>* m_storage = nullptr;
    // Bounds of the solution scale of the current point and of its largest value so far.
    double m_psiLo = 0.0, m_psiHi = 0.0, m_maxLo = 0.0, m_maxHi = 0.0;
};
