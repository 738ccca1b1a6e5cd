// Saving an open project in place: the project given is opened once and saved as many times as
// asked, each save timed; prints the fastest save in seconds and the syncs of one save.
//
// Usage: bench_save_project <project file> [saves]   (default 1)
#include "foundation/file_bytes.h"
#include "quiet_host.h"
#include "scene/net_scene.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_save_project <project file> [saves]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int saves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    zlQuietHost host;
    host.folder = path.left(path.lastIndexOf('/'));
    zlSetHost(&host);
    zlNetScene scene;
    if (scene.openProject(path) != 0) {
        std::fprintf(stderr, "bench_save_project: %s does not open\n", argv[1]);
        return 1;
    }
    double fastest = 1e30;
    long syncs = 0;
    for (int i = 0; i < saves; ++i) {
        const long before = zlSyncCount();
        const auto start = std::chrono::steady_clock::now();
        if (scene.saveProject(path, 0) != 0) {
            std::fprintf(stderr, "bench_save_project: the save failed\n");
            return 1;
        }
        fastest = std::min(fastest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        syncs = zlSyncCount() - before;
    }
    std::printf("%.4f %ld\n", fastest, syncs);
    return 0;
}
