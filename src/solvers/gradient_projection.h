// The gradient-projection method: a contact problem in any form becomes a bound-constrained
// program in which every constraint bounds one variable.
#pragma once

#include "quadratic_problem.h"

#include <vector>

// How the method sees a problem.
enum class zlGpmForm {
    Dual,       // the forces are the variables
    Coordinate, // each constraint bounds one unknown of its own (the relative form)
    TwoBlock,   // two blocks whose unknowns are the two ends of the constraints
    General     // y = A x by the constraint transformation
};

// The form for t over its first cnum pairs: the coordinate and two-block forms only when the pairs
// have their shape, else the general form.
zlGpmForm zlChooseGpmForm(const zlQuadraticProblem& t, const std::vector<zlIndexPair>& pairs);

// The two-block program over y = (x_A, x_B) of 2m variables: the first m as x_A - x_B bounded by
// lower and upper, the last m free; Hessian [[qa, qa], [qa, qa + qb]], linear (b_A, b_A + b_B).
bool zlSolveTwoBlock(double tolerance, const zlDenseMatrix& qa, const zlDenseMatrix& qb,
                     const std::vector<double>& b, const std::vector<double>& lower,
                     const std::vector<double>& upper, std::vector<double>& y, std::vector<int>& active);
