// The derived contact problems of a net that the project build creates: the dual problem over
// the flexibility blocks and the relative problem of the primal and dual pair.
#include "calc/calculation.h"
#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"

void zlCalculation::createDualProblem(int netIndex, std::vector<std::shared_ptr<zlDenseMatrix>> flexibility,
                                      bool is3D)
{
    const zlQuadraticProblem* primal = primalOf(netIndex, is3D);
    if (!primal)
        return;
    // D and its factors are built by the first solve of a form that reads them
    // (loadDerivedMatrices); the primal solve needs only the flexibility blocks.
    std::unique_ptr<zlQuadraticProblem> dual = primal->makeDual(std::move(flexibility), false);
    if (!dual)
        return;
    dual->netIndex = netIndex;
    dual->is3D = is3D;
    problems.push_back(std::move(dual));
}

bool zlCalculation::createRelativeProblem(int netIndex, bool is3D)
{
    const zlQuadraticProblem* primal = primalOf(netIndex, is3D);
    const zlQuadraticProblem* dual = dualOf(netIndex, is3D);
    if (!primal || !dual)
        return false;
    std::unique_ptr<zlQuadraticProblem> relative = primal->makeRelative(*dual);
    if (!relative)
        return false;
    relative->netIndex = netIndex;
    relative->is3D = is3D;
    problems.push_back(std::move(relative));
    return true;
}
