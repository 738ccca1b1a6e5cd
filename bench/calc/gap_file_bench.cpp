// Reading a gap net file of a million rows into a net of two parts of n x n nodes, each node of
// part 0 paired with the node of part 1 at the same place (as the example project pairs them); the
// rows go over the n x n pairs again and again until the file has its rows (each row after the
// first round sets the gaps of a known pair), so that what is timed is the reader's own work and
// not the growth of the net. Two row forms, as the reader takes them:
//  - "initial": two node identifiers and a gap, as the example writer and users write them;
//  - "written": both nodes' coordinates before the gap, as the program writes a net's gaps
//    (read with displacements).
// Each row of the table is the fastest of the repetitions: the wall and CPU seconds of the read
// alone (the net is read from its structure file before, untimed) and the memory the read adds at
// its peak over what the process held before it (peak RSS, reset before the read), with the RSS
// it still holds after, and the load average. The scene is built anew for every read.
//
// Usage: bench_gap_file [n] [rows] [repetitions]   defaults: 100, 1000000 and 3 (n = 1000 gives a
// net of a million pairs, each row its own contact point)
#include "calc/calc_net.h"
#include "net_text_builder.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "test_scene.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <malloc.h>

namespace
{

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// Sets the peak RSS back to the RSS now (Linux 4.0 on); false where the system does not allow it.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// A scene of two parts in one sub-area with one net read from the structure file.
std::unique_ptr<zlTestScene> sceneOf(const QString& structure)
{
    auto test = std::make_unique<zlTestScene>();
    test->nameParts({QStringLiteral("p0"), QStringLiteral("p1")});
    test->addSubArea(0, {0, 1});
    if (test->addNet(true)->readStructureFile(structure, 1) != 0)
        fail("the structure file is not read");
    return test;
}

struct Run {
    double wall = 1e300;
    double cpu = 0.0;
    long peakKb = 0;
    long keptKb = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELT_BATCH", "1");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 3;
    if (n < 2 || n > 4000 || rows < 1 || repetitions < 1)
        fail("usage: bench_gap_file [n] [rows] [repetitions]");
    QTemporaryDir dir;

    // Node ids r * n + c + 1 in both parts, 10 mm apart, part 1 3 mm below part 0.
    const QString structure = dir.filePath("net.txt");
    {
        QVector<zlTestNetNode> nodes;
        nodes.reserve(2 * n * n);
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < n * n; ++k) {
                zlTestNetNode node;
                node.id = k + 1;
                node.position =
                    zlV3d(10.0f * float(k % n + 1), 10.0f * float(k / n + 1), p == 0 ? 0.0f : -3.0f);
                node.part = p;
                nodes.append(node);
            }
        QFile f(structure);
        if (!f.open(QIODevice::WriteOnly) || f.write(zlStructureText(nodes, {})) < 0)
            fail("the structure file cannot be written");
    }
    const char* const forms[] = {"initial", "written"};
    QString gapFiles[2];
    qint64 lines[2] = {0, 0};
    for (int form = 0; form < 2; ++form) {
        QByteArray text = "SubAreaId = 0\r\nPartId1 = 0\r\nPartId2 = 1\r\n";
        char row[160];
        for (int j = 0; j < rows; ++j) {
            const int k = j % (n * n);
            const double x = 10.0 * (k % n + 1), y = 10.0 * (k / n + 1);
            const double gap = 0.1 + 0.4 * double((k * 7919) % 1000) / 1000.0;
            if (form == 0)
                std::snprintf(row, sizeof row, "%d  %d %g\r\n", k + 1, k + 1, gap);
            else
                std::snprintf(row, sizeof row, "%d  %d %g  %g  %g  %g  %g  %g  %g\r\n", k + 1, k + 1, x, y,
                              0.0, x, y, -3.0, gap);
            text += row;
        }
        text += "\r\n";
        lines[form] = text.count('\n');
        gapFiles[form] = dir.filePath(QStringLiteral("gaps_%1.dat").arg(forms[form]));
        QFile f(gapFiles[form]);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            fail("a gap file cannot be written");
    }

    Run runs[2];
    bool peaks = true;
    for (int r = 0; r < repetitions; ++r)
        for (int form = 0; form < 2; ++form) {
            const std::unique_ptr<zlTestScene> s = sceneOf(structure);
            malloc_trim(0);
            peaks = resetPeak() && peaks;
            const long before = statusKb("VmRSS");
            const double cpu = zlProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            if (s->base()->readGapNetFile(gapFiles[form], false) != 0)
                fail("the gap file is not read");
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Run& run = runs[form];
            if (wall < run.wall) {
                run.wall = wall;
                run.cpu = zlProcessCpuSeconds() - cpu;
            }
            const long peak = statusKb("VmHWM") - before;
            const long kept = statusKb("VmRSS") - before;
            run.peakKb = r == 0 ? peak : std::min(run.peakKb, peak);
            run.keptKb = r == 0 ? kept : std::min(run.keptKb, kept);
            if (s->scene.complexNodes.size() != std::min(rows, n * n))
                fail("the contact points are not those of the file");
        }
    std::printf("%-8s %10s %9s %9s %13s %13s %11s\n", "form", "lines", "wall s", "CPU s", "peak MB added",
                "MB kept after", "load 1, 5");
    for (int form = 0; form < 2; ++form)
        std::printf("%-8s %10lld %9.3f %9.3f %13.1f %13.1f %11s\n", forms[form],
                    static_cast<long long>(lines[form]), runs[form].wall, runs[form].cpu,
                    peaks ? runs[form].peakKb / 1024.0 : -1.0, runs[form].keptKb / 1024.0,
                    zlLoadAverage().c_str());
    std::printf("(%d repetitions, the fastest; memory: the least of them)\n", repetitions);
    return 0;
}
