// Opening and computing a generated two-plate project cold (no caches), warm (the caches of the
// open before) and after a save of the project in place, side by side: a save must not cost the
// next open its caches. Runs alternate between the thread counts; each time is the minimum
// over its repetitions, with the CPU time (user + system) of that run and the load average.
//
// Usage: bench_reopen [sizes] [threads] [repetitions] [cold repetitions]
//   defaults: "60,100" "1,8" 3 3; a cold open of 2x(100x100) takes minutes, so fewer cold
//   repetitions may be asked for.
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "examples/example_project.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/thread_count_scope.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace
{

struct Run {
    double wall = 1e300;
    double cpu = 0.0;
    int count = 0;
};

// Opens the project into a new scene and computes its net; the scene stays for a save.
bool openAndCompute(const QString& path, std::unique_ptr<zlNetScene>& scene, Run& run)
{
    scene.reset();
    const double cpu = zlProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    scene = std::make_unique<zlNetScene>();
    const bool done =
        scene->openProject(path) == 0 && scene->netSet->computeNet(scene->netSet->baseNet.get());
    // The cache files written beside the computation belong to this open.
    if (scene->calculation)
        scene->calculation->waitForCacheFiles();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (wall < run.wall) {
        run.wall = wall;
        run.cpu = zlProcessCpuSeconds() - cpu;
    }
    ++run.count;
    return done;
}

QList<int> numbers(const char* text)
{
    QList<int> out;
    for (const QString& part : QString::fromLatin1(text).split(',', Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QList<int> sizes = numbers(argc > 1 ? argv[1] : "60,100");
    const QList<int> threadCounts = numbers(argc > 2 ? argv[2] : "1,8");
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 3;
    const int coldRepetitions = argc > 4 ? std::atoi(argv[4]) : repetitions;
    std::printf("%-12s %7s %18s %18s %18s %9s %11s\n", "plates", "threads", "cold s (CPU)", "warm s (CPU)",
                "after save s (CPU)", "after/warm", "load 1, 5");
    for (const int n : sizes) {
        QTemporaryDir dir;
        zlQuietHost host;
        host.folder = dir.path();
        host.temp = dir.path();
        zlSetHost(&host);
        zlExampleOptions options;
        options.gridSize = n;
        if (!zlWriteExampleProject(options, dir.path())) {
            std::printf("2x(%dx%d): the example cannot be written\n", n, n);
            return 1;
        }
        const QString path = zlExampleProjectPath(options, dir.path());
        std::map<int, Run> cold, warm, afterSave;
        std::unique_ptr<zlNetScene> scene;
        bool ok = true;
        for (int r = 0; r < repetitions && ok; ++r)
            for (const int t : threadCounts) {
                const zlThreadCountScope threads(t);
                if (r < coldRepetitions || !scene) {
                    scene.reset();
                    QDir(dir.filePath("calc_tmp")).removeRecursively();
                    ok = ok && openAndCompute(path, scene, cold[t]);
                }
                ok = ok && openAndCompute(path, scene, warm[t]);
                ok = ok && scene->saveProject(path, zlNetScene::SAVE_IN_PLACE) == 0;
                ok = ok && openAndCompute(path, scene, afterSave[t]);
            }
        scene.reset();
        zlSetHost(nullptr);
        if (!ok) {
            std::printf("2x(%dx%d): an open, computation or save failed\n", n, n);
            return 1;
        }
        for (const int t : threadCounts) {
            // A thread count that had no cold open (all after the first) shows none.
            char coldText[32] = "                 -";
            if (cold[t].count > 0)
                std::snprintf(coldText, sizeof coldText, "%9.2f (%6.1f)", cold[t].wall, cold[t].cpu);
            std::printf(
                "2x(%dx%d)%*s %7d %s %9.2f (%6.1f) %9.2f (%6.1f) %9.2f %11s  [%d cold, %d warm runs]\n", n, n,
                n < 100 ? 3 : 1, "", t, coldText, warm[t].wall, warm[t].cpu, afterSave[t].wall,
                afterSave[t].cpu, afterSave[t].wall / warm[t].wall, zlLoadAverage().c_str(), cold[t].count,
                warm[t].count);
        }
        std::fflush(stdout);
    }
    return 0;
}
