// The random force test on a generated two-plate project of n x n nodes per plate with 100
// fastened holes, real driver: one trial over a cloud of 10 gap samples (the cloud is evaluated
// with the fasteners' own forces and again after the trial) and 10 trials without the cloud.
// Per run the time per computation and the share of the run spent outside the driver's solves.
// The goal: at most 10 %.
//
// Usage: bench_random_force [threads] [sizes...]   (default: 4 threads, size 60)
#include "../arrange/scaled_samples.h"

#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "foundation/random.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solve_share.h"
#include "solvers/thread_count_scope.h"

#include <cstdio>
#include <functional>

namespace
{

const int kSamples = 10;
const int kTrials = 10;

// A quiet host that answers the cloud folder and the results file.
class AnsweringHost : public zlQuietFolderHost
{
  public:
    QString askFolderName(const QString&, const QString&) override { return cloud; }
    QString askSaveFileName(const QString&, const QString&, const QString&) override { return results; }

    QString cloud;
    QString results;
};

void runSize(int n, int threads)
{
    zlThreadCountScope scope(threads);
    AnsweringHost host;
    const int holeCount = 100;
    zlExampleOptions options;
    options.gridSize = n;
    const int step = n * n / holeCount;
    for (int k = 0; k < holeCount; ++k)
        options.holeNodes.push_back(k * step);
    zlWriteExampleProject(options, host.dir.path());
    std::printf("2 x (%d x %d) nodes, %d fastened holes, %d samples, %d threads\n", n, n, holeCount, kSamples,
                threads);
    zlNetScene scene;
    if (scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return;
    }
    host.cloud = host.dir.filePath("cloud");
    host.results = host.dir.filePath("results.txt");
    zlWriteScaledSamples(scene, host.cloud, kSamples, 0.5f, 0.1f, 2);
    scene.netSet->computeActive(); // the first computation builds the factors

    int failed = 0;
    zlSetRandomState(1);
    zlReportSolveShare("randomForceTest, cloud, 1 trial", scene, 2 * kSamples + 1, "computation",
                       [&] { scene.randomForceTest(failed, 0.2f, 1, 10.0f, false, true); });
    zlReportSolveShare("randomForceTest, 10 trials", scene, kTrials, "computation",
                       [&] { scene.randomForceTest(failed, 0.2f, kTrials, 10.0f, false, false); });
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {60}, runSize);
}
