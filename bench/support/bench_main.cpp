// The main of a Google Benchmark program of the core: a batch run on the offscreen platform
// (unless another is set) with C-locale numbers, then the benchmarks the command line selects.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELT_BATCH", "1");
    QApplication app(argc, argv); // the scene's labels are widgets
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
