// Opening a generated two-plate project in a shown main window: wall and CPU time per open and the
// forced window repaints the file readers' progress caused. Needs a display (DISPLAY).
//
// Usage: bench_window_open [n] [opens]   (default n = 30 nodes per plate side, 3 opens)
#include "bench_window.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <memory>

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int n = argc > 1 ? std::atoi(argv[1]) : 30;
    const int opens = argc > 2 ? std::atoi(argv[2]) : 3;

    zlExampleOptions options;
    options.gridSize = n;
    const QString path = zlBenchWriteProject(options, dir.path(), "bench_window_open");
    if (path.isEmpty())
        return 1;

    auto window = zlBenchWindow(dir.path());
    window->resize(1200, 900);
    window->show();
    QApplication::processEvents();

    std::printf("project: 2 x (%d x %d) nodes\n", n, n);
    for (int k = 0; k < opens; ++k) {
        const int repaints = zlWinMain::forcedRepaintCount;
        const std::clock_t cpu = std::clock();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = window->onActionOpenProject(path);
        QApplication::processEvents();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double used = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        std::printf("open %d: %s  wall %8.3f s  cpu %8.3f s  forced repaints %d\n", k + 1,
                    ok ? "ok" : "FAILED", wall, used, zlWinMain::forcedRepaintCount - repaints);
    }
    return 0;
}
