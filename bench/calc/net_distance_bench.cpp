// Net distances on a part of unit quadrangles in 10 unlinked groups: the joining of the groups
// by the all-pairs scan against the grid, and Dijkstra against Boost.Graph on the same graph.
#include "calc/net_distance.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// n quadrangle centres in 10 strips of a square grid (spacing 1) with a gap of 3 between strips,
// the graph of edge neighbours and diagonals inside each strip.
struct Part {
    // The position in this list is the vertex number that edges and the graphs use.
    std::vector<zlV3d> centres;
    std::vector<std::pair<int, int>> edges;
};

// For n = 20 000: side = 141, rows = 142 and perGroup = 15, so the strips are rows 0-14, 15-29 and
// so on, and the tenth has only the 7 rows from 135 to 141.
Part makePart(int n)
{
    Part p;
    const int side = static_cast<int>(std::sqrt(static_cast<double>(n)));
    const int rows = (n + side - 1) / side;
    const int perGroup = (rows + 9) / 10;
    // -1 marks a cell without a quadrangle. The last row can have some: 141 * 142 = 20 022 cells
    // for 20 000 vertices leave 22.
    std::vector<int> at(static_cast<size_t>(rows) * side, -1);
    for (int r = 0, v = 0; r < rows && v < n; ++r)
        for (int c = 0; c < side && v < n; ++c, ++v) {
            const int group = r / perGroup;
            // The shift grows by 3 per strip: row 14 lies at y = 14.5 and row 15 at 18.5, so
            // neighbouring strips are 4 apart between centres instead of 1.
            p.centres.push_back(zlV3d(c + 0.5f, r + 0.5f + 3.0f * group, 0.0f));
            at[static_cast<size_t>(r) * side + c] = v;
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < side; ++c) {
            const int v = at[static_cast<size_t>(r) * side + c];
            if (v < 0)
                continue;
            // Column and row steps to only four of the eight neighbours; the other four reach this
            // cell from their own side, so each edge is added once.
            const int nb[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
            for (const auto& d : nb) {
                const int rr = r + d[1], cc = c + d[0];
                // The comparison of strip numbers keeps the groups unlinked. No test for rr < 0 is
                // needed, as no row step is negative.
                if (rr >= rows || cc < 0 || cc >= side || rr / perGroup != r / perGroup)
                    continue;
                const int w = at[static_cast<size_t>(rr) * side + cc];
                if (w >= 0)
                    p.edges.push_back({v, w});
            }
        }
    return p;
}

zlNetGraph makeGraph(const Part& p)
{
    zlNetGraph g(static_cast<int>(p.centres.size()));
    for (const auto& e : p.edges)
        g.addEdge(e.first, e.second, zlNetGraph::centreDistance(p.centres[e.first], p.centres[e.second]));
    return g;
}

void join(benchmark::State& state, bool indexed)
{
    const Part p = makePart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Joining adds edges to the graph, so each iteration needs a new unjoined one, made while
        // the clock is stopped.
        zlNetGraph g = makeGraph(p);
        state.ResumeTiming();
        g.joinComponents(0, p.centres, 20.0, indexed);
        benchmark::DoNotOptimize(g.edges(0).size());
    }
}

void BM_JoinLiteral(benchmark::State& state)
{
    join(state, false);
}
void BM_JoinIndexed(benchmark::State& state)
{
    join(state, true);
}

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, double>>;

// The joined graph of the part, as ours and as Boost's; the distances are checked equal once.
struct Joined {
    // Must stay declared before ours, whose initialiser reads it.
    Part part;
    zlNetGraph ours;
    // The member has the name of the namespace, but a name before :: is looked up only among
    // namespaces, types and templates, so boost::add_edge still resolves.
    BoostGraph boost;
    explicit Joined(int n) : part(makePart(n)), ours(makeGraph(part))
    {
        // Joined before the copy, so that both graphs contain the linking edges.
        ours.joinComponents(0, part.centres, 20.0, true);
        boost = BoostGraph(static_cast<size_t>(ours.vertexCount()));
        // An edge seen from both its ends is copied only from the lower one; otherwise Boost would
        // get it twice.
        for (int u = 0; u < ours.vertexCount(); ++u)
            for (const auto& e : ours.edges(u))
                if (u < e.neighbour)
                    boost::add_edge(u, e.neighbour, e.weight, boost);
        std::vector<double> theirs(static_cast<size_t>(ours.vertexCount()));
        boost::dijkstra_shortest_paths(boost, 0, boost::distance_map(theirs.data()));
        // The distances are compared exactly, without a tolerance.
        if (ours.dijkstra(0) != theirs) {
            std::fprintf(stderr, "distances differ from Boost.Graph\n");
            std::abort();
        }
    }
};

void BM_DijkstraOurs(benchmark::State& state)
{
    Joined j(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(j.ours.dijkstra(0).back());
}

void BM_DijkstraBoost(benchmark::State& state)
{
    Joined j(static_cast<int>(state.range(0)));
    // One vector serves all iterations, since Boost sets the distance map anew at the start of
    // each call.
    std::vector<double> d(static_cast<size_t>(j.ours.vertexCount()));
    for (auto _ : state) {
        boost::dijkstra_shortest_paths(j.boost, 0, boost::distance_map(d.data()));
        benchmark::DoNotOptimize(d.back());
    }
}

} // namespace

// The literal form runs at the small size only: five times the vertices would mean about 25 times
// the pairs to scan.
BENCHMARK(BM_JoinLiteral)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinIndexed)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraOurs)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraBoost)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
