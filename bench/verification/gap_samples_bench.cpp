// The per-sample work of the runs over gap samples on generated two-plate projects of n x n
// nodes per plate: reading and applying a sample file, collecting the gaps of a 50-point
// selection (indexed filter beside the list scan) and their class histogram, each against one
// real computation of the active net. The goal: every step under 1 % of the computation.
//
// Usage: bench_gap_samples [threads] [sizes...]   (default: 4 threads, sizes 60 100)
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/selection_filter.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/thread_count_scope.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

// Mean seconds of one call over reps calls.
double seconds(int reps, const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

void line(const char* step, double s, double base)
{
    std::printf("  %-44s %12.6f s   %8.4f %% of the computation\n", step, s,
                base > 0.0 ? 100.0 * s / base : 0.0);
}

// The collection as it was written before the flags: a scan of the selection per complex node.
void collectLiteral(const zlNetScene& scene, const zlCalcNet& net, QVector<float>& gaps)
{
    for (int c : net.complexNodeIndices()) {
        const zlComplexNode& record = scene.complexNodes.at(c);
        if (!zlSelectionFilter::takesLiteral(scene, record.ownIndex))
            continue;
        for (const zlComplexNodePair& pair : record.pairs)
            gaps.append(pair.computedGap);
    }
}

void runSize(int n, int threads)
{
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    zlExampleOptions options;
    options.gridSize = n;
    zlWriteExampleProject(options, host.dir.path());
    std::printf("2 x (%d x %d) nodes, %d threads\n", n, n, threads);
    zlNetScene scene;
    if (scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return;
    }
    scene.netSet->computeActive(); // the first one builds the factors
    scene.calculationNeeded = true;
    const auto start = std::chrono::steady_clock::now();
    scene.netSet->computeActive();
    const double compute = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-44s %12.6f s   (%d complex nodes)\n", "computeActive", compute,
                scene.complexNodes.size());

    const QString file = host.dir.filePath(QStringLiteral("sample.bin"));
    scene.saveRandomGapToBinFile(zlOutsidePath(file), true);
    line("read and apply one sample", seconds(50, [&] { scene.readGapFile(zlOutsidePath(file), false); }),
         compute);

    scene.subAreaSelectionOn = true;
    scene.selectedSubAreas.clear();
    for (int k = 0; k < 50; ++k)
        scene.selectedSubAreas.append((k * 7919) % scene.complexNodes.size());
    const zlCalcNet& net = *scene.netSet->activeNet();
    QVector<float> gaps;
    line("collectGaps, 50-point selection",
         seconds(200,
                 [&] {
                     gaps.clear();
                     net.collectGaps(gaps, -5);
                 }),
         compute);
    line("  the same by list scans",
         seconds(200,
                 [&] {
                     gaps.clear();
                     collectLiteral(scene, net, gaps);
                 }),
         compute);
    QVector<int> counts;
    line("gapHistogram of the selection", seconds(200, [&] { scene.gapHistogram(gaps, counts, 2.0f); }),
         compute);
    scene.subAreaSelectionOn = false;
    QVector<float> all;
    net.collectGaps(all, -5);
    line("gapHistogram of every gap", seconds(50, [&] { scene.gapHistogram(all, counts, 2.0f); }), compute);
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {60, 100}, runSize);
}
