// Dispatch of a solve by method code.
#include "solve_method.h"

#include "quadratic_problem.h"

// Maps the method code to its solver, each run on t; only the active-set solve receives warm. True
// means that a solver was called, not that it succeeded: t's status tells that.
bool zlSolveWithMethod(int method, zlQuadraticProblem& t, zlQuadraticProblem& primal,
                       const zlQuadraticProblem& dual, bool warm)
{
    switch (method) {
    case zlASM:
        zlQuadraticProblem::solveAsm(t, primal, dual, warm);
        return true;
    case zlIPM:
        t.solveIpm(primal, dual);
        return true;
    case zlGPM:
        zlQuadraticProblem::solveGpm(t, primal, dual, t.pairs, primal.pairs, t.gaps, primal.gaps, 0);
        return true;
    case zlLM:
        zlQuadraticProblem::solveLemke(t, primal, dual);
        return true;
    default:
        return false;
    }
}
