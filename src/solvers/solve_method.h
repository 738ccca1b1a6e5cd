// Dispatch of a solve by method code.
#pragma once

class zlQuadraticProblem;

// Runs method code 0 (zlASM), 1 (zlIPM), 2 (zlGPM) or 3 (zlLM) on t; the results and status
// stay in t and the displacements go to the primal. False when no method of that code is built
// in, with nothing changed.
bool zlSolveWithMethod(int method, zlQuadraticProblem& t, zlQuadraticProblem& primal,
                       const zlQuadraticProblem& dual, bool warm);
