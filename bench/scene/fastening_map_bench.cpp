// Reading a fastener map of n two-part holes: the indexed (sub-area, row) look-up against the
// scan of the hole list for every row; and a map with a "HoleScale" line after every row (the
// hole glyphs are built once, at the end, whatever the number of scale lines).
#include "fastening_map_maker.h"
#include "scene/net_scene.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

void readMap(benchmark::State& state, zlSearchForm form, bool scaleEveryRow = false)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.dat"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the map");
            return;
        }
        QByteArray text = zlTwoPartHoleMap(n);
        if (scaleEveryRow)
            text.replace("3.2\r\n", "3.2\r\nHoleScale=1\r\n");
        file.write(text);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<zlNetScene>();
        zlAddPartsAndSubAreas(*scene, 2, {{0, 1}});
        state.ResumeTiming();
        const int result = scene->readFasteningMap(path, 2, 1, form);
        if (result != 0 || scene->holes.size() != n)
            state.SkipWithError("the map was not read whole");
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}

void BM_ReadMapIndexed(benchmark::State& state)
{
    readMap(state, zlSEARCH_INDEXED);
}

void BM_ReadMapScanning(benchmark::State& state)
{
    readMap(state, zlSEARCH_LITERAL);
}

void BM_ReadMapScaleEveryRow(benchmark::State& state)
{
    readMap(state, zlSEARCH_INDEXED, true);
}

BENCHMARK(BM_ReadMapIndexed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadMapScanning)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadMapScaleEveryRow)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
