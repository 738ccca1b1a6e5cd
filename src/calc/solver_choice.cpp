// The solver choice of a scene, the rule of which choices the solvers support and the
// preparation of the matrices a choice solves with.
#include "calc/solver_choice.h"

#include "calc/calculation.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

// Turns the scene's solver fields into one value and derives from it the solve form, the plan and
// the problem whose matrices must be ready. Both fit and zlPlanOf leave the decision to
// zlPlanSolve. Preparation goes from the plan to the derived problem and then to its loading,
// while zlReleaseUnusedForms frees what other forms hold.
int zlSolverThreadCount()
{
    return zlCurrentHost()->solverThreads();
}

zlSolverChoice zlSolverChoice::ofScene(const zlNetScene& scene)
{
    zlSolverChoice c;
    c.form = scene.problemType;
    c.method = scene.solverMethod;
    c.relative = scene.relativeProblem;
    c.use3D = scene.problem3D;
    return c;
}

bool zlSolverChoice::dualForm() const
{
    return form == zlDUAL;
}

bool zlSolverChoice::relativeForm() const
{
    // The relative flag counts only with the primal form; a dual choice ignores it.
    return form == zlPRIMAL && relative;
}

zlChoiceFit zlSolverChoice::fit() const
{
    if (form != zlPRIMAL && form != zlDUAL)
        return zlChoiceFit::unknown;
    zlRoadRequest request;
    request.form = zlFormOf(*this);
    request.method = method;
    request.is3D = use3D;
    const zlSolvePlan plan = zlPlanSolve(request);
    // Tests the method the plan will run, which may differ from the one asked for.
    if (plan.method < zlASM || plan.method > zlLM)
        return zlChoiceFit::unknown;
    return plan.road == zlSolveRoad::refused ? zlChoiceFit::unsupported : zlChoiceFit::supported;
}

zlSolveForm zlFormOf(const zlSolverChoice& choice)
{
    if (choice.dualForm())
        return zlSolveForm::dual;
    return choice.relativeForm() ? zlSolveForm::relative : zlSolveForm::primal;
}

zlSolvePlan zlPlanOf(const zlCalculation& calc, int net, const zlSolverChoice& choice, zlSolveKind kind)
{
    const zlSolveForm form = zlFormOf(choice);
    const zlQuadraticProblem* primal = calc.primalOf(net, choice.use3D);
    if (primal)
        return zlPlanSolve(form, choice.method, choice.use3D, kind, *primal, calc.dualOf(net, choice.use3D));
    // Without a primal problem the plan rests on the choice alone.
    zlRoadRequest request;
    request.form = form;
    request.method = choice.method;
    request.is3D = choice.use3D;
    request.kind = kind;
    return zlPlanSolve(request);
}

zlQuadraticProblem* zlDerivedProblemRead(zlCalculation& calc, int net, const zlSolverChoice& choice)
{
    if (!zlPlanOf(calc, net, choice).derivedMatrices)
        return nullptr;
    return choice.dualForm() ? calc.dualOf(net, choice.use3D) : calc.relativeOf(net, choice.use3D);
}

bool zlProblemHoldsMatrices(const zlQuadraticProblem* problem)
{
    return problem && (!problem->blocks.empty() || problem->factors.holdsAny());
}

bool zlPrepareSolverChoice(zlCalculation& calc, int net, const zlSolverChoice& choice)
{
    zlQuadraticProblem* derived = zlDerivedProblemRead(calc, net, choice);
    // No derived problem means nothing to load, which counts as success.
    return !derived || calc.loadDerivedMatrices(*derived);
}

void zlReleaseUnusedForms(zlCalculation& calc, int net, const zlSolverChoice& choice)
{
    const auto release = [](zlQuadraticProblem* p) {
        if (zlProblemHoldsMatrices(p))
            p->freeMatrices();
    };
    for (const bool is3D : {false, true}) {
        if (!choice.relativeForm())
            release(calc.relativeOf(net, is3D));
        // A relative choice keeps the dual matrices as well; only the plain primal form frees
        // them.
        if (choice.form == zlPRIMAL && !choice.relative)
            release(calc.dualOf(net, is3D));
    }
}
