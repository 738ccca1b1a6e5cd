// A whole study end to end: the iterative arrangement by number (algorithm 2, 2 iterations, 8
// fasteners) over the 5-sample cloud of the hole-grid project of n x n nodes per plate, real
// driver, after the open and the first computation. Printed: the open and first computation,
// the run's code, its computations of a net, wall and process CPU seconds, the load average at
// the start, and the holes chosen (to compare runs of two builds for identical results).
//
// Usage: bench_arrange_study [threads] [sizes...]   (default: 4 threads, size 100)
#include "arrange/arrange_options.h"
#include "bench_project.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/thread_count_scope.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace
{

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runSize(int n, int threads)
{
    zlThreadCountScope scope(threads);
    std::printf("2 x (%d x %d) nodes, 36 empty holes, 8 fasteners over 5 samples, %d threads\n", n, n,
                threads);
    std::fflush(stdout);
    const auto openStart = std::chrono::steady_clock::now();
    zlHoleGridBench bench;
    if (!bench.open(n))
        return;
    std::printf("  open, samples and first computation %10.3f s wall\n", secondsSince(openStart));
    zlNetScene& scene = bench.scene;

    zlArrangeOptions o;
    o.algorithm = 2;
    o.iterations = 2;
    o.radius = bench.radius;
    o.newCount = 8;
    o.useCloud = true;
    o.cloudFolder = bench.folder;
    scene.collectEmptyHoles(o, false);
    scene.setInitialGaps(bench.base);
    QVector<int> result;
    const std::string load = zlLoadAverage();
    bench.seam.computations = 0;
    const std::clock_t cpu = std::clock();
    const auto start = std::chrono::steady_clock::now();
    const int code = scene.arrangeFastenersByNumber(o, result, false);
    const double wall = secondsSince(start);
    const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    std::printf("  study: code %d, %d computations, %10.3f s wall, %10.3f s CPU, load %s\n", code,
                bench.seam.computations, wall, cpuSeconds, load.c_str());
    std::printf("  holes chosen:");
    for (int hole : result)
        std::printf(" %d", hole);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {100}, runSize);
}
