// The solver choice of a scene and the rule of which choices the solvers support.
#include "calc/solver_choice.h"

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
    c.threads = zlSolverThreadCount();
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
