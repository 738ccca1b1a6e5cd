// Exact oracle for tiny contact problems: every active set is tried, its KKT system solved, and
// the feasible point of least objective kept.
#pragma once

#include "solvers/quadratic_problem.h"

#include <vector>

struct zlOracleResult {
    bool found = false;
    std::vector<double> x;      // the minimiser
    std::vector<double> forces; // the multiplier of each constraint
    std::vector<int> activeSet; // constraints of the chosen active set, ascending
    double objective = 0.0;
};

// Solves minimise 1/2 x^T A x + f^T x subject to n_c^T x >= g_c for the problem's blocks,
// linear term, pairs and gaps (at most about 12 constraints: 2^cnum systems are solved).
zlOracleResult zlSolveByEnumeration(const zlQuadraticProblem& problem);
