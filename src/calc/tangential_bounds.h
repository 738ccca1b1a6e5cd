// Tangential bounds and sliding at fastener holes: the bounds of the 3D problem's tangential
// constraints from the hole play (or the sliding states), the report "holeShifts.txt", and the
// sliding test after a solve.
#pragma once

#include <QString>

#include <vector>

class zlCalcNet;
class zlNetScene;
class zlQuadraticProblem;
class zlStage;

// Writes the contact entries of gaps (from the 1D primal problem) and the n tangential entries
// (4 per hole interface: forward T1, twin T1, forward T2, twin T2) placed by the 3D primal
// problem's constraint count; nothing goes past the vector's end, and nothing at all when a
// primal problem is missing. The report is written to "holeShifts.txt" in the current directory
// when it is not empty, and returned.
QString zlSetTangentialBounds(const zlNetScene& scene, const zlCalcNet& net, const zlStage* stage,
                              const zlQuadraticProblem* primal1D, const zlQuadraticProblem* primal3D, int n,
                              std::vector<double>& gaps, float defaultPlay);

// Sliding or sticking of every fastener hole with a complex node in the net and a clearance
// record in the stage; true when a hole changed. False without a 3D primal problem or stage.
bool zlUpdateSlidingStates(const zlNetScene& scene, const zlCalcNet& net, zlStage* stage,
                           const zlQuadraticProblem* primal3D);
