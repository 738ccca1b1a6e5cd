// The iterative arrangement by number (algorithm 2, 2 iterations, 8 fasteners) on a generated
// two-plate project of 60 x 60 nodes per plate with a 6 x 6 grid of empty holes, real driver,
// once on the project's initial gaps and once over a cloud of 5 samples. Per run: the trials
// (computations of the active net), the time per trial and the share of the run outside the
// solves (installs, hole values, neighbour lists, progress, log). The goal: at most 10 % of
// the solves.
//
// Usage: bench_arrange_by_number [threads] [sizes...]   (default: 4 threads, size 60)
#include "arrange/arrange_options.h"
#include "bench_project.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scaled_samples.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/thread_count_scope.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace
{

constexpr int kSamples = 5;

// In the driver's place: the real operations, counting the computations of a net (the driver
// still times every call and opens the thread count around it).
struct CountingSeam : zlComputeSeam {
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

void runSize(int n, int threads)
{
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    zlExampleOptions options = zlEmptyHolesOptions(n);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            options.holeNodes.push_back((n * (2 * r + 1) / 12) * n + n * (2 * c + 1) / 12);
    std::printf("2 x (%d x %d) nodes, 36 empty holes, 8 fasteners, %d threads\n", n, n, threads);
    zlNetScene scene;
    if (!zlOpenBenchProject(host, options, scene))
        return;
    CountingSeam seam;
    scene.setComputeSeam(&seam);
    // Samples: the project's gaps scaled by 0.8 to 1.2.
    zlGapSample base;
    scene.initialGaps(base);
    const QString folder = host.dir.filePath(QStringLiteral("cloud"));
    zlWriteScaledSamples(scene, folder, kSamples, 0.8f, 0.1f, 0);
    scene.evaluateArrangement(); // the first computation builds the factors
    // Neighbours: the holes next to a hole in the grid, diagonals included.
    const float radius = scene.minHoleDistance() * 1.5f;

    for (bool cloud : {false, true}) {
        zlArrangeOptions o;
        o.algorithm = 2;
        o.iterations = 2;
        o.radius = radius;
        o.newCount = 8;
        o.useCloud = cloud;
        o.cloudFolder = folder;
        scene.collectEmptyHoles(o, false);
        scene.setInitialGaps(base);
        QVector<int> result;
        seam.computations = 0;
        const double solvesBefore = scene.computeDriver().wallSeconds;
        const auto start = std::chrono::steady_clock::now();
        const int code = scene.arrangeFastenersByNumber(o, result, false);
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double solves = scene.computeDriver().wallSeconds - solvesBefore;
        const int trials = cloud ? seam.computations / kSamples : seam.computations;
        std::printf("  %-22s code %d, %d trials, %9.4f s per trial, %6.2f %% of the solves outside them\n",
                    cloud ? "over 5 samples" : "on the initial gaps", code, trials,
                    trials > 0 ? total / trials : 0.0,
                    solves > 0.0 ? 100.0 * (total - solves) / solves : 0.0);
        std::fflush(stdout);
    }
    scene.setComputeSeam(nullptr);
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {60}, runSize);
}
