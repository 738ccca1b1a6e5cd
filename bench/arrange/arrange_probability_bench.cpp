// The arrangement by probability on generated two-plate projects of n x n nodes per plate with
// the real driver: two steps of one group over a folder of 10 gap samples (every step computes
// every sample), the time of the run, the part of it in the solves (the driver's own wall time)
// and the rest (reading the samples, the gap files of each computation, the hole values, the
// histograms, the densities, the log and the table). The goal: the rest at most 10 % of the run.
//
// Usage: bench_arrange_probability [threads] [sizes...]   (default: 4 threads, size 60)
#include "arrange/arrange_by_probability.h"
#include "bench_project.h"
#include "calc/compute_seam.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "mean_seconds.h"
#include "quiet_host.h"
#include "scaled_samples.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/thread_count_scope.h"

#include <cstdio>

namespace
{

constexpr int kSamples = 10;
constexpr int kSteps = 2;

void runSize(int n, int threads)
{
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    zlExampleOptions options = zlEmptyHolesOptions(n);
    std::printf("2 x (%d x %d) nodes, %d threads, %d samples, %d steps\n", n, n, threads, kSamples, kSteps);
    zlNetScene scene;
    if (!zlOpenBenchProject(host, options, scene))
        return;
    const QString folder = zlWriteBenchCloud(host, scene, kSamples);

    // A required gap that the holes exceed and a level the two steps do not reach, so that both
    // steps estimate and install.
    const double solvesBefore = scene.computeDriver().wallSeconds;
    int placed = 0;
    float probability = 0.0f;
    const double total = zlMeanSeconds(1, [&] {
        zlArrangeByProbability run(&scene, kSamples, folder, 0, 0.01f, 1.0f, nullptr);
        for (int s = 0; s < kSteps; ++s) {
            int hole = -1;
            if (run.step(probability, hole) == zlPROBABILITY_DONE && hole >= 0)
                ++placed;
        }
    });
    const double solve = scene.computeDriver().wallSeconds - solvesBefore;
    const double rest = total - solve;
    std::printf("  %-36s %10.6f s   %d fasteners placed, probability %g\n", "run, all", total, placed,
                static_cast<double>(probability));
    std::printf("  %-36s %10.6f s\n", "run, in the solves", solve);
    std::printf("  %-36s %10.6f s   %6.2f %% of the run, %6.2f %% of the solves\n", "run, outside the solves",
                rest, total > 0.0 ? 100.0 * rest / total : 0.0, solve > 0.0 ? 100.0 * rest / solve : 0.0);
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {60}, runSize);
}
