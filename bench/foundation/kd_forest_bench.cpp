// Nearest-node queries on 10^5 net nodes of one part: the kd-forest against a linear scan and
// against nanoflann's kd-tree, on the same nodes and the same 1000 query points. Before timing,
// every query is checked to give the same nearest distance in all three.
#include "foundation/kd_forest.h"
#include "foundation/net_node.h"
#include "foundation/random.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// Builds one fixed cloud of nodes and query points, proves three nearest-node searches agree on
// it, then times their queries and the two tree builds. The cloud is made on first use and shared
// by the check and the benchmarks, so they all see the same data. The trees refer to its nodes
// instead of owning them, so the node vector must not be resized while a tree is in use.
const int nodeCount = 100000;
const int queryCount = 1000;

// Joins two draws into one finer number: with draws from 0 to 32767 the sum reaches 32767 * 32768
// + 32767 = 2^30 - 1, which the division and factor scale to 0 to 1000.
float coordinate()
{
    return (zlRandom() * 32768.0f + zlRandom()) / 1073741824.0f * 1000.0f;
}

float distance(const zlNetNode& n, const float* p)
{
    const float dx = p[0] - n.position.x, dy = p[1] - n.position.y, dz = p[2] - n.position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct Cloud {
    std::vector<zlNetNode> nodes;
    std::vector<float> queries; // x, y, z per query

    // nanoflann's dataset interface.
    size_t kdtree_get_point_count() const { return nodes.size(); }
    float kdtree_get_pt(size_t i, size_t dim) const
    {
        const zlV3d& p = nodes[i].position;
        return dim == 0 ? p.x : (dim == 1 ? p.y : p.z);
    }
    // Returning false makes nanoflann compute the bounding box from the points itself.
    template <class Box> bool kdtree_get_bbox(Box&) const { return false; }
};

using NanoTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, unsigned>;

// A curved sheet of nodes, as a net on a skin panel: x-y spread, z a gentle function of them.
Cloud& cloud()
{
    static Cloud c = [] {
        Cloud made;
        // The fixed seed, set before the first draw, gives the same nodes and queries on every
        // run.
        zlSetRandomState(20261213);
        made.nodes.resize(nodeCount);
        for (zlNetNode& n : made.nodes) {
            const float x = coordinate(), y = coordinate();
            n.position = zlV3d(x, y, 20.0f * std::sin(x * 0.004f) + 0.01f * y);
            // The same part index 0 is passed to the forest's nearest() and tree() below.
            n.partIndex = 0;
        }
        for (int q = 0; q < queryCount; ++q) {
            // For coordinates from 0 to 1000 this gives -50 to 1050, so some queries fall outside
            // the sheet's edges.
            const float x = coordinate() * 1.1f - 50, y = coordinate() * 1.1f - 50;
            made.queries.insert(made.queries.end(),
                                {x, y, 20.0f * std::sin(x * 0.004f) + coordinate() * 0.01f});
        }
        return made;
    }();
    return c;
}

// The first node is taken unconditionally, so the starting distance of 0 is never compared. Equal
// distances keep the earlier node; null comes back only for an empty cloud.
const zlNetNode* linearNearest(const Cloud& c, const float* p)
{
    const zlNetNode* best = nullptr;
    float bestDistance = 0;
    for (const zlNetNode& n : c.nodes) {
        const float d = distance(n, p);
        if (best == nullptr || d < bestDistance) {
            best = &n;
            bestDistance = d;
        }
    }
    return best;
}

// The result set holds one neighbour and writes through the two pointers given to init(). The
// squared distance is dropped; the index refers to the cloud's node vector.
unsigned nanoNearest(const NanoTree& tree, const float* p)
{
    unsigned index = 0;
    float squared = 0;
    nanoflann::KNNResultSet<float, unsigned> result(1);
    result.init(&index, &squared);
    tree.findNeighbors(result, p, nanoflann::SearchParams());
    return index;
}

QVector<zlNetNode*> pointers(Cloud& c)
{
    QVector<zlNetNode*> list;
    for (zlNetNode& n : c.nodes)
        list.append(&n);
    return list;
}

void checkSameAnswers()
{
    Cloud& c = cloud();
    zlKdForest forest(1);
    forest.rebuild(pointers(c));
    NanoTree nano(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    nano.buildIndex();
    for (int q = 0; q < queryCount; ++q) {
        const float* p = &c.queries[3 * static_cast<size_t>(q)];
        // All three answers are measured again with the same distance(), so exact float comparison
        // is valid, and different nodes at equal distance still pass.
        const float linear = distance(*linearNearest(c, p), p);
        const float kd = distance(*forest.nearest(p[0], p[1], p[2], 0), p);
        const float flann = distance(c.nodes[nanoNearest(nano, p)], p);
        if (kd != linear || flann != linear) {
            // Nine significant digits are enough to tell any two different floats apart.
            std::fprintf(stderr, "query %d: linear %.9g, kd-forest %.9g, nanoflann %.9g\n", q, linear, kd,
                         flann);
            std::exit(1);
        }
    }
}

void BM_KdForestQuery(benchmark::State& state)
{
    Cloud& c = cloud();
    zlKdForest forest(1);
    forest.rebuild(pointers(c));
    for (auto _ : state) {
        for (int q = 0; q < queryCount; ++q) {
            const float* p = &c.queries[3 * static_cast<size_t>(q)];
            benchmark::DoNotOptimize(forest.nearest(p[0], p[1], p[2], 0));
        }
    }
    // One iteration runs all 1000 queries, so a reported 500 us means 0.5 us per query; the item
    // rate counts single queries.
    state.SetItemsProcessed(state.iterations() * queryCount);
}
BENCHMARK(BM_KdForestQuery)->Unit(benchmark::kMicrosecond);

void BM_LinearScanQuery(benchmark::State& state)
{
    Cloud& c = cloud();
    for (auto _ : state) {
        for (int q = 0; q < queryCount; ++q)
            benchmark::DoNotOptimize(linearNearest(c, &c.queries[3 * static_cast<size_t>(q)]));
    }
    state.SetItemsProcessed(state.iterations() * queryCount);
}
BENCHMARK(BM_LinearScanQuery)->Unit(benchmark::kMicrosecond);

void BM_NanoflannQuery(benchmark::State& state)
{
    Cloud& c = cloud();
    NanoTree nano(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    nano.buildIndex();
    for (auto _ : state) {
        for (int q = 0; q < queryCount; ++q)
            benchmark::DoNotOptimize(nanoNearest(nano, &c.queries[3 * static_cast<size_t>(q)]));
    }
    state.SetItemsProcessed(state.iterations() * queryCount);
}
BENCHMARK(BM_NanoflannQuery)->Unit(benchmark::kMicrosecond);

void BM_KdForestBuild(benchmark::State& state)
{
    Cloud& c = cloud();
    // The pointer list is made outside the loop, so only the forest's construction, rebuild and
    // destruction are timed.
    const QVector<zlNetNode*> list = pointers(c);
    for (auto _ : state) {
        zlKdForest forest(1);
        forest.rebuild(list);
        benchmark::DoNotOptimize(forest.tree(0));
    }
}
BENCHMARK(BM_KdForestBuild)->Unit(benchmark::kMillisecond);

void BM_NanoflannBuild(benchmark::State& state)
{
    Cloud& c = cloud();
    for (auto _ : state) {
        NanoTree nano(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        nano.buildIndex();
        benchmark::DoNotOptimize(&nano);
    }
}
BENCHMARK(BM_NanoflannBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Runs before any benchmark and ends the process with code 1 on a mismatch. It also creates
    // the cloud, keeping that cost out of the benchmarks.
    checkSameAnswers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
