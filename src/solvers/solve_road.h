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

// What a solve asks about.
struct zlRoadRequest {
    zlSolveForm form = zlSolveForm::primal;
    int method = 0;          // zlASM, zlIPM, zlGPM or zlLM
    bool is3D = false;       // the extended solve over the tangential rows
    bool blocksFit = false;  // the dual holds the flexibility blocks of the primal's rigidity
                             // blocks and the range-space form is allowed (zlRangeSpaceUsable)
    bool ownKernels = false; // every form on its own matrices, as the solver comparison wants
};

// The road of a solve.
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
// Refused: Lemke's method outside the dual form, the interior point in the primal form, and in
// 3D any method but the active set and gradient projection outside the dual form (the dual form
// solves by gradient projection there, whatever the method).
zlSolveRoad zlPickSolveRoad(const zlRoadRequest& request);

// The road of a solve of the given form on the net's primal and dual (null when the net has none).
zlSolveRoad zlPickSolveRoad(zlSolveForm form, int method, bool is3D, const zlQuadraticProblem& primal,
                            const zlQuadraticProblem* dual);
