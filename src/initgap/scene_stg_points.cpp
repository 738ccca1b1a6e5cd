// The scene's stg point sets: look-up by part pair, the nearest node on a part, the interpolation
// options and the best-fit and stencil lists.
#include "scene/net_scene.h"

// The order of the parts does not matter: a set stored as (2, 5) is also found by (5, 2). The
// first match wins, and -1 means there is none.
int zlNetScene::stgPointSetIndex(int a, int b) const
{
    for (size_t i = 0; i < stgPointSets.size(); ++i) {
        const zlStgPointSet& s = *stgPointSets[i];
        if ((s.partA == a && s.partB == b) || (s.partA == b && s.partB == a))
            return static_cast<int>(i);
    }
    return -1;
}

int zlNetScene::nearestNodeOnPart(const zlV3d& p, int part) const
{
    int best = -1;
    float bestDistance = 3.4e38f;
    for (int i = 0; i < nodes.size(); ++i) {
        const zlNetNode& n = nodes.at(i);
        if (n.partIndex != part)
            continue;
        const float d = (p - n.position).length();
        // The strict comparison keeps the earlier node when two are equally near; a part without
        // nodes leaves -1.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Takes ownership and adds at the end, so the indices of the sets already there stay valid.
void zlNetScene::appendStencilRecord(std::unique_ptr<zlStgPointSet> set)
{
    stgPointSets.push_back(std::move(set));
}

zlStgInterpolationSettings zlNetScene::stgInterpolationSettings() const
{
    zlStgInterpolationSettings s;
    s.kind = interpolationKind;
    s.trigDegree = trigDegree;
    s.splineGridFactor = splineGridFactor;
    s.naturalSpline = naturalSpline;
    s.excludeBoundaryPoints = excludeBoundaryPoints;
    return s;
}

void zlNetScene::updateStgInterpolation(zlStgPointSet& set) const
{
    // While the project is opening, the set is given no settings and the scene's options are not
    // read.
    if (projectOpening) {
        set.updateInterpolation(nullptr);
        return;
    }
    const zlStgInterpolationSettings s = stgInterpolationSettings();
    // The settings are a local copy, so the pointer is good only during this call.
    set.updateInterpolation(&s);
}

// The counters and the loaded flag are reset together with the lists, so none of them outlives its
// data. The stg point sets and stencil points are not touched.
void zlNetScene::clearBestFit()
{
    bestFitPoints.clear();
    bestFitPatternPoints.clear();
    bestFitMeasurements.clear();
    gapQuadrangles.clear();
    slotParts.clear();
    numStencilNodes = 0;
    numAddNodes = 0;
    numQuadrangles = 0;
    numAddQuadrangles = 0;
    bestFitLoaded = false;
}
