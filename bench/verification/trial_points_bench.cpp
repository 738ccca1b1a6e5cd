// The start of a verification (the class bounds and the selection of complex nodes) with a
// trial-point file of 6000 points whose radius takes in every node, on a generated two-plate
// project of 2 x (28 x 28) nodes: wall and CPU time of the start, the growth of the peak memory
// it causes and the bytes it appends to the trace file. Minimum of three runs.
//
// Usage: bench_trial_points [points] [copy of the trace]   (default 6000, no copy)
#include "examples/example_project.h"
#include "quiet_host.h"
#include "scene/net_scene.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int points = argc > 1 ? std::atoi(argv[1]) : 6000;
    zlQuietFolderHost host;
    zlExampleOptions options;
    options.gridSize = 28;
    if (!zlWriteExampleProject(options, host.dir.path()))
        return 1;
    zlNetScene scene;
    if (scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0)
        return 1;
    QDir().mkpath(host.dir.filePath("gaps_TEST"));
    QByteArray trial;
    for (int k = 0; k < points; ++k)
        trial += QByteArray::number(k % 97) + " " + QByteArray::number(k % 89) + " 0 1e4\r\n";
    QFile file(host.dir.filePath("gaps_TEST/trialPointsVerifyGap.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(trial) != trial.size())
        return 1;
    file.close();
    QDir::setCurrent(host.dir.path());
    std::printf("2 x (28 x 28) nodes, %d trial points (%lld bytes)\n", points,
                static_cast<long long>(trial.size()));

    double bestWall = 1e300;
    double bestCpu = 1e300;
    const long before = peakKilobytes();
    qint64 traceBytes = 0;
    for (int run = 0; run < 3; ++run) {
        QFile::remove("nearestCnodeTry.txt");
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpu = std::clock();
        if (!scene.verifyGapBounds())
            return 1;
        bestCpu = std::min(bestCpu, double(std::clock() - cpu) / CLOCKS_PER_SEC);
        bestWall = std::min(bestWall,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        traceBytes = QFileInfo("nearestCnodeTry.txt").size();
    }
    if (argc > 2) {
        QFile::remove(QString::fromLocal8Bit(argv[2]));
        QFile::copy("nearestCnodeTry.txt", QString::fromLocal8Bit(argv[2]));
    }
    std::printf("  verifyGapBounds: %.3f s wall, %.3f s CPU (min of 3); peak memory +%ld MB; trace %.1f MB, "
                "%d complex nodes selected\n",
                bestWall, bestCpu, (peakKilobytes() - before) / 1024, traceBytes / 1048576.0,
                static_cast<int>(scene.selectedSubAreas.size()));
    zlSetHost(nullptr);
    return 0;
}
