// Solves and time of two arrangement runs with the real driver on a generated two-plate project
// of 30 x 30 nodes per plate with a 6 x 6 grid of empty holes: a run by number (algorithm 2, 2
// iterations, 3 fasteners) on the initial gaps, and the rearrangement by modification of 3
// installed fasteners over 5 samples. Per run: the computations of a net, the wall time, the
// process CPU time and the load average at the start.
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

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace
{

void timeRun(const char* name, zlCountingSeam& seam, const std::function<int()>& run)
{
    const std::string load = zlLoadAverage();
    seam.computations = 0;
    const std::clock_t cpu = std::clock();
    const auto start = std::chrono::steady_clock::now();
    const int code = run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    std::printf("  %-34s code %d, %5d solves, %8.3f s wall, %8.3f s CPU, load %s\n", name, code,
                seam.computations, wall, cpuSeconds, load.c_str());
    std::fflush(stdout);
}

void runSize(int n, int threads)
{
    zlThreadCountScope scope(threads);
    std::printf("2 x (%d x %d) nodes, 36 empty holes, %d threads\n", n, n, threads);
    zlHoleGridBench bench;
    if (!bench.open(n))
        return;
    zlNetScene& scene = bench.scene;
    {
        zlArrangeOptions o;
        o.algorithm = 2;
        o.iterations = 2;
        o.radius = bench.radius;
        o.newCount = 3;
        scene.collectEmptyHoles(o, false);
        QVector<int> result;
        timeRun("by number, N = 3, initial gaps", bench.seam,
                [&] { return scene.arrangeFastenersByNumber(o, result, false); });
    }

    // Three default fasteners in the holes of the middle row, then rearranged over the cloud.
    scene.setInitialGaps(bench.base);
    for (int c = 1; c < 4; ++c)
        scene.setHoleFilled(2 * 6 + c, true);
    zlArrangeOptions o;
    o.algorithm = 2;
    o.iterations = 2;
    o.radius = bench.radius;
    o.criterion = -1.0f;
    o.useCloud = true;
    o.cloudFolder = bench.folder;
    o.installedCount = scene.stageFixtureCount(false);
    scene.collectHoles(o, false);
    QVector<int> result;
    timeRun("rearrangement over 5 samples", bench.seam,
            [&] { return scene.rearrangeByModification(o, result, false); });
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {30}, runSize);
}
