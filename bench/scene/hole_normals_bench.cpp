// The reset of the hole normals from the net nodes: the indexed form (nodes bucketed by
// position) against the scan of every node for every hole.
#include "calc/fixture_terms.h"
#include "scene/net_scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// n holes and 10 n nodes (pairs of nodes in 5 n complex nodes) on a plate of spacing 1; every
// tenth node lies on a hole.
std::unique_ptr<zlNetScene> plateScene(int n)
{
    auto scene = std::make_unique<zlNetScene>();
    const int side = 1000;
    for (int c = 0; c < 5 * n; ++c) {
        zlComplexNode record;
        for (int k = 0; k < 2; ++k) {
            const int i = 2 * c + k;
            zlNetNode node;
            node.position = zlV3d(float(i % side), float(i / side), 0.0f);
            node.normal = zlV3d(0.0f, 0.0f, 1.0f);
            record.nodeIndices.append(scene->nodes.append(node));
        }
        scene->complexNodes.append(record);
    }
    for (int h = 0; h < n; ++h) {
        auto* hole = new zlHoleTerm;
        const int i = 10 * h;
        hole->pivotPosition = zlV3d(float(i % side), float(i / side), 0.0005f);
        hole->partIndices = {0, 1};
        hole->startPositions = {hole->pivotPosition, hole->pivotPosition};
        scene->holes.append(hole);
    }
    return scene;
}

void reset(benchmark::State& state, zlSearchForm form)
{
    auto scene = plateScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene->resetHoleNormals(form);
        benchmark::DoNotOptimize(scene->holes.first()->normal);
    }
    state.SetComplexityN(state.range(0));
}

void BM_ResetHoleNormalsIndexed(benchmark::State& state)
{
    reset(state, zlSEARCH_INDEXED);
}

void BM_ResetHoleNormalsScanning(benchmark::State& state)
{
    reset(state, zlSEARCH_LITERAL);
}

BENCHMARK(BM_ResetHoleNormalsIndexed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ResetHoleNormalsScanning)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
