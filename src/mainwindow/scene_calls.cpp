// The default scene calls of the Calculate action.
//
// PENDING: the scene's result displays (node, hole, fastener-force and node-force balls, part
// textures, geodesic distance, the view's rainbow-balls flag) are not in the scene yet. Until they
// are, the displays show nothing; each body below becomes the one call it names.
#include "mainwindow/scene_calls.h"

#include "calc/calc_net_set.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

bool zlSceneCalls::computeAndSave(zlNetScene& scene)
{
    if (!scene.netSet) {
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Calculate"),
                                 QStringLiteral("No project is open"));
        return false;
    }
    return scene.netSet->computeAndSave();
}

bool zlSceneCalls::viewShowsBalls(const zlGlWidget&)
{
    // PENDING: the view's rainbow-balls flag.
    return false;
}

void zlSceneCalls::showNodeBalls(zlNetScene&, bool)
{
    // PENDING: scene.showNodeBalls(show);
}

void zlSceneCalls::refreshPartTextures(zlNetScene&)
{
    // PENDING: scene.refreshPartTextures();
}

void zlSceneCalls::showHoleBalls(zlNetScene&, bool, float& min, float& max)
{
    // PENDING: scene.showHoleBalls(range, allHoles);
    min = 0.0f;
    max = 0.0f;
}

void zlSceneCalls::showFastenerForceBalls(zlNetScene&, int)
{
    // PENDING: scene.showFastenerForceBalls(base net's mean (0) or max (1) force list);
}

void zlSceneCalls::showNodeForceBalls(zlNetScene&, float& min, float& max)
{
    // PENDING: scene.showNodeForceBalls(range);
    min = 0.0f;
    max = 0.0f;
}

void zlSceneCalls::plotGeodesicDistance(zlNetScene&, float& min, float& max)
{
    // PENDING: scene.plotGeodesicDistance(range);
    min = 0.0f;
    max = 0.0f;
}
