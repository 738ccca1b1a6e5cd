// The command layer of the main job against the computation it runs: "-install" lines of one hole
// each, cycling over the holes of a generated two-plate project whose holes all hold fasteners,
// each replacing the hole's fastener by its default one and running Calculate with a full solve,
// timed beside one Calculate alone on the same fasteners.
//
// Usage: bench_main_job [n] [commands]   (default n = 16 nodes per plate side, 1000 commands)
#include "bench_window.h"
#include "examples/example_project.h"
#include "mainwindow/application_main.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

double seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The default scene calls, with the time spent in the computation summed.
class TimedCalls : public zlSceneCalls
{
  public:
    bool computeAndSave(zlNetScene& scene) override
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = zlSceneCalls::computeAndSave(scene);
        computing += seconds(start);
        ++runs;
        return ok;
    }
    double computing = 0.0;
    int runs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int n = argc > 1 ? std::atoi(argv[1]) : 16;
    const int commands = argc > 2 ? std::atoi(argv[2]) : 1000;

    zlExampleOptions options;
    options.gridSize = n;
    options.installFasteners = false;
    const QString path = zlBenchWriteProject(options, dir.path(), "bench_main_job");
    if (path.isEmpty())
        return 1;

    auto window = zlBenchWindow(dir.path());
    auto timedCalls = std::make_unique<TimedCalls>();
    TimedCalls* timed = timedCalls.get();
    window->setSceneCalls(std::move(timedCalls));
    auto* scene = new zlNetScene(window->view());
    if (scene->openProject(path) != 0 || !scene->loadLibrary(path)) {
        std::fprintf(stderr, "bench_main_job: cannot open the project\n");
        delete scene;
        return 1;
    }
    window->view()->scene = scene;
    const int holes = scene->holes.size();

    QByteArray lines;
    for (int h = 0; h < holes; ++h) {
        const QString list = dir.path() + QString("/hole%1.slv").arg(h);
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(h)) < 0)
            return 1;
    }
    for (int k = 0; k < commands; ++k)
        lines += "-install=" + (dir.path() + QString("/hole%1.slv").arg(k % holes)).toLocal8Bit() + "\r\n";
    const QString commandFile = dir.path() + "/commands.txt";
    QFile file(commandFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size())
        return 1;
    file.close();

    // Every hole gets its fastener first, so that the commands below replace fasteners and every
    // Calculate solves the same problem as the Calculate timed alone.
    zlWindowCommandSink sink(*window);
    QByteArray fill;
    for (int h = 0; h < holes; ++h)
        fill += "-install=" + (dir.path() + QString("/hole%1.slv").arg(h)).toLocal8Bit() + "\r\n";
    const QString fillFile = dir.path() + "/fill.txt";
    QFile fillOut(fillFile);
    if (!fillOut.open(QIODevice::WriteOnly) || fillOut.write(fill) != fill.size())
        return 1;
    fillOut.close();
    if (zlRunCommandLine({"-open=" + fillFile}, sink) != 0)
        return 1;

    // One Calculate with a full solve, the median of five.
    std::vector<double> calculations;
    for (int k = 0; k < 5; ++k) {
        scene->calculationNeeded = true;
        const auto start = std::chrono::steady_clock::now();
        window->onActionCalculate();
        calculations.push_back(seconds(start));
    }
    std::sort(calculations.begin(), calculations.end());
    const double calculate = calculations[calculations.size() / 2];

    timed->computing = 0.0;
    timed->runs = 0;
    const auto start = std::chrono::steady_clock::now();
    const int code = zlRunCommandLine({"-open=" + commandFile}, sink);
    const double perCommand = seconds(start) / commands;
    const double computingPerCommand = timed->computing / commands;

    std::printf("project: %d x %d nodes per plate, %d holes, %d nodes\n", n, n, holes, scene->nodes.size());
    std::printf("one Calculate (full solve, median of 5): %10.3f ms\n", 1e3 * calculate);
    std::printf("one -install line (fastener + Calculate): %10.3f ms  (%d commands, exit code %d)\n",
                1e3 * perCommand, commands, code);
    std::printf("  of which the computation (%d runs):       %10.3f ms\n", timed->runs,
                1e3 * computingPerCommand);
    std::printf("command against one Calculate alone: %+.1f %%\n", 100.0 * (perCommand / calculate - 1.0));
    std::printf("command layer (all but the computation) against one Calculate: %.2f %%\n",
                100.0 * (perCommand - computingPerCommand) / calculate);
    window.reset();
    return code;
}
