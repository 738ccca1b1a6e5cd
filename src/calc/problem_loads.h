// Loads and initial gaps of a net's problem: the fixtures' node loads times 10 into the load
// vector, and the complex-node pairs' initial gaps into the contact entries of the gap vector.
#pragma once

#include "calc/search_form.h"

class zlCalcNet;
class zlNetScene;
class zlQuadraticProblem;

// Writes 10 x (F . n) per computation node (with use3D and a 3D node also 10 x (F . t) and
// 10 x (F . (n x t))) from the load vector's start; entries after the last written one keep
// their values, and nothing is written past the vector's end.
void zlFillLoads(const zlCalcNet& net, zlQuadraticProblem& primal, bool use3D);

// Gap entry k := minus the initial gap of the k-th contact pair, for the entries the gap vector
// holds; always true.
bool zlFillInitialGaps(const zlNetScene& scene, const zlCalcNet& net, zlQuadraticProblem& primal,
                       zlSearchForm form = zlSEARCH_INDEXED);
