// Opening a generated two-plate project of n x n nodes per plate, timed step by step in the
// order the open runs them. The dense matrix work (factorisation, flexibility, dual) is cubic
// in the node count and is timed only up to the largest size asked for it.
//
// Usage: bench_open_project [matrixLimit]   (default 50: matrices for 50 x 50 only)
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "view3d/gl_stl.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Calls f once and returns the elapsed time on the steady clock, which a change of the system time
// does not disturb. It takes no minimum over repeats, because the steps change the scene and a
// second call would not start from the same state.
double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Step name -> seconds, for one grid size.
std::vector<std::pair<std::string, double>> timeOpen(int n, bool withMatrices)
{
    std::vector<std::pair<std::string, double>> steps;
    // Each size works in a fresh folder, removed on return. It is declared before the host and the
    // scene, so it is destroyed after both.
    QTemporaryDir dir;
    zlQuietHost host;
    host.folder = dir.path();
    // The host is a local passed by pointer, so the registration has to be cleared before this
    // function returns.
    zlSetHost(&host);
    zlExampleOptions options;
    options.gridSize = n;
    steps.emplace_back("generate (not part of the open)",
                       seconds([&] { zlWriteExampleProject(options, dir.path()); }));
    const QString path = zlExampleProjectPath(options, dir.path());

    zlNetScene scene;
    scene.projectOpening = true;
    steps.emplace_back("project file", seconds([&] { scene.readProjectFile(path); }));
    steps.emplace_back("part models and fastener map", seconds([&] { scene.loadPartModels(); }));
    scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
    auto net = std::make_unique<zlCalcNet>();
    net->scene = &scene;
    net->index = 0;
    net->active = true;
    // Keeps the net reachable after ownership moves to the scene's set below. The move leaves the
    // object at its address, so the part vertices step can still use this pointer while net itself
    // is null by then.
    zlCalcNet* base = net.get();
    steps.emplace_back("structure file", seconds([&] {
                           base->readStructureFile(scene.project.netStructureFiles.value(0), 1);
                       }));
    steps.emplace_back("initial gap file",
                       seconds([&] { base->readGapNetFile(scene.project.initialGapFiles.value(0), true); }));
    steps.emplace_back("missing-node check and part order", seconds([&] {
                           scene.checkMissingNodes();
                           scene.sortComplexNodesByPart();
                       }));
    scene.netSet->baseNet = std::move(net);
    steps.emplace_back("part vertices onto the net", seconds([&] {
                           for (int j = 0; j < scene.project.partCount; ++j)
                               base->mapPartVertices(*scene.partModels[j], j);
                       }));
    scene.netSet->resetOrder();
    steps.emplace_back("holes placed, oriented, chained", seconds([&] {
                           scene.determineHoles();
                           scene.orientHoles();
                           if (scene.holesNeedPartChains()) {
                               scene.completeHolePartChains();
                               scene.sortHoleParts();
                           }
                       }));
    steps.emplace_back("default-fastener table, hole binding", seconds([&] {
                           scene.buildDefaultFastenerTable();
                           scene.bindHolesToNets();
                       }));
    // Above the limit the row is left out, not set to zero. With the default 50 only the small
    // size has it and main prints dashes for the large one; with a limit of 40 neither has it and
    // the step is not printed.
    if (withMatrices)
        steps.emplace_back("problems (dense, cubic)", seconds([&] { scene.buildProblems(); }));
    steps.emplace_back("links, monitors, stage, fixtures", seconds([&] {
                           scene.readFastHoleLinks(scene.project.fastenerHoleLinksFile);
                           scene.loadMonitorMatrices(0);
                           scene.addStage(QStringLiteral("Initial stage"));
                           scene.readFixtures(scene.project.fixtureInstalledFile);
                           scene.relinkHolesAndFixtures();
                       }));
    zlSetHost(nullptr);
    return steps;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while the application object is built, so this must be set
    // first; offscreen lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int matrixLimit = argc > 1 ? std::atoi(argv[1]) : 50;
    const int sizes[2] = {50, 100};
    std::vector<std::pair<std::string, double>> results[2];
    for (int s = 0; s < 2; ++s)
        results[s] = timeOpen(sizes[s], sizes[s] <= matrixLimit);
    std::printf("%-42s %12s %12s %8s\n", "step", "2x(50x50) s", "2x(100x100) s", "ratio");
    // Finds the large size's time by step name, so a name must be the same at both sizes and used
    // once per run: the map keeps one entry per name.
    std::map<std::string, double> large(results[1].begin(), results[1].end());
    // Follows the small size's vector, which keeps the order the steps ran in. From 2500 to 10000
    // nodes a plate, a ratio near 4 means linear growth and one near 64 cubic; a small time of
    // zero prints 0 instead of dividing by it.
    for (const auto& step : results[0]) {
        const auto it = large.find(step.first);
        if (it == large.end())
            std::printf("%-42s %12.4f %12s %8s\n", step.first.c_str(), step.second, "-", "-");
        else
            std::printf("%-42s %12.4f %12.4f %8.2f\n", step.first.c_str(), step.second, it->second,
                        step.second > 0 ? it->second / step.second : 0.0);
    }
    return 0;
}
