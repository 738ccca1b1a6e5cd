// Where more threads pay in the range-space active-set solve: the update of the constraint values
// (m values by q columns of D, the loop the solve parallelises above a work size) on 1 and on
// more threads over a range of sizes, and whole solves of plate problems on 1 and more threads,
// alternating, minimum of the rounds.
//
// Usage: bench_range_space_threads [threads] [rounds]   (default: 8 threads, 5 rounds)
#include "plate_problems.h"
#include "size_runs.h"

#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"
#include "solvers/thread_count_scope.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The loop of the solve's value update: s += sum over k of c_k D_k by chunks of rows.
void update(std::vector<double>& s, const std::vector<double>& d, const std::vector<double>& c, int m, int q,
            bool parallel)
{
    constexpr int chunk = 2048;
    const int chunks = (m + chunk - 1) / chunk;
#pragma omp parallel for schedule(static) if (parallel)
    for (int ch = 0; ch < chunks; ++ch) {
        const int i0 = ch * chunk;
        const int i1 = std::min(m, i0 + chunk);
        for (int k = 0; k < q; ++k) {
            const double* col = d.data() + static_cast<std::size_t>(k) * m;
            for (int i = i0; i < i1; ++i)
                s[i] += c[k] * col[i];
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int threads = argc > 1 ? std::atoi(argv[1]) : 8;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("load %s; %d threads against 1, minimum of %d alternating rounds\n", zlLoadAverage().c_str(),
                threads, rounds);
    std::printf("value update, m values x q columns:\n");
    for (int m : {1600, 3600, 6400, 10000, 40000})
        for (int q : {10, 40, 100, 400}) {
            std::vector<double> d(static_cast<std::size_t>(m) * q, 1e-3), c(q, 0.5), s(m, 0.0);
            double best[2] = {1e300, 1e300};
            const int repeats = std::max(1, 20000000 / (m * q));
            for (int r = 0; r < rounds; ++r)
                for (int t = 0; t < 2; ++t) {
                    const zlThreadCountScope scope(t == 0 ? 1 : threads);
                    const double t0 = now();
                    for (int k = 0; k < repeats; ++k)
                        update(s, d, c, m, q, t == 1);
                    best[t] = std::min(best[t], (now() - t0) / repeats);
                }
            std::printf("  m %6d q %4d work %9d: 1 thread %9.2e s, %d threads %9.2e s, ratio %5.2f\n", m, q,
                        m * q, best[0], threads, best[1], best[0] / best[1]);
        }
    std::printf("whole solves of plate problems (pairs):\n");
    for (int pairs : {400, 1600, 3600, 6400}) {
        zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(pairs, 1), true, false);
        double best[2] = {1e300, 1e300};
        for (int r = 0; r < rounds; ++r)
            for (int t = 0; t < 2; ++t) {
                const zlThreadCountScope scope(t == 0 ? 1 : threads);
                const double t0 = now();
                zlSolveAsmRangeSpace(*set.primal, *set.primal, *set.dual, false);
                best[t] = std::min(best[t], now() - t0);
            }
        std::printf("  %5d pairs, %4zu active: 1 thread %8.4f s, %d threads %8.4f s, ratio %5.2f\n", pairs,
                    set.primal->activeSet.size(), best[0], threads, best[1], best[0] / best[1]);
    }
    return 0;
}
