// The complex-node constraint map of the binary model export on two-plate nets of 5 000 and
// 20 000 constraints: the indexed form (one pair map over the constraints) against the literal
// one (a scan of the constraints per complex-node pair).
#include "calc/contact_constraints.h"
#include "mainwindow/binary_model_export.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include "complex_node_net.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

// Two plates, one complex node and one constraint per node pair.
struct BenchNet : zlComplexNodeNet {
    zlQuadraticProblem primal;

    explicit BenchNet(int pairs) : zlComplexNodeNet(2, true)
    {
        for (int k = 0; k < pairs; ++k)
            addComplexNode({0, 1});
        zlFillConstraints(*scene, *net, primal);
    }
};

BenchNet& benchNet(int pairs)
{
    static std::map<int, std::unique_ptr<BenchNet>> nets;
    std::unique_ptr<BenchNet>& net = nets[pairs];
    if (!net)
        net = std::make_unique<BenchNet>(pairs);
    return *net;
}

void BM_NodeConstraints(benchmark::State& state)
{
    BenchNet& b = benchNet(static_cast<int>(state.range(0)));
    const zlSearchForm form = state.range(1) == 0 ? zlSEARCH_INDEXED : zlSEARCH_LITERAL;
    for (auto _ : state) {
        const QVector<zlNodeConstraintEntry> entries =
            zlNodeConstraintEntries(*b.scene, *b.net, b.primal, -1, form);
        benchmark::DoNotOptimize(entries.constData());
    }
}

BENCHMARK(BM_NodeConstraints)
    ->ArgNames({"constraints", "literal"})
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
