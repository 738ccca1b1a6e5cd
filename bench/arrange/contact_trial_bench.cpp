// One trial of a study (one computeNet of the real driver on an open project, factors kept) in
// the rotated form of the active-set solve beside the range-space form, on generated two-plate
// projects: minimum wall and CPU seconds of alternating runs (one rotated, two range-space), and
// whether both end with the same contact set, forces and gaps.
//
// Usage: bench_contact_trial [threads] [sizes...]   (default: 4 threads, sizes 40 60)
// ZELT_BENCH_ROUNDS (default 3) alternating rounds; ZELT_BENCH_OLD_MAX (default 1000): the rotated
// form runs only for sizes up to this.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"
#include "solvers/thread_count_scope.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Trial {
    double wall = 1e300;
    double cpu = 1e300;
    std::vector<int> contacts; // sorted active constraints
    std::vector<double> forces;
    std::vector<double> gaps; // x_a - x_b - g of every constraint
};

void runTrial(zlNetScene& scene, Trial& trial)
{
    zlCalcNet* base = scene.netSet->baseNet.get();
    zlQuadraticProblem* primal = scene.calculation->findProblem(0, 0, false, 0);
    scene.calculationNeeded = true;
    const double cpu0 = zlProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    scene.netSet->computeNet(base);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    trial.wall = std::min(trial.wall, wall);
    trial.cpu = std::min(trial.cpu, zlProcessCpuSeconds() - cpu0);
    trial.contacts = primal->activeSet;
    std::sort(trial.contacts.begin(), trial.contacts.end());
    trial.forces = primal->forces;
    trial.gaps.assign(primal->cnum, 0.0);
    for (int c = 0; c < primal->cnum; ++c) {
        const auto [a, b] = primal->pairs[c];
        trial.gaps[c] =
            (a >= 0 ? primal->solution[a] : 0.0) - (b >= 0 ? primal->solution[b] : 0.0) - primal->gaps[c];
    }
}

// The gaps of the forces in extended precision: u = F (B^T lambda - f) over the non-zero entries
// of B^T lambda - f, from the dual's flexibility blocks.
std::vector<double> referenceGaps(const zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                                  const std::vector<double>& forces)
{
    const int n = primal.size;
    std::vector<long double> load(n, 0.0L);
    for (int k = 0; k < n; ++k)
        load[k] = -static_cast<long double>(primal.linearTerm[k]);
    for (int c = 0; c < primal.cnum; ++c) {
        const auto [a, b] = primal.pairs[c];
        if (a >= 0)
            load[a] += forces[c];
        if (b >= 0)
            load[b] -= forces[c];
    }
    std::vector<long double> u(n, 0.0L);
    int o = 0;
    for (std::size_t blk = 0; blk < dual.flexBlocks.size(); ++blk) {
        const zlDenseMatrix& f = *dual.flexBlocks[blk];
        const int m = primal.blockSizes[blk];
        for (int k = 0; k < m; ++k) {
            if (load[o + k] == 0.0L)
                continue;
            for (int l = 0; l < m; ++l) {
                const double entry = l >= k ? f.at(l, k) : f.at(k, l);
                u[o + l] += static_cast<long double>(entry) * load[o + k];
            }
        }
        o += m;
    }
    std::vector<double> gaps(primal.cnum);
    for (int c = 0; c < primal.cnum; ++c) {
        const auto [a, b] = primal.pairs[c];
        gaps[c] = static_cast<double>((a >= 0 ? u[a] : 0.0L) - (b >= 0 ? u[b] : 0.0L) - primal.gaps[c]);
    }
    return gaps;
}

double relativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double scale = 0.0, diff = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        scale = std::max(scale, std::fabs(a[i]));
        diff = std::max(diff, std::fabs(a[i] - b[i]));
    }
    return scale > 0.0 ? diff / scale : diff;
}

void runSize(int n, int threads)
{
    const int rounds = std::max(
        1,
        std::atoi(qgetenv("ZELT_BENCH_ROUNDS").isEmpty() ? "3" : qgetenv("ZELT_BENCH_ROUNDS").constData()));
    const QByteArray oldMaxText = qgetenv("ZELT_BENCH_OLD_MAX");
    const int oldMax = oldMaxText.isEmpty() ? 1000 : std::atoi(oldMaxText.constData());
    const bool withOld = n <= oldMax;
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    zlExampleOptions options;
    options.gridSize = n;
    zlWriteExampleProject(options, host.dir.path());
    zlNetScene scene;
    const auto start = std::chrono::steady_clock::now();
    if (scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0) {
        std::printf("2 x (%d x %d): the project did not open\n", n, n);
        zlSetHost(nullptr);
        return;
    }
    const double open = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Trial first, rotated, range;
    zlAllowRangeSpace(true);
    runTrial(scene, first);
    for (int round = 0; round < rounds; ++round) {
        if (withOld) {
            zlAllowRangeSpace(false);
            runTrial(scene, rotated);
        }
        // The first trial after a rotated one writes the factors that one kept to their files;
        // the second shows the trial of a study that stays in the range-space form.
        zlAllowRangeSpace(true);
        runTrial(scene, range);
        runTrial(scene, range);
    }
    zlAllowRangeSpace(true);
    const zlQuadraticProblem* primal = scene.calculation->findProblem(0, 0, false, 0);
    std::printf("2 x (%3d x %3d), %d threads, n %d, cnum %d, contacts %zu, open %.2f s, load %s\n", n, n,
                threads, primal->size, primal->cnum, range.contacts.size(), open, zlLoadAverage().c_str());
    std::printf("  range-space: first trial %.4f s, trial min %.4f s wall, %.4f s CPU\n", first.wall,
                range.wall, range.cpu);
    if (withOld) {
        std::printf("  rotated:     trial min %.4f s wall, %.4f s CPU; ratio %.1f\n", rotated.wall,
                    rotated.cpu, rotated.wall / range.wall);
        std::printf("  same contact set: %s; forces within %.2e, gaps within %.2e of the largest\n",
                    rotated.contacts == range.contacts ? "yes" : "NO",
                    relativeDifference(rotated.forces, range.forces),
                    relativeDifference(rotated.gaps, range.gaps));
        const std::vector<double> reference =
            referenceGaps(*primal, *scene.calculation->findProblem(0, 1, false, 0), range.forces);
        std::printf(
            "  gaps against an extended-precision evaluation of the forces: rotated %.2e, range-space %.2e\n",
            relativeDifference(reference, rotated.gaps), relativeDifference(reference, range.gaps));
    }
    std::fflush(stdout);
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {40, 60}, runSize);
}
