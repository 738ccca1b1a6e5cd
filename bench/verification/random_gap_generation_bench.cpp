// The random gap generator: 50 samples over 20,000 points. Times the field per sample, beside a
// numpy float32 evaluation of the same sums started in the same run (goal: within 1.5 times),
// and the writing of a sample (binary sample and text copy of the net) beside it.
//
// Usage: bench_random_gap_generation [points] [samples]   (default: 20000 50)
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "examples/example_project.h"
#include "foundation/random.h"
#include "mean_seconds.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "verification/gap_generation.h"
#include "verification/random_gap_field.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdio>

#ifndef ZELT_BENCH_SOURCE_DIR
#define ZELT_BENCH_SOURCE_DIR "."
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 50;

    // The points of a square grid with 5 mm spacing, as the numpy script lays them.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    QVector<zlV3d> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = zlV3d(static_cast<float>(i % side) * 5.0f, static_cast<float>(i / side) * 5.0f, 0.0f);

    zlSetRandomState(1);
    QVector<float> f;
    const double field = zlMeanSeconds(samples, [&] { zlRandomGapField(points, 0.0025f, 0.0025f, 5.0f, f); });
    std::printf("%d points, %d samples\n", n, samples);
    std::printf("  %-40s %10.6f s per sample\n", "zlRandomGapField", field);

    QProcess numpy;
    numpy.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(ZELT_BENCH_SOURCE_DIR "/random_gap_field_numpy.py"), QString::number(n),
                 QString::number(samples)});
    if (numpy.waitForFinished(-1) && numpy.exitCode() == 0) {
        const QStringList out = QString::fromLatin1(numpy.readAllStandardOutput()).split(' ');
        const double reference = out.value(0).toDouble();
        std::printf("  %-40s %10.6f s per sample   ratio %.2f (goal <= 1.5)\n", "numpy float32, same sums",
                    reference, reference > 0.0 ? field / reference : 0.0);
        // The first field's first value from the numpy sums against the program's, from state 1.
        zlSetRandomState(1);
        for (int s = 0; s < samples; ++s)
            zlRandomGapField(points, 0.0025f, 0.0025f, 5.0f, f);
        std::printf("  %-40s %.9g vs %.9g\n", "last field, first value", f.value(0), out.value(1).toDouble());
    } else {
        std::printf("  numpy script did not run: %s\n", numpy.readAllStandardError().constData());
    }

    // The writing of one sample on a generated two-plate project of about n points.
    zlQuietFolderHost host;
    zlExampleOptions options;
    options.gridSize = std::min(zlExampleMaxGridSize, static_cast<int>(std::ceil(std::sqrt(n / 2.0))));
    zlWriteExampleProject(options, host.dir.path());
    zlNetScene scene;
    if (scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return 0;
    }
    int k = 0;
    zlCloudFolder cloud;
    cloud.in = scene.ownFilesFolder();
    cloud.name = QStringLiteral("cloud");
    QDir(host.dir.path()).mkpath(cloud.name);
    const double write = zlMeanSeconds(samples, [&] {
        zlWriteGeneratedSample(scene, cloud, QStringLiteral("testGap_%1.bin").arg(k),
                               QStringLiteral("txtgap%1").arg(k));
        ++k;
    });
    std::printf("  %-40s %10.6f s per sample   (%d complex nodes)\n", "writing sample and text copy", write,
                scene.complexNodes.size());
    zlSetHost(nullptr);
    return 0;
}
