// cloudMaxGap over a folder of 10 gap samples on generated two-plate projects of n x n nodes per
// plate with the real driver: the time per sample, the part of it in the solves (the driver's
// own wall time) and the rest (listing the folder, reading and applying each sample, the hole
// values), also timed step by step. The goal: the rest at most 10 % of the solves. Last the same
// cloud with the primal active-set solve kept in its rotated form, for the time and the largest
// gap beside the range-space form's.
//
// Usage: bench_arrange_cloud [threads] [sizes...]   (default: 4 threads, sizes 60 100)
#include "bench_project.h"
#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "mean_seconds.h"
#include "quiet_host.h"
#include "scaled_samples.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/range_space_solve.h"
#include "solvers/thread_count_scope.h"
#include "verification/sample_cloud.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

constexpr int kSamples = 10;

void runSize(int n, int threads)
{
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    zlExampleOptions options = zlEmptyHolesOptions(n);
    std::printf("2 x (%d x %d) nodes, %d threads, %d samples\n", n, n, threads, kSamples);
    zlNetScene scene;
    if (!zlOpenBenchProject(host, options, scene))
        return;
    const QString folder = zlWriteBenchCloud(host, scene, kSamples);

    const double solvesBefore = scene.computeDriver().wallSeconds;
    float largest = 0.0f;
    const double total = zlMeanSeconds(1, [&] { scene.cloudMaxGap(folder, largest); }) / kSamples;
    const double solve = (scene.computeDriver().wallSeconds - solvesBefore) / kSamples;
    const double rest = total - solve;
    std::printf("  %-36s %10.6f s   largest gap %g\n", "per sample, all", total,
                static_cast<double>(largest));
    std::printf("  %-36s %10.6f s\n", "per sample, in the solves", solve);
    std::printf("  %-36s %10.6f s   %6.2f %% of the solves\n", "per sample, outside the solves", rest,
                solve > 0.0 ? 100.0 * rest / solve : 0.0);
    const QString first = folder + QStringLiteral("/sample00.bin");
    std::printf("  %-36s %10.6f s\n", "  listing the folder (per sample)",
                zlMeanSeconds(50, [&] {
                    zlGapSampleFiles(scene.ownFileTarget(folder), zlSAMPLES_ARRANGEMENT_FILES);
                }) / kSamples);
    std::printf("  %-36s %10.6f s\n", "  reading and applying one sample",
                zlMeanSeconds(20, [&] { scene.readGapFile(zlOutsidePath(first), false); }));
    std::printf("  %-36s %10.6f s\n", "  hole values", zlMeanSeconds(20, [&] { scene.updateHoleValues(); }));
    zlAllowRangeSpace(false);
    float rotatedLargest = 0.0f;
    const double rotated = zlMeanSeconds(1, [&] { scene.cloudMaxGap(folder, rotatedLargest); }) / kSamples;
    zlAllowRangeSpace(true);
    std::printf("  %-36s %10.6f s   largest gap %g (%s), %.1f times the range-space form\n",
                "per sample, rotated form", rotated, static_cast<double>(rotatedLargest),
                rotatedLargest == largest ? "the same" : "DIFFERS", rotated / total);
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {60, 100}, runSize);
}
