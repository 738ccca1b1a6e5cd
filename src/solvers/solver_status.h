// Every code the solvers report: the result codes a solve leaves in a problem's status, and the
// calculation error codes of the factorisations and builds (their texts come from
// zlCalcErrorText).
#pragma once

#include "foundation/message_tables.h"

// Result codes of a solve in zlQuadraticProblem::status.
constexpr int zlStatusOk = 0;
constexpr int zlStatusIpmNotDual = 1;        // interior point: a non-dual problem of several blocks
constexpr int zlStatusIpmNotConverged = 3;   // interior point: iteration limit reached
constexpr int zlStatusGpmNotConverged = 4;   // gradient projection: iteration limit reached
constexpr int zlStatusIpmNotDone = 5;        // interior point: factor file, blocks or pairs do not fit
constexpr int zlStatusLemkeNotDual = 6;      // Lemke: not a dual problem
constexpr int zlStatusLemkeNotConverged = 7; // Lemke: pivot limit reached
constexpr int zlStatusAsmInfeasible = 8;     // active set: a violated constraint cannot be added
constexpr int zlStatusAsmSelectionLimit = 9; // active set: selection limit reached
constexpr int zlStatusLemkeRay = 10;         // Lemke: ended on a ray, no solution
constexpr int zlStatusExtendedMethodUnsupported = 11;
constexpr int zlStatusInputError = 12;        // data not finite, pairs outside the unknowns, lists too short
constexpr int zlStatusResultNotFinite = 13;   // the result holds a value that is not finite
constexpr int zlStatusNotOptimal = 14;        // the result misses the optimality conditions by far
constexpr int zlStatusAsmNoWorkMatrices = 15; // active set: the factors missing or short

// Result codes of the free-part solve.
constexpr int zlStatusFreePartNoGroups = 20;      // no "Rigid" or no "Free" motion group
constexpr int zlStatusFreePartNoSupport = 21;     // a rigid group without three usable supports
constexpr int zlStatusFreePartNoReplacement = 22; // an unsettled support with no replacement
constexpr int zlStatusFreePartRoundLimit = 23;    // supports still unsettled after the last round

// The calculation error codes of factorisations, inverses and matrix builds are zlCalcError's.
