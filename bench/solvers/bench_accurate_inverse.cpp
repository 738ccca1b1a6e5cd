// Time of the accurate inverse against LAPACK dgetrf + dgetri on well-conditioned random matrices.
// Arguments: n and the thread count (OpenMP for ours, OpenBLAS's own for LAPACK).
#include "solvers/accurate_inverse.h"

#include <benchmark/benchmark.h>
#include <cblas.h>
#include <lapacke.h>
#include <omp.h>

#include <cstdint>
#include <vector>

namespace
{

// A diagonally weighted random matrix from a fixed 64-bit LCG (the data only has to be the same
// for both methods).
std::vector<double> testMatrix(int n)
{
    std::vector<double> a(std::size_t(n) * n);
    std::uint64_t state = 12345;
    for (auto& v : a) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        v = double(state >> 11) / double(1ULL << 53) - 0.5;
    }
    for (int i = 0; i < n; ++i)
        a[std::size_t(i) * n + i] += n;
    return a;
}

void BM_AccurateInverse(benchmark::State& state)
{
    const int n = int(state.range(0));
    omp_set_num_threads(int(state.range(1)));
    const std::vector<double> a = testMatrix(n);
    std::vector<double> r0(a.size()), r1(a.size());
    for (auto _ : state) {
        const int code = zlInvertAccurateValues(n, a.data(), r0.data(), r1.data(), nullptr);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(r0.data());
    }
}

void BM_LuInverse(benchmark::State& state)
{
    const int n = int(state.range(0));
    omp_set_num_threads(int(state.range(1)));
    const std::vector<double> a = testMatrix(n);
    std::vector<double> x(a.size());
    for (auto _ : state) {
        const int code = zlInvertLuValues(n, a.data(), x.data());
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(x.data());
    }
}

void BM_LapackInverse(benchmark::State& state)
{
    const int n = int(state.range(0));
    openblas_set_num_threads(int(state.range(1)));
    const std::vector<double> a = testMatrix(n);
    std::vector<double> x(a.size());
    std::vector<lapack_int> pivots(n);
    for (auto _ : state) {
        x = a;
        lapack_int info = LAPACKE_dgetrf(LAPACK_ROW_MAJOR, n, n, x.data(), n, pivots.data());
        info += LAPACKE_dgetri(LAPACK_ROW_MAJOR, n, x.data(), n, pivots.data());
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(x.data());
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 3})
        for (int n : {200, 500, 1000})
            b->Args({n, threads});
    // The sizes of the plate problems' relative builds, on one and eight threads.
    for (int threads : {1, 8})
        for (int n : {2000, 4000})
            b->Args({n, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_AccurateInverse)->Apply(sizes);
BENCHMARK(BM_LuInverse)->Apply(sizes);
BENCHMARK(BM_LapackInverse)->Apply(sizes);

BENCHMARK_MAIN();
