// Solves and time of two arrangement runs with the real driver on a generated two-plate project
// of 30 x 30 nodes per plate with a 6 x 6 grid of empty holes: a run by number (algorithm 2, 2
// iterations, 3 fasteners) on the initial gaps and over 5 samples, and the rearrangement by
// modification of 3 installed fasteners over the 5 samples. Per run: the computations of a net,
// the wall time, the process CPU time and the load average at the start.
//
// Usage: bench_arrange_reuse [threads] [sizes...]   (default: 4 threads, size 30)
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

#include <QFile>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace
{

constexpr int kSamples = 5;

// In the driver's place: the real operations, counting the computations of a net.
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

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readAll().split(' ').value(0);
}

void timeRun(const char* name, CountingSeam& seam, const std::function<int()>& run)
{
    const QByteArray load = loadAverage();
    seam.computations = 0;
    const std::clock_t cpu = std::clock();
    const auto start = std::chrono::steady_clock::now();
    const int code = run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    std::printf("  %-34s code %d, %5d solves, %8.3f s wall, %8.3f s CPU, load %s\n", name, code,
                seam.computations, wall, cpuSeconds, load.constData());
    std::fflush(stdout);
}

void runSize(int n, int threads)
{
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    zlExampleOptions options = zlEmptyHolesOptions(n);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            options.holeNodes.push_back((n * (2 * r + 1) / 12) * n + n * (2 * c + 1) / 12);
    std::printf("2 x (%d x %d) nodes, 36 empty holes, %d threads\n", n, n, threads);
    zlNetScene scene;
    if (!zlOpenBenchProject(host, options, scene))
        return;
    CountingSeam seam;
    scene.setComputeSeam(&seam);
    zlGapSample base;
    scene.initialGaps(base);
    const QString folder = host.dir.filePath(QStringLiteral("cloud"));
    zlWriteScaledSamples(scene, folder, kSamples, 0.8f, 0.1f, 0);
    scene.evaluateArrangement(); // the first computation builds the factors
    const float radius = scene.minHoleDistance() * 1.5f;

    for (const bool cloud : {false, true}) {
        zlArrangeOptions o;
        o.algorithm = 2;
        o.iterations = 2;
        o.radius = radius;
        o.newCount = 3;
        o.useCloud = cloud;
        o.cloudFolder = folder;
        scene.collectEmptyHoles(o, false);
        scene.setInitialGaps(base);
        QVector<int> result;
        timeRun(cloud ? "by number, N = 3, over 5 samples" : "by number, N = 3, initial gaps", seam,
                [&] { return scene.arrangeFastenersByNumber(o, result, false); });
    }

    // Three default fasteners in the holes of the middle row, then rearranged over the cloud.
    scene.setInitialGaps(base);
    for (int c = 1; c < 4; ++c)
        scene.setHoleFilled(2 * 6 + c, true);
    zlArrangeOptions o;
    o.algorithm = 2;
    o.iterations = 2;
    o.radius = radius;
    o.criterion = -1.0f;
    o.useCloud = true;
    o.cloudFolder = folder;
    o.installedCount = scene.stageFixtureCount(false);
    scene.collectHoles(o, false);
    QVector<int> result;
    timeRun("rearrangement over 5 samples", seam,
            [&] { return scene.rearrangeByModification(o, result, false); });
    scene.setComputeSeam(nullptr);
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {30}, runSize);
}
