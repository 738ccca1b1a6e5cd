// Results back to the nodes: the computed gaps of a net's complex-node pairs, the nodes'
// displacements and the contact (and tangential) reaction forces of the last solve.
#pragma once

#include "calc/search_form.h"

class zlCalcNet;
class zlNetScene;
class zlQuadraticProblem;

// 1D form. The forces come from the dual problem's solution when the scene's problem type is
// dual or its method interior point, else from the active set of the relative problem (with
// relativeProblem) or of the primal one; a problem the choice names but that is missing adds
// no forces.
void zlStoreResults(zlNetScene& scene, zlCalcNet& net, const zlQuadraticProblem& primal,
                    const zlQuadraticProblem* dual, const zlQuadraticProblem* relative,
                    zlSearchForm form = zlSEARCH_INDEXED);

// 3D form, with the 3D primal, dual and relative problems.
void zlStoreResults3D(zlNetScene& scene, zlCalcNet& net, const zlQuadraticProblem& primal3D,
                      const zlQuadraticProblem* dual3D, const zlQuadraticProblem* relative3D,
                      zlSearchForm form = zlSEARCH_INDEXED);
