// The calculation object's steps of a net's contact problem: constraints, loads, initial gaps,
// results and tangential bounds, each on the net and problems found by their keys.
#include "calc/calc_net.h"
#include "calc/calculation.h"
#include "calc/contact_constraints.h"
#include "calc/problem_loads.h"
#include "calc/result_store.h"
#include "calc/stage.h"
#include "calc/tangential_bounds.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

// Each step looks up the net by index and a problem by index and form (true for 3D), then hands
// both to a free function. A missing scene gives a null net, so the net check also guards the
// later uses of the scene. The driver fills loads and initial gaps before a solve and stores
// results after it; in 3D, tangential bounds precede each round and sliding states follow it.
void zlCalculation::buildConstraints(int netIndex)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    zlQuadraticProblem* primal = primalOf(netIndex, false);
    if (net && primal)
        zlFillConstraints(*scene, *net, *primal);
}

void zlCalculation::buildTangentialConstraints(int netIndex)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    zlQuadraticProblem* primal3D = primalOf(netIndex, true);
    if (net && primal3D)
        zlFillTangentialConstraints(*scene, *net, *primal3D);
}

bool zlCalculation::holeTangentialPairs(int netIndex, int total, int32_t* dest)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!net || !dest)
        return false;
    return zlHoleTangentialPairs(*scene, *net, primalOf(netIndex, true), total, dest);
}

int zlCalculation::buildLoads(int netIndex)
{
    zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    // The scene is tested here because this runs before the net check below.
    zlQuadraticProblem* primal = primalOf(netIndex, scene && scene->problem3D);
    if (!net || !primal)
        return 0;
    zlFillLoads(*net, *primal, scene->problem3D);
    const zlStage* stage = scene->currentStageObject();
    // The driver takes a nonzero result as gravity loads that could not be applied; no stage or no
    // externalLoad gives 0, no failure.
    if (stage && stage->externalLoad)
        return net->applyGravityLoads(*primal, 1.0f);
    return 0;
}

bool zlCalculation::loadInitialGaps(int netIndex)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    zlQuadraticProblem* primal = primalOf(netIndex, false);
    if (net && primal)
        zlFillInitialGaps(*scene, *net, *primal);
    return true;
}

void zlCalculation::storeResults(int netIndex)
{
    zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    const zlQuadraticProblem* primal = primalOf(netIndex, false);
    // Only the primal is required; the dual and relative problems are passed on as found, possibly
    // null.
    if (net && primal)
        zlStoreResults(*scene, *net, *primal, dualOf(netIndex, false), relativeOf(netIndex, false));
}

void zlCalculation::storeResults3D(int netIndex)
{
    zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    const zlQuadraticProblem* primal3D = primalOf(netIndex, true);
    if (net && primal3D)
        zlStoreResults3D(*scene, *net, *primal3D, dualOf(netIndex, true), relativeOf(netIndex, true));
}

void zlCalculation::setTangentialBounds(int netIndex, int n, std::vector<double>& gaps, float defaultPlay)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!net)
        return;
    // In the 3D solve gaps is the 3D primal's own vector and n twice its tangentialCount (5 gives
    // 10), so gaps and that problem share storage.
    zlSetTangentialBounds(*scene, *net, scene->currentStageObject(), primalOf(netIndex, false),
                          primalOf(netIndex, true), n, gaps, defaultPlay);
}

bool zlCalculation::updateSlidingStates(int netIndex)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!net)
        return false;
    // True makes the driver solve another round, up to zlMaxSlidingRounds; false ends the loop.
    return zlUpdateSlidingStates(*scene, *net, scene->currentStageObject(), primalOf(netIndex, true));
}
