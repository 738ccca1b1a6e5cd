// The choice of the kernel a contact solve runs on.
#include "solve_road.h"

#include "quadratic_problem.h"
#include "range_space_solve.h"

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
    request.blocksFit = dual && zlRangeSpaceUsable(primal, *dual);
    return zlPickSolveRoad(request);
}
