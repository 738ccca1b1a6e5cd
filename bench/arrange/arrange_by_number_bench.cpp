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

void runSize(int n, int threads)
{
    zlThreadCountScope scope(threads);
    std::printf("2 x (%d x %d) nodes, 36 empty holes, 8 fasteners, %d threads\n", n, n, threads);
    zlHoleGridBench bench;
    if (!bench.open(n))
        return;
    zlNetScene& scene = bench.scene;
    zlCountingSeam& seam = bench.seam;
    const zlGapSample& base = bench.base;
    const QString& folder = bench.folder;
    const float radius = bench.radius;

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
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {60}, runSize);
}
