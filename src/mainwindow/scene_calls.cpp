// The default scene calls of the Calculate action.
#include "mainwindow/scene_calls.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

#include <algorithm>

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

void zlSceneCalls::showFastenerForceBalls(zlNetScene& scene, int list)
{
    scene.showFastenerForceBalls(zlHoleForceList(scene, list));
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

bool zlSceneCalls::loadLibrary(zlNetScene& scene, const QString& projectPath)
{
    return scene.loadLibrary(projectPath);
}

QVector<float> zlHoleForceList(const zlNetScene& scene, int list)
{
    const zlCalcNet* base = scene.netSet ? scene.netSet->baseNet.get() : nullptr;
    QVector<float> forces;
    if (base && list == 1) {
        forces = base->holeForceMaxima;
    } else if (base) {
        const int n = std::min(base->holeForceSums.size(), base->holeForceRuns.size());
        for (int i = 0; i < n; ++i)
            forces.append(base->holeForceRuns.at(i) > 0
                              ? base->holeForceSums.at(i) / float(base->holeForceRuns.at(i))
                              : 0.0f);
    }
    return forces;
}
