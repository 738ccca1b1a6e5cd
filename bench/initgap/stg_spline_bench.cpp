// The side splines at the default grid factor: building a pair from two sides of n points, and
// one rung look-up (a scan over every sample of the first side).
#include "initgap/stg_point_set.h"
#include "initgap/stg_spline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

// Fills both vectors with n matching entries, x running evenly from 0 to 10(n - 1); what the
// caller left in them is dropped.
void side(int n, float y, std::vector<zlV3d>& positions, std::vector<float>& values)
{
    positions.clear();
    values.clear();
    for (int i = 0; i < n; ++i) {
        positions.emplace_back(10.0f * i, y + 0.3f * std::sin(0.7f * i), 0.05f * i);
        values.push_back(0.2f + 0.1f * std::cos(1.3f * i));
    }
}

void BM_BuildPair(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<zlV3d> pa, pb;
    std::vector<float> va, vb;
    side(n, 0.0f, pa, va);
    side(n, 50.0f, pb, vb);
    zlStgInterpolationSettings settings; // grid factor 5000, natural
    for (auto _ : state) {
        // The pair is built anew in each pass, so its construction is what gets timed, while the
        // two sides are made once beforehand.
        zlStgSplinePair pair(pa, va, pb, vb, settings);
        benchmark::DoNotOptimize(pair.first->values.data());
    }
    // With n = 5 and a factor of 5000 this is 4 * 5000 + 1 = 20001.
    state.counters["samples"] = static_cast<double>((n - 1) * settings.splineGridFactor + 1);
}

void BM_ValueAt(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<zlV3d> pa, pb;
    std::vector<float> va, vb;
    side(n, 0.0f, pa, va);
    side(n, 50.0f, pb, vb);
    zlStgInterpolationSettings settings;
    zlStgSplinePair pair(pa, va, pb, vb, settings);
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.37f;
        // The query point stays within the sides' x range: for n = 5 the end is 40, so x restarts
        // at 0 after about 108 steps of 0.37.
        if (x > 10.0f * (n - 1))
            x = 0.0f;
        benchmark::DoNotOptimize(pair.valueAt(zlV3d(x, 20.0f, 0.0f)));
    }
    // One item is one sample, which makes the rates of the two sizes comparable.
    state.SetItemsProcessed(state.iterations() * ((n - 1) * settings.splineGridFactor + 1));
}

} // namespace

BENCHMARK(BM_BuildPair)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueAt)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
