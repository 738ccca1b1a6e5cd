// The binary model export of the active calculation net: what the window writes besides the
// slot, the complex-node constraint map.
#pragma once

#include "calc/search_form.h"

#include <QVector>

class zlCalcNet;
class zlNetScene;
class zlQuadraticProblem;

// One record of "nodeConstraints.bin": a complex node's position in the net's list and the
// primal constraints joining its consecutive nodes.
struct zlNodeConstraintEntry {
    int position = -1;
    QVector<int> constraints;
};

// The records of every position of the net's complex-node list whose index is not negative and
// whose record does not hold the excluded part (-1: none), in list order. The constraint of the
// nodes at k and k + 1 is asked in the primal problem's own form (computation-node positions
// mapped as the constraint builder maps them) and kept when found, the first match. The literal
// form asks constraintIndexOf, a scan of the constraints per node pair; the indexed form one
// pair map over the constraints, built once.
QVector<zlNodeConstraintEntry> zlNodeConstraintEntries(const zlNetScene& scene, const zlCalcNet& net,
                                                       const zlQuadraticProblem& primal, int excludedPart,
                                                       zlSearchForm form = zlSEARCH_INDEXED);
