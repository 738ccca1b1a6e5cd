// The solver choice of a scene, the rule of which choices the solvers support and the
// preparation of the matrices a choice solves with.
#include "calc/solver_choice.h"

#include "calc/calculation.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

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
    return form == zlPRIMAL && relative;
}

zlChoiceFit zlSolverChoice::fit() const
{
    if (form != zlPRIMAL && form != zlDUAL)
        return zlChoiceFit::unknown;
    if (use3D && dualForm())
        return zlChoiceFit::supported;
    if (method < zlASM || method > zlLM)
        return zlChoiceFit::unknown;
    if (dualForm())
        return zlChoiceFit::supported;
    if (relative)
        return method == zlLM ? zlChoiceFit::unsupported : zlChoiceFit::supported;
    return method == zlASM || method == zlGPM ? zlChoiceFit::supported : zlChoiceFit::unsupported;
}

bool zlProblemHoldsMatrices(const zlQuadraticProblem* problem)
{
    return problem && (!problem->blocks.empty() || problem->factors.holdsAny());
}

bool zlPrepareSolverChoice(zlCalculation& calc, int net, const zlSolverChoice& choice)
{
    zlQuadraticProblem* derived = nullptr;
    if (choice.dualForm())
        derived = calc.dualOf(net, choice.use3D);
    else if (choice.relativeForm())
        derived = calc.relativeOf(net, choice.use3D);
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
        if (choice.form == zlPRIMAL && !choice.relative)
            release(calc.dualOf(net, is3D));
    }
}
