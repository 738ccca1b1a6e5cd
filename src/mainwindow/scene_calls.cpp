// The default scene calls of the Calculate action.
//
// PENDING: the per-hole force lists are not in the scene yet; until the force calculation
// fills them, the fastener-force balls report that the forces are not calculated.
#include "mainwindow/scene_calls.h"

#include "calc/calc_net_set.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

bool zlSceneCalls::computeAndSave(zlNetScene& scene)
{
    if (!scene.netSet) {
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Calculate"),
                                 QStringLiteral("No project is open"));
        return false;
    }
    return scene.netSet->computeAndSave();
}

bool zlSceneCalls::viewShowsBalls(const zlGlWidget& view)
{
    return view.rainbowBalls != 0;
}

void zlSceneCalls::showNodeBalls(zlNetScene& scene, bool show)
{
    scene.showNodeBalls(show);
}

void zlSceneCalls::refreshPartTextures(zlNetScene& scene)
{
    scene.refreshPartTextures();
}

void zlSceneCalls::showHoleBalls(zlNetScene& scene, bool allHoles, float& min, float& max)
{
    min = 0.0f;
    max = 0.0f;
    scene.showHoleBalls(min, max, allHoles);
}

void zlSceneCalls::showFastenerForceBalls(zlNetScene& scene, int)
{
    // PENDING: scene.showFastenerForceBalls(the base net's mean (0) or max (1) force list) once
    // the force calculation fills them; until then the lists are empty.
    scene.showFastenerForceBalls(QVector<float>());
}

void zlSceneCalls::showNodeForceBalls(zlNetScene& scene, float& min, float& max)
{
    min = 0.0f;
    max = 0.0f;
    scene.showNodeForceBalls(min, max);
}

void zlSceneCalls::plotGeodesicDistance(zlNetScene& scene, float& min, float& max)
{
    min = 0.0f;
    max = 0.0f;
    scene.plotGeodesicDistance(min, max);
}
