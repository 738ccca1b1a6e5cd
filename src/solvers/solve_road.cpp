// The choice of the kernel a contact solve runs on.
#include "solve_road.h"

#include "quadratic_problem.h"
#include "range_space_solve.h"

// Decides which kernel a solve runs on and, in zlPlanSolve, which method runs and what its caller
// must have in memory. The tests here work by their order: the dual form returns before the Lemke
// and interior-point refusals, so these meet the primal and relative forms only. The overloads
// that take problems just fill a request and pass it on.
zlSolveRoad zlPickSolveRoad(const zlRoadRequest& request)
{
    const int method = request.method;
    if (method < zlASM || method > zlLM)
        return zlSolveRoad::refused;
    if (request.form == zlSolveForm::dual)
        return zlSolveRoad::rotated;
    if (method == zlLM)
        return zlSolveRoad::refused;
    if (method == zlIPM && (request.form == zlSolveForm::primal || request.is3D))
        return zlSolveRoad::refused;
    if (method == zlASM && request.blocksFit && !request.ownKernels)
        return zlSolveRoad::rangeSpace;
    return zlSolveRoad::rotated;
}

zlSolveRoad zlPickSolveRoad(zlSolveForm form, int method, bool is3D, const zlQuadraticProblem& primal,
                            const zlQuadraticProblem* dual)
{
    zlRoadRequest request;
    request.form = form;
    request.method = method;
    request.is3D = is3D;
    // A null dual ends the test before it is dereferenced and counts as blocks that do not fit,
    // which sends the active set to the rotated kernel.
    request.blocksFit = dual && zlRangeSpaceUsable(primal, *dual);
    return zlPickSolveRoad(request);
}

zlSolvePlan zlPlanSolve(const zlRoadRequest& request)
{
    const bool forces = request.kind == zlSolveKind::forces;
    const bool dual = request.form == zlSolveForm::dual;
    zlSolvePlan plan;
    plan.method = request.method;
    if (dual && (forces || request.is3D))
        plan.method = zlGPM;
    else if (forces && !dual)
        plan.method = request.method == zlGPM ? zlGPM : zlASM;
    // The road must suit the method that runs, not the one chosen: primal forces asked with Lemke
    // would be refused as asked, but they run as active set and so get a road.
    zlRoadRequest ran = request;
    ran.method = plan.method;
    plan.road = zlPickSolveRoad(ran);
    const bool rotated = plan.road == zlSolveRoad::rotated;
    plan.derivedMatrices = !(request.form == zlSolveForm::primal) && rotated;
    switch (request.form) {
    case zlSolveForm::primal:
        // A refused solve is made all the same: its status says why.
        plan.workMatrices = plan.road != zlSolveRoad::rangeSpace;
        break;
    case zlSolveForm::relative:
        plan.workMatrices = rotated && plan.method == zlASM && (forces || !request.is3D);
        break;
    case zlSolveForm::dual:
        break;
    }
    return plan;
}

zlSolvePlan zlPlanSolve(zlSolveForm form, int method, bool is3D, zlSolveKind kind,
                        const zlQuadraticProblem& primal, const zlQuadraticProblem* dual)
{
    zlRoadRequest request;
    request.form = form;
    request.method = method;
    request.is3D = is3D;
    request.kind = kind;
    request.blocksFit = dual && zlRangeSpaceUsable(primal, *dual);
    return zlPlanSolve(request);
}
