// The generated project that an arrangement benchmark times: written into the quiet host's
// folder and opened with its fastening library.
#pragma once

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scaled_samples.h"
#include "scene/net_scene.h"

#include <cstdio>

// False, with a line, when the project does not open; the host is then released.
inline bool zlOpenBenchProject(zlQuietFolderHost& host, const zlExampleOptions& options, zlNetScene& scene)
{
    zlWriteExampleProject(options, host.dir.path());
    const QString path = zlExampleProjectPath(options, host.dir.path());
    if (scene.openProject(path) == 0 && scene.loadLibrary(path))
        return true;
    std::printf("  the project did not open\n");
    zlSetHost(nullptr);
    return false;
}

// Two n x n plates with their holes left empty (fasteners come from the run timed).
inline zlExampleOptions zlEmptyHolesOptions(int n)
{
    zlExampleOptions options;
    options.gridSize = n;
    options.installFasteners = false;
    return options;
}

// Two n x n plates with a 6 x 6 grid of empty holes spread evenly over them.
inline zlExampleOptions zlHoleGridOptions(int n)
{
    zlExampleOptions options = zlEmptyHolesOptions(n);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            options.holeNodes.push_back((n * (2 * r + 1) / 12) * n + n * (2 * c + 1) / 12);
    return options;
}

// The cloud a benchmark runs over: the project's gaps scaled by 0.6 to 1.5 in `samples` files of
// the host's "cloud" folder; the first computation is done here, as it builds the factors.
inline QString zlWriteBenchCloud(zlQuietFolderHost& host, zlNetScene& scene, int samples)
{
    const QString folder = host.dir.filePath(QStringLiteral("cloud"));
    zlWriteScaledSamples(scene, folder, samples, 0.6f, 0.1f, 2);
    scene.evaluateArrangement();
    return folder;
}

// In the driver's place: the real operations, counting the computations of a net (the driver
// still times every call and opens the thread count around it).
struct zlCountingSeam : zlComputeSeam {
    int computations = 0;
    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override
    {
        ++computations;
        return set.computeNet(net);
    }
    QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) override
    {
        return calc.calculateForces(netIndex, delta);
    }
    void nodalForces(zlCalculation& calc, QVector<QPair<float, float>>& result, int netIndex,
                     float delta) override
    {
        calc.nodalForces(result, netIndex, delta);
    }
    std::vector<zlNetDistanceRecord> distancesFrom(zlNetDistance& tool, int start,
                                                   const QVector<QPair<float, float>>& values, int part,
                                                   int mode) override
    {
        return tool.distancesFrom(start, values, part, mode);
    }
};

// The project of zlHoleGridOptions(n) opened with the counting seam in the driver's place, the
// project's gaps scaled by 0.8 to 1.2 in 5 samples of the "cloud" folder, the first computation
// (which builds the factors) done, and the neighbour radius of the grid (diagonals included).
struct zlHoleGridBench {
    zlQuietFolderHost host;
    zlNetScene scene;
    zlCountingSeam seam;
    zlGapSample base;
    QString folder;
    float radius = 0.0f;

    // False, with a line, when the project does not open.
    bool open(int n)
    {
        if (!zlOpenBenchProject(host, zlHoleGridOptions(n), scene))
            return false;
        scene.setComputeSeam(&seam);
        scene.initialGaps(base);
        folder = host.dir.filePath(QStringLiteral("cloud"));
        zlWriteScaledSamples(scene, folder, 5, 0.8f, 0.1f, 0);
        scene.evaluateArrangement();
        radius = scene.minHoleDistance() * 1.5f;
        return true;
    }
    ~zlHoleGridBench()
    {
        scene.setComputeSeam(nullptr);
        zlSetHost(nullptr);
    }
};
