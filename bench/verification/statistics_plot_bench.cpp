// The statistics plot of forces by fastener groups for a forces info file of 1000 and 4000 hole
// diameters with 20 samples: wall and CPU time to draw the groups, to draw them again over the
// first drawing (the Update button) and to close the dialog. Minimum of three runs each.
//
// Usage: bench_statistics_plot [diameters...]   (default 1000 4000)
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "script/script_manager.h"
#include "verification/win_dialog_plot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace
{

struct Times {
    double wall = 1e300;
    double cpu = 1e300;
};

void measure(Times& t, const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();
    work();
    t.cpu = std::min(t.cpu, double(std::clock() - cpu) / CLOCKS_PER_SEC);
    t.wall =
        std::min(t.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void runDiameters(int n)
{
    zlQuietFolderHost host;
    QDir().mkpath(host.dir.filePath("gaps_TEST"));
    QByteArray text = "\r\n\r\nNEW TEST:\r\n/p/cloud\r\nDelta = 0.1\r\nNumFast = 3\r\nd ";
    for (int g = 0; g < n; ++g)
        text += QByteArray::number(1.0 + 0.001 * g) + "  ";
    text += "\r\n";
    for (int s = 0; s < 20; ++s) {
        text += "s" + QByteArray::number(s) + ".bin";
        for (int g = 0; g < n; ++g)
            text += "  " + QByteArray::number((s * 7 + g) % 50) + ".000";
        text += "\r\n";
    }
    QFile file(host.dir.filePath("gaps_TEST/_forces_INFO.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return;
    file.close();
    zlNetScene scene;
    zlQMZScriptManager manager; // the dialog's Update button finds the scene through it
    manager.setScene(&scene);
    Times first, again, close;
    for (int run = 0; run < 3; ++run) {
        auto* dialog = new zlWinDialogPlot;
        dialog->plotTypeBox()->setCurrentIndex(2);
        measure(first, [&] { dialog->plotForceInfo(scene, "force", "cases"); });
        measure(again, [&] { dialog->onButtonUpload(); });
        measure(close, [&] { delete dialog; });
    }
    std::printf("%5d diameters (%lld bytes): draw %.3f s wall %.3f s CPU, draw again %.3f s wall %.3f s CPU, "
                "close %.3f s wall %.3f s CPU\n",
                n, static_cast<long long>(text.size()), first.wall, first.cpu, again.wall, again.cpu,
                close.wall, close.cpu);
    manager.setScene(nullptr);
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 4000};
    for (int n : sizes)
        runDiameters(n);
    return 0;
}
