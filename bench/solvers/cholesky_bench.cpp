// Block Cholesky factorisation and SPD inverse against LAPACK dpotrf / dtrtri / dpotri of
// OpenBLAS on the same matrices and thread counts (a row-major lower triangle is LAPACK's
// column-major upper triangle, so no copy is made). Counters report GFLOP/s (factorisation
// n^3/3, inverse factor n^3/3, SPD inverse n^3 flops).
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <benchmark/benchmark.h>
#include <lapacke.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Times block Cholesky factorisation and SPD inversion against the LAPACK routines on identical
// seeded matrices. Argument triples from the size functions pick block size, block count and
// threading; each benchmark sets its own library's thread count, builds its input before the timed
// loop and passes its flop count to setFlops. The LAPACK routines overwrite their input, so their
// loops also time a fresh copy.
extern "C" void openblas_set_num_threads(int);

namespace
{

// A symmetric, strongly diagonally dominant (so positive definite) matrix.
std::vector<double> spdMatrix(int n, uint64_t seed)
{
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    uint64_t s = seed;
    auto next = [&]() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 53 bits, which a double holds exactly; dividing by 2^53 gives
        // [0, 1), then scaling gives [-1, 1). A shifted value of 2^52 becomes 0.
        return static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            const double v = next();
            a[static_cast<std::size_t>(i) * n + j] = v;
            a[static_cast<std::size_t>(j) * n + i] = v;
        }
    // Replaces the random diagonal. The n - 1 other entries of a row have magnitude at most 1, so
    // for n = 500 they sum to at most 499 against 501.
    for (int i = 0; i < n; ++i)
        a[static_cast<std::size_t>(i) * n + i] = n + 1.0;
    return a;
}

int threadsOf(const benchmark::State& state)
{
    return state.range(2) == 0 ? 1 : zlProcessorCount();
}

// range(0) = block size, range(1) = block count, range(2) = 0 for one thread, 1 for all cores.
void setFlops(benchmark::State& state, double perBlockCubes)
{
    const double n = static_cast<double>(state.range(0));
    const double flops = perBlockCubes * n * n * n * static_cast<double>(state.range(1));
    // The count covers one iteration; the flag multiplies it by the iterations and divides by the
    // elapsed time. One block of 1000 at 1/3 is 0.333 Gflop, so 10 ms per iteration reports about
    // 33.
    state.counters["GFLOPS"] =
        benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = threadsOf(state);
}

void zeltFactorBlocks(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    zlThreadCountScope threads(threadsOf(state));
    zlQuadraticProblem problem;
    for (int b = 0; b < count; ++b) {
        problem.blocks.emplace_back(new zlDenseMatrix(m, m));
        // Seed 7 + b makes the blocks differ from each other yet match those of lapackBlocks.
        problem.blocks.back()->values = spdMatrix(m, 7 + b);
        problem.blockSizes.push_back(m);
    }
    problem.blockCount = count;
    problem.size = m * count;
    // The first call maps the pages of the new work matrices; later calls reuse them.
    zlFactorBlocks(problem);
    for (auto _ : state)
        benchmark::DoNotOptimize(zlFactorBlocks(problem));
    // One third for the factor plus one third for its inverse, the same work as lapackBlocks with
    // inverse set.
    setFlops(state, 2.0 / 3.0);
}

// dpotrf on each block, followed by dtrtri when the inverse factor is wanted too.
void lapackBlocks(benchmark::State& state, bool inverse)
{
    const int m = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    openblas_set_num_threads(threadsOf(state));
    std::vector<std::vector<double>> blocks;
    for (int b = 0; b < count; ++b)
        blocks.push_back(spdMatrix(m, 7 + b));
    std::vector<double> work;
    for (auto _ : state) {
        for (int b = 0; b < count; ++b) {
            // dpotrf leaves the factor in work, so each pass must start from the original block.
            // The copy costs n^2 against n^3 work.
            work = blocks[b];
            LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'U', m, work.data(), m);
            // Inverts the triangle dpotrf has just left, so it must run second; 'N' means the
            // diagonal is not taken as ones.
            if (inverse)
                LAPACKE_dtrtri(LAPACK_COL_MAJOR, 'U', 'N', m, work.data(), m);
            benchmark::DoNotOptimize(work.data());
        }
    }
    setFlops(state, inverse ? 2.0 / 3.0 : 1.0 / 3.0);
}

void lapackFactorBlocks(benchmark::State& state)
{
    lapackBlocks(state, true);
}

void lapackCholesky(benchmark::State& state)
{
    lapackBlocks(state, false);
}

void zeltCholesky(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    zlThreadCountScope threads(threadsOf(state));
    std::vector<zlDenseMatrix> blocks;
    std::vector<const zlDenseMatrix*> pointers;
    for (int b = 0; b < count; ++b) {
        blocks.emplace_back(m, m);
        blocks.back().values = spdMatrix(m, 7 + b);
    }
    // Addresses are taken only once every block is in place, since a growing vector may move its
    // elements.
    for (const auto& b : blocks)
        pointers.push_back(&b);
    const std::vector<int> sizes(count, m);
    zlDenseMatrix l = zlDenseMatrix::packed(m * count);
    for (auto _ : state)
        benchmark::DoNotOptimize(zlBlockCholesky(sizes, pointers, l));
    setFlops(state, 1.0 / 3.0);
}

void zeltInvertSpd(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    zlThreadCountScope threads(threadsOf(state));
    zlDenseMatrix a(n, n);
    a.values = spdMatrix(n, 7);
    zlDenseMatrix b(n, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(zlInvertSpd(n, a, b));
    setFlops(state, 1.0);
}

void lapackInvertSpd(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    openblas_set_num_threads(threadsOf(state));
    const std::vector<double> a = spdMatrix(n, 7);
    std::vector<double> work;
    for (auto _ : state) {
        work = a;
        LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'U', n, work.data(), n);
        // Needs the factor from dpotrf and fills only the same triangle of the inverse.
        LAPACKE_dpotri(LAPACK_COL_MAJOR, 'U', n, work.data(), n);
        benchmark::DoNotOptimize(work.data());
    }
    setFlops(state, 1.0);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int all : {0, 1}) {
        for (int n : {500, 1000, 2000, 4000})
            b->Args({n, 1, all});
        // Eight blocks of 500 have total order 4000 but 64 times fewer flops than one block of
        // 4000.
        b->Args({500, 8, all});
    }
    // Wall time is needed because the default main-thread CPU time would miss work done on other
    // threads.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The block count must stay 1: the inversions handle one matrix, but setFlops still multiplies by
// that argument.
void spdSizes(benchmark::internal::Benchmark* b)
{
    for (int all : {0, 1})
        for (int n : {500, 1000, 2000, 4000})
            b->Args({n, 1, all});
    // A full matrix of this order takes 512 MB.
    b->Args({8000, 1, 0});
    b->Args({8000, 1, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(zeltCholesky)->Apply(sizes);
BENCHMARK(lapackCholesky)->Apply(sizes);
BENCHMARK(zeltFactorBlocks)->Apply(sizes);
BENCHMARK(lapackFactorBlocks)->Apply(sizes);
BENCHMARK(zeltInvertSpd)->Apply(spdSizes);
BENCHMARK(lapackInvertSpd)->Apply(spdSizes);

BENCHMARK_MAIN();
