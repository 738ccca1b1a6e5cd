// The runs over a folder of gap samples on generated two-plate projects of n x n nodes per
// plate with 100 and 900 fastened holes, 10 samples each, real driver: the verification of the
// installed fasteners and the forces run. Per run the time per sample and the share of the run
// spent outside the driver's solves. The goal: at most 10 %, not growing with the holes.
//
// Usage: bench_cloud_runs [threads] [sizes...]   (default: 4 threads, size 60)
#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solve_share.h"
#include "solvers/thread_count_scope.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

namespace
{

const int kSamples = 10;

void runProject(int n, int holeCount, int threads)
{
    zlQuietFolderHost host;
    zlExampleOptions options;
    options.gridSize = n;
    options.partNames = QStringList{"wing_cwb", "triform_buttstrap"};
    const int step = n * n / holeCount;
    for (int k = 0; k < holeCount; ++k)
        options.holeNodes.push_back(k * step);
    zlWriteExampleProject(options, host.dir.path());
    std::printf("2 x (%d x %d) nodes, %d holes, %d samples, %d threads\n", n, n, holeCount, kSamples,
                threads);
    zlNetScene scene;
    if (scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0 ||
        !scene.loadLibrary(zlExampleProjectPath(options, host.dir.path()))) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return;
    }
    QDir().mkpath(host.dir.filePath("gaps_TEST"));
    const QString cloud = host.dir.filePath("cloud");
    QDir().mkpath(cloud);
    zlGapSample base;
    scene.initialGaps(base);
    for (int s = 0; s < kSamples; ++s) {
        zlGapSample sample = base;
        for (QVector<float>& record : sample)
            for (float& g : record)
                g *= 0.5f + 0.1f * s;
        scene.setInitialGaps(sample);
        scene.saveRandomGapToBinFile(zlOutsidePath(cloud + QString("/s%1.bin").arg(s, 2, 10, QChar('0'))),
                                     true);
    }
    scene.setInitialGaps(base);
    scene.netSet->computeActive(); // the first computation builds the factors

    zlReportSolveShare("verifyArrangementFolder", scene, kSamples, "sample",
                       [&] { scene.verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, true); });
    zlReportSolveShare("calculateForcesForCloud", scene, kSamples, "sample", [&] {
        scene.calculateForcesForCloud(nullptr, cloud, zlChosenOnCommandLine(host.dir.filePath("forces")),
                                      0.0f);
    });
    zlSetHost(nullptr);
}

void runSize(int n, int threads)
{
    zlThreadCountScope scope(threads);
    for (int holes : {100, 900})
        runProject(n, holes, threads);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {60}, runSize);
}
