// The weighted max-min ordering of geodesic positioning, literal (every candidate re-scored
// against every ordered row at each step) and indexed (a running minimum per candidate, the new
// row folded in), over real surface distances between the holes of a generated two-plate
// project of n x n nodes per plate with every grid cell a quadrangle of the net, the weights
// from the project's nodal forces: 500 and 2,000 holes. The rows (one shortest-path computation
// per hole, the same for both forms) are computed once beforehand and served from memory. Per
// hole count: both times, their ratio and the indexed time against the run's one solve. Goals:
// indexed at least 20 times faster at 2,000 holes, and below the solve. The ordering's cost
// depends on the hole count only; the grid size sets the rows' and the solve's cost (the solve
// of the dense plate matrices grows with the cube of the node count: 100 x 100 takes hours on a
// small machine, hence the default 50).
//
// Usage: bench_geodesic_order [threads] [sizes...]   (default: 4 threads, size 50)
#include "arrange/geodesic_order.h"
#include "bench_project.h"
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/net_distance.h"
#include "examples/example_project.h"
#include "mean_seconds.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/thread_count_scope.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr int kHoles = 2000;

void runSize(int n, int threads)
{
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    zlExampleOptions options = zlEmptyHolesOptions(n);
    options.cellQuadrangles = true;
    // kHoles nodes spread evenly over the nodes inside the held ring.
    const int inner = (n - 2) * (n - 2);
    for (int k = 0; k < kHoles && kHoles <= inner; ++k) {
        const int i = static_cast<int>(static_cast<long long>(k) * inner / kHoles);
        options.holeNodes.push_back((1 + i / (n - 2)) * n + 1 + i % (n - 2));
    }
    zlWriteExampleProject(options, host.dir.path());
    std::printf("2 x (%d x %d) nodes, cell quadrangles, %d threads\n", n, n, threads);
    zlNetScene scene;
    if (static_cast<int>(options.holeNodes.size()) != kHoles ||
        scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return;
    }
    zlCalcNet* net = scene.netSet ? scene.netSet->activeNet() : nullptr;
    const int nH = scene.holes.size();
    if (!net || nH != kHoles) {
        std::printf("  no active net or %d holes\n", nH);
        zlSetHost(nullptr);
        return;
    }

    // The run's one solve: the nodal forces with every gap shifted by 0.1 mm; the first call
    // builds the factors as well.
    QVector<QPair<float, float>> forces;
    const double firstSolve =
        zlMeanSeconds(1, [&] { scene.calculation->nodalForces(forces, net->index, 0.1f); });
    const double solve = zlMeanSeconds(1, [&] { scene.calculation->nodalForces(forces, net->index, 0.1f); });
    std::printf("  %-40s %10.4f s (%.4f s with the factors)\n", "one solve (nodal forces)", solve,
                firstSolve);

    std::vector<int> selected;
    for (int j = 0; j < forces.size(); ++j)
        if (forces.at(j).first == 0.0f)
            selected.push_back(j);
    std::vector<double> weights(static_cast<size_t>(nH), 0.0);
    scene.assignForcesToHoles(forces, weights, selected);
    zlNetDistance tool(&scene);
    const std::vector<zlNetDistanceRecord> start = tool.distancesFrom(0, forces, 0, 1);
    const std::vector<int> vtx = scene.holeVertices(start, net->quadIndicesOfPart(0).size());
    std::vector<std::vector<float>> rows(static_cast<size_t>(nH));
    const double rowSeconds = zlMeanSeconds(1, [&] {
        for (int h = 0; h < nH; ++h) {
            const std::vector<zlNetDistanceRecord> records =
                tool.distancesFrom(vtx[static_cast<size_t>(h)], forces, 0, 0);
            std::vector<float>& row = rows[static_cast<size_t>(h)];
            row.resize(static_cast<size_t>(nH));
            for (int k = 0; k < nH; ++k)
                row[static_cast<size_t>(k)] =
                    records[static_cast<size_t>(vtx[static_cast<size_t>(k)])].distance;
        }
    });
    std::printf("  %-40s %10.4f s for %d holes, %zu quadrangles\n", "rows (shortest paths)", rowSeconds, nH,
                start.size());

    for (int count : {500, kHoles}) {
        // Every (kHoles / count)-th hole.
        std::vector<int> subset;
        for (int k = 0; k < count; ++k)
            subset.push_back(k * (kHoles / count));
        std::vector<double> w;
        for (int h : subset)
            w.push_back(weights[static_cast<size_t>(h)]);
        const int first = static_cast<int>(std::max_element(w.begin(), w.end()) - w.begin());
        const zlGeodesicRowFn row = [&](int h, std::vector<float>& r) {
            const std::vector<float>& full = rows[static_cast<size_t>(subset[static_cast<size_t>(h)])];
            for (size_t k = 0; k < r.size(); ++k)
                r[k] = full[static_cast<size_t>(subset[k])];
            return true;
        };
        std::vector<int> literal;
        std::vector<int> indexed;
        const double literalSeconds =
            zlMeanSeconds(1, [&] { literal = zlGeodesicOrderLiteral(first, {}, w, 1.0, row); });
        const double indexedSeconds =
            zlMeanSeconds(3, [&] { indexed = zlGeodesicOrder(first, {}, w, 1.0, row); });
        std::printf(
            "  %5d holes: literal %9.4f s, indexed %9.4f s, %7.1f times faster, %6.2f %% of the solve, "
            "orders %s\n",
            count, literalSeconds, indexedSeconds,
            indexedSeconds > 0.0 ? literalSeconds / indexedSeconds : 0.0,
            solve > 0.0 ? 100.0 * indexedSeconds / solve : 0.0,
            literal == indexed && static_cast<int>(indexed.size()) == count ? "equal" : "DIFFER");
        std::fflush(stdout);
    }
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {50}, runSize);
}
