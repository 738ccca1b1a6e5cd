// What the computation driver tells the user about a solve: the warning texts by solver status,
// and the limit of the sliding iteration at fastener holes.
#pragma once

#include <QString>

// The message of a solve that chose a problem type or method the solver cannot handle.
extern const char* const zlNotCompatibleText;
// The message of a solve that failed for any other reason.
extern const char* const zlUnknownErrorsText;

// The most rounds of bounds, solve, results and sliding test in one 3D solving pass.
constexpr int zlMaxSlidingRounds = 100;

// The warning a solve status calls for: empty for 0; the "not compatible" text for the statuses
// of an unsupported combination (1, 3, 4, 6, 7, 10, 11); the "Unknown errors" text for every
// other status.
QString zlSolveStatusMessage(int status);
// What a solve status means, in plain words and with its number ("the active-set method reached
// its selection limit (status 9)"), for the log and for the runs that say why a sample failed;
// the calculation error codes (100 up) in their own texts.
QString zlSolveStatusReason(int status);
