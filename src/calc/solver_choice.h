// The solver choice of a scene as one value: problem form, method, relative and 3D flags, with
// the one rule of which forms and methods go together.
#pragma once

#include "solvers/solve_road.h"

class zlCalculation;
class zlNetScene;
class zlQuadraticProblem;

// How well a choice fits the solvers.
enum class zlChoiceFit {
    supported,   // the form and the method go together
    unsupported, // a known form and method the solvers refuse (they report it by their status)
    unknown      // no such form or method
};

struct zlSolverChoice {
    int form = 0;          // zlPRIMAL or zlDUAL: the scene's problemType
    int method = 0;        // zlASM, zlIPM, zlGPM or zlLM: the scene's solverMethod
    bool relative = false; // the relative form of the primal problem: the scene's relativeProblem
    bool use3D = false;    // the 3D problems: the scene's problem3D

    // The choice of the scene's fields.
    static zlSolverChoice ofScene(const zlNetScene& scene);

    // Supported are the choices whose computation has a road (zlPlanSolve); unknown a form, or a
    // method that runs (zlSolvePlan::method), that is none of the known ones.
    zlChoiceFit fit() const;
    bool dualForm() const;
    bool relativeForm() const;
};

// The problem form the choice solves in.
zlSolveForm zlFormOf(const zlSolverChoice& choice);

// The plan of the choice's solve of the given kind on the net, from what its primal and dual hold.
zlSolvePlan zlPlanOf(const zlCalculation& calc, int net, const zlSolverChoice& choice,
                     zlSolveKind kind = zlSolveKind::computation);

// The derived problem (dual or relative) of the net whose matrices the choice's computation reads
// (zlSolvePlan::derivedMatrices): null when it reads none, and when the net has no such problem.
zlQuadraticProblem* zlDerivedProblemRead(zlCalculation& calc, int net, const zlSolverChoice& choice);

// The thread count of the solver settings (the window's, through the host); 0 without a window.
// A run reads it where it starts and holds a zlThreadCountScope of it.
int zlSolverThreadCount();

// Whether the problem holds matrix blocks or factors (false for none).
bool zlProblemHoldsMatrices(const zlQuadraticProblem* problem);

// The preparation of a choice on one net: the matrices of the dual or relative problem its solve
// reads (zlDerivedProblemRead), loaded from their cache or built
// (zlCalculation::loadDerivedMatrices); true at once when it reads none. The driver prepares before each
// solve, the settings dialog every net when it closes.
bool zlPrepareSolverChoice(zlCalculation& calc, int net, const zlSolverChoice& choice);
// Frees the matrices of the forms the choice does not solve on the net, in 1D and 3D: the
// relative problems unless the relative form is chosen, the dual problems when the primal form
// is.
void zlReleaseUnusedForms(zlCalculation& calc, int net, const zlSolverChoice& choice);
