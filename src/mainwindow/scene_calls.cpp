// The default scene calls of the Calculate action.
#include "mainwindow/scene_calls.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

#include <algorithm>

// Turns each call into one call on the scene, its net set or the view, and holds no state of its
// own. A computation without a net set is answered here with a message and false. The calls that
// report a value range set both ends to 0 before the scene sees them, and the fastener force balls
// take their values from zlHoleForceList, which reads the active net.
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
    // The lists the force actions and the cloud run fill: those of the active net.
    const zlCalcNet* net = scene.netSet ? scene.netSet->activeNet() : nullptr;
    QVector<float> forces;
    if (net && list == 1) {
        forces = net->holeForceMaxima;
    } else if (net) {
        // Sum and run count of a hole share one index, so the loop stops at the shorter list. A
        // sum of 30 over 4 runs gives 7.5; a hole without runs gives 0 instead of a division by
        // zero. A list number other than 1 ends up here.
        const int n = std::min(net->holeForceSums.size(), net->holeForceRuns.size());
        for (int i = 0; i < n; ++i)
            forces.append(net->holeForceRuns.at(i) > 0
                              ? net->holeForceSums.at(i) / float(net->holeForceRuns.at(i))
                              : 0.0f);
    }
    return forces;
}
