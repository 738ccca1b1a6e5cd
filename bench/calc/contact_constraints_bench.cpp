// The constraint builders and the 1D result store of a net of 50 000 nodes (25 000 contact
// pairs, half of the nodes 3D, 202 holes): the indexed forms (position and pair maps built once)
// against the literal ones (a search of the computation-node list per constraint and node), with
// one thread and with all.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/contact_constraints.h"
#include "calc/fixture_terms.h"
#include "calc/result_store.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <memory>

namespace
{

// The benchmarks time constraint building and result storing on one synthetic net that benchNet()
// builds at its first call and then shares between them. The two constraint benchmarks fill a new
// problem in each iteration, while the store benchmark passes the one primal problem that the
// constructor prepared. Every benchmark takes its search form and thread count from the two
// arguments set in forms(), and holds the thread count in a scope object for its whole run.
constexpr int kPairs = 25000;
// The multiples of 124 below 25 000 run from 0 to 201 * 124 = 24 924, which gives the 202 holes.
constexpr int kHoleStride = 124; // 202 holes

struct BenchNet {
    std::unique_ptr<zlNetScene> scene = std::make_unique<zlNetScene>();
    // Not owned here: netSet->baseNet in the scene takes the net, so the pointer is valid as long
    // as scene is.
    zlCalcNet* net = nullptr;
    zlQuadraticProblem primal;

    BenchNet()
    {
        zlNetScene& s = *scene;
        s.project.partCount = 2;
        s.project.absoluteDisplacements = true;
        s.netSet = std::make_unique<zlCalcNetSet>(&s);
        net = new zlCalcNet;
        net->scene = &s;
        s.netSet->baseNet.reset(net);
        for (int k = 0; k < kPairs; ++k) {
            int nodes[2];
            for (int part = 0; part < 2; ++part) {
                zlNetNode n;
                n.id = k;
                n.partIndex = part;
                n.subAreaId = k % 5;
                // Both nodes of a pair get the same flag because it depends on k alone, so half of
                // the pairs are wholly 3D.
                n.is3D = k % 2 == 0;
                n.normal = zlV3d(0, 0, 1);
                n.tangent = zlV3d(1, 0, 0);
                nodes[part] = s.nodes.append(n);
                net->appendNode(nodes[part]);
            }
            zlComplexNode c;
            c.subAreaId = k % 5;
            c.net = net;
            c.appendNode(nodes[0]);
            c.appendNode(nodes[1]);
            c.appendPart(0);
            c.appendPart(1);
            zlComplexNodePair p;
            p.nodeA = nodes[0];
            p.nodeB = nodes[1];
            p.initialGap = 0.001f * float(k % 100);
            c.pairs.append(p);
            const int ci = s.complexNodes.append(c);
            net->complexNodeIndices().append(ci);
            if (k % kHoleStride == 0) { // even: the hole nodes are 3D
                auto* hole = new zlHoleTerm;
                hole->partIndices = {0, 1};
                hole->netComplexNodes = {ci};
                s.holes.append(hole);
            }
        }
        // Must come before the lines below: they take the active set's range and the length of
        // forces from the constraint count cnum.
        zlFillConstraints(s, *net, primal);
        primal.size = net->computationSize(false);
        primal.solution.assign(static_cast<size_t>(primal.size), 0.01);
        // Every fourth constraint is active (0, 4, 8, ...), a fixed pattern that needs no solve.
        for (int k = 0; k < primal.cnum; k += 4)
            primal.activeSet.push_back(k);
        primal.forces.assign(static_cast<size_t>(primal.cnum), 1.0);
    }
};

BenchNet& benchNet()
{
    // Built at the first call. The benchmarks call this before their timing loop, so the
    // construction is not timed.
    static BenchNet net;
    return net;
}

zlSearchForm formOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? zlSEARCH_INDEXED : zlSEARCH_LITERAL;
}

int threadsOf(const benchmark::State& state)
{
    return state.range(1) == 0 ? 1 : omp_get_num_procs();
}

void BM_Constraints1D(benchmark::State& state)
{
    BenchNet& b = benchNet();
    zlThreadCountScope threads(threadsOf(state));
    for (auto _ : state) {
        // A new problem in each iteration makes every fill start from empty; its construction and
        // destruction are timed with it.
        zlQuadraticProblem p;
        zlFillConstraints(*b.scene, *b.net, p, formOf(state));
        benchmark::DoNotOptimize(p.pairs.data());
    }
}

void BM_Constraints3D(benchmark::State& state)
{
    BenchNet& b = benchNet();
    zlThreadCountScope threads(threadsOf(state));
    for (auto _ : state) {
        zlQuadraticProblem p;
        zlFillTangentialConstraints(*b.scene, *b.net, p, formOf(state));
        benchmark::DoNotOptimize(p.pairs.data());
    }
}

// Nothing is reset between iterations: each one stores the same prepared solution and forces into
// the same scene again.
void BM_StoreResults1D(benchmark::State& state)
{
    BenchNet& b = benchNet();
    zlThreadCountScope threads(threadsOf(state));
    for (auto _ : state)
        zlStoreResults(*b.scene, *b.net, b.primal, nullptr, nullptr, formOf(state));
}

// Arguments: form (0 indexed, 1 literal), threads (0 one, 1 all).
void forms(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"literal", "allThreads"});
    // The order within Args matters: formOf() reads position 0 and threadsOf() position 1, in the
    // order of the names above. The two loops register four runs per benchmark, both indexed ones
    // first.
    for (int threads : {0, 1})
        bench->Args({0, threads});
    for (int threads : {0, 1})
        bench->Args({1, threads});
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Constraints1D)->Apply(forms);
BENCHMARK(BM_Constraints3D)->Apply(forms);
BENCHMARK(BM_StoreResults1D)->Apply(forms);

} // namespace
