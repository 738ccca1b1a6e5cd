// The default-fastener table built from the holes: the indexed build (sort of size and index
// pairs) against the build that finds each hole's index by scanning the hole list.
#include "calc/fixture_terms.h"
#include "default_fastener_table_literal.h"
#include "foundation/random.h"
#include "scene/net_scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// A scene with n holes of a few dozen sizes, ties and near ties among them.
std::unique_ptr<zlNetScene> sceneWithHoles(int n)
{
    auto scene = std::make_unique<zlNetScene>();
    zlSetRandomState(777u);
    for (int i = 0; i < n; ++i) {
        auto* h = new zlHoleTerm;
        const int r = zlRandom();
        h->size = 2.0f + 0.2f * float(r % 40) + float(zlRandom() % 3) * 4e-6f;
        scene->holes.append(h);
    }
    return scene;
}

void BM_IndexedBuild(benchmark::State& state)
{
    auto scene = sceneWithHoles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene->buildDefaultFastenerTable();
        benchmark::DoNotOptimize(scene->defaultFasteners.size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ScanningBuild(benchmark::State& state)
{
    auto scene = sceneWithHoles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        zlBuildDefaultFastenerTableLiteral(*scene);
        benchmark::DoNotOptimize(scene->defaultFasteners.size());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_IndexedBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_ScanningBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace
