// Primal-dual interior-point method with a predictor and a conditional corrector step; the
// Newton systems are solved by preconditioned conjugate gradients on the cached factor.
#pragma once

#include "pcg_solver.h"
#include "preconditioner.h"
#include "quadratic_problem.h"

#include <QString>

#include <memory>
#include <vector>

// Start strategies; the log prints their names.
enum zlIpmStart {
    zlIpmAllGaps = 0,
    zlIpmAllGapsNew1 = 1,
    zlIpmInfeasible = 2,
    zlIpmInfeasible2 = 3,
    zlIpmInfeasible3 = 4,
    zlIpmMehrotraGaps = 5
};
// "ALL_GAPS", "ALL_GAPS_NEW1", "INFEASIBLE", "INFEASIBLE2", "INFEASIBLE3", "MEHROTRA_GAPS",
// otherwise "-1".
const char* zlIpmStartName(int strategy);

// Test hook: the iteration limit of the method (150 by default); returns the previous limit.
int zlSetIpmIterationLimit(int limit);

// Euclidean norm of count doubles.
double zlNorm2(const double* values, int count);

// One solve: minimise 1/2 x^T H x - g^T x subject to (A x)_j >= b_j. A dual problem is solved in
// its forces (pairs (-1, k) become bounds x_k >= b_k, g = c); a relative problem has bounds
// x_i >= b_i and g = -c; any other problem has the rows x_a - x_b (absent sides omitted) and
// g = -c.
class zlIpmEngine
{
  public:
    zlIpmEngine(int n, int m, const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps,
                const std::vector<double>& linearTerm,
                const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks, const std::vector<int>& blockSizes,
                const zlFileTarget& cholFile, int relativeKind, int isDual,
                const zlDenseMatrix* heldFactor = nullptr);

    // cholFile: the packed factor's file, a file of the project's folder reached through the
    // folder held, or an outside path (a test's or a benchmark's own). heldFactor: the packed factor the
    // caller keeps (or null), taken in place of the file's when its bytes are the file's; it must then
    // outlive the engine unchanged. False when the blocks or the pairs do not fit n, or the factor file could
    // not be used.
    bool ready() const { return m_ready; }
    // Why the engine is not ready (empty when it is).
    QString failure() const { return m_failure; }

    // Runs the iteration from the stored start strategy until mu <= tolerance and, for rows
    // joining two unknowns, the iterate balances; x (n entries) and lambda (m entries) are
    // overwritten by the start and hold the result.
    void solve(double* x, double* lambda, double tolerance);
    // The start strategy: fills x, lambda and the slacks; returns the starting mu.
    double initialPoint(double* x, double* lambda);
    // out_j = (H u)_k - g_k for the unknown k of bound j.
    void constraintGradient(const double* u, double* out) const;

    int startStrategy = zlIpmInfeasible2;
    bool notConverged() const { return m_notConverged; }
    // The converged iterate of a dual or relative problem was replaced by the exact solution
    // on its split into bounds at their value and free unknowns.
    bool polished() const { return m_polished; }
    int activeCount() const { return m_activeCount; }
    int iterations() const { return m_iterations; }
    // Conjugate-gradient iterations and solves over the whole run.
    long pcgIterations() const { return m_pcgIterations; }
    int pcgSolves() const { return m_pcgSolves; }

  private:
    double rowValue(int j, const double* x) const;                // (A x)_j
    void addRowTranspose(int j, double value, double* out) const; // out += value a_j
    void newtonSolve(const double* rhs, double* dx);
    double stepLength() const;
    void stepsFromDx();
    void fail(const QString& text);
    // |g - H x + A^T lambda| within the balance tolerance of the loads.
    bool balanced(const double* x, const double* lambda);
    // True when the end of the run was replaced by the exact solution for its bounds.
    bool polishBounds(double* x, double* lambda);
    bool polishRows(double* x, double* lambda);

    bool m_ready = true;
    QString m_failure;
    bool m_dual;
    bool m_bounds = false; // one bound per constraint (dual and relative forms)
    int m_activeCount = 0;
    int m_n;
    int m_m;
    std::vector<zlIndexPair> m_pairs; // (p, q): p >= 0, q >= 0 or -1
    std::vector<double> m_sign;       // row j is m_sign[j] (x_p - x_q)
    std::vector<double> m_g;
    std::vector<double> m_b;
    std::vector<double> m_h;              // packed lower rows
    std::vector<double> m_hNewton;        // H + A^T D A (rows joining two unknowns)
    bool m_diagonalNewton = false;        // one unknown per constraint: H + A^T D A = H + a diagonal,
    std::vector<double> m_newtonDiagonal; // whose diagonal is kept here instead
    std::vector<double> m_s, m_d, m_rx, m_rs, m_rc, m_rhs, m_dx, m_ds, m_dl, m_dxPredictor;
    std::unique_ptr<zlCholFullPreconditioner> m_preconditioner;
    std::unique_ptr<zlPcgSolver> m_pcg;
    bool m_notConverged = false;
    bool m_polished = false;
    int m_iterations = 0;
    long m_pcgIterations = 0;
    int m_pcgSolves = 0;
    const double* m_lambdaView = nullptr; // the multipliers of the running solve
};
