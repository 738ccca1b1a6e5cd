// The one choice of the kernel a contact solve runs on: the range-space active-set steps on the
// primal's blocks, or the method's own kernel on the solved problem's matrices and factors.
#pragma once

class zlQuadraticProblem;

// The problem a solve is posed in.
enum class zlSolveForm {
    primal,   // the displacements
    relative, // the values of the primal's constraints (relative rigidity)
    dual      // the contact forces (the contact operator D)
};

// The kernel a solve runs on, and so what it reads.
enum class zlSolveRoad {
    refused,    // no solver takes the form with this method; the solve says so by its status
    rangeSpace, // active-set steps on the primal's rigidity and the dual's flexibility blocks
    rotated     // the method's own kernel on the solved problem's matrices and factors
};

// What a solve is: a computation (the method's own solve; in 3D the extended solve over the
// tangential rows) or the fastener forces (the extended solve over added rows, 2D and 3D).
enum class zlSolveKind { computation, forces };

// What a solve asks about.
struct zlRoadRequest {
    zlSolveForm form = zlSolveForm::primal;
    int method = 0;          // zlASM, zlIPM, zlGPM or zlLM: the method chosen
    bool is3D = false;       // the extended solve over the tangential rows
    bool blocksFit = false;  // the dual holds the flexibility blocks of the primal's rigidity
                             // blocks and the range-space form is allowed (zlRangeSpaceUsable)
    bool ownKernels = false; // every form on its own matrices, as the solver comparison wants
    zlSolveKind kind = zlSolveKind::computation;
};

// The road of a solve by the method as given.
//
// The active-set method in the primal and the relative form takes the range-space road whenever
// the blocks fit: both forms minimise over the same constraint values, so the steps on D = B F B^T
// give the same contact set and forces without the relative rigidity, whose build costs several
// dense products and as much memory again as the primal's blocks, nor the rotated factors.
// These stay on the rotated kernel:
// - the dual form: its matrix is D itself, which its own kernels read;
// - the interior-point and gradient-projection methods: their iterations are not the active-set
//   steps and read the solved problem's matrix and factors;
// - the solver comparison (ownKernels), which measures each form's own kernel;
// - any form whose blocks do not fit (no flexibility blocks, the range-space form switched off).
// Refused: a method code that is none of the four, Lemke's method outside the dual form, the
// interior point in the primal form, and in 3D the interior point in any form but the dual.
zlSolveRoad zlPickSolveRoad(const zlRoadRequest& request);

// The road of a solve of the given form on the net's primal and dual (null when the net has none).
zlSolveRoad zlPickSolveRoad(zlSolveForm form, int method, bool is3D, const zlQuadraticProblem& primal,
                            const zlQuadraticProblem* dual);

// The plan of a solve: its road, the method that runs on it, and what the caller prepares.
struct zlSolvePlan {
    zlSolveRoad road = zlSolveRoad::refused;
    // The method that runs: the one chosen, but gradient projection for the dual form's extended
    // solves (the 3D computation and the forces), as the extended active-set solve takes the
    // primal and relative forms only, and for the forces the active set in place of a method the
    // extended solve does not know (interior point, Lemke).
    int method = 0;
    // The dual or relative problem's own matrices are read: loaded or built before the solve.
    bool derivedMatrices = false;
    // The solved problem's init factors are put back in memory before the solve
    // (loadWorkMatrices): the primal's on the rotated road, and the relative problem's for the
    // rotated active set of a 2D computation and of the forces. The 3D computation's rotated
    // relative solve starts from the factors its preparation read.
    bool workMatrices = false;
};

// The plan of the request: the method that runs (above), then its road (zlPickSolveRoad).
zlSolvePlan zlPlanSolve(const zlRoadRequest& request);
// The same on the net's primal and dual (null when the net has none).
zlSolvePlan zlPlanSolve(zlSolveForm form, int method, bool is3D, zlSolveKind kind,
                        const zlQuadraticProblem& primal, const zlQuadraticProblem* dual);
