// Slave values of a stencil of n x n quadrangles (masters on every third grid line): the indexed
// order of the quadrangles against the literal one, which sorts the whole work list again before
// taking each quadrangle.
#include "initgap/stg_point_set.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

std::unique_ptr<zlStgPointSet> gridStencil(int n)
{
    auto set = std::make_unique<zlStgPointSet>();
    const int side = n + 1;
    set->allocatePoints(side * side);
    for (int i = 0; i < side * side; ++i) {
        zlStgPoint p;
        p.x = static_cast<float>(i % side);
        p.y = static_cast<float>(i / side);
        if ((i % side) % 3 == 0 && (i / side) % 3 == 0) {
            p.value = 0.01f * static_cast<float>(i % 97);
            set->appendMaster(i + 1);
        }
        set->setPoint(i, p);
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            zlStgQuadrangle q;
            const int a = r * side + c + 1;
            q.corners = {{a, a + 1, a + side + 1, a + side}};
            for (int corner : q.corners)
                if (set->isMaster(corner))
                    q.masters.append(corner);
            q.number = r * n + c;
            set->appendQuadrangle(q);
        }
    return set;
}

void recover(benchmark::State& state, zlSearchForm form)
{
    const auto set = gridStencil(static_cast<int>(state.range(0)));
    for (auto _ : state)
        set->recoverSlavePoints(form);
    state.SetComplexityN(state.range(0) * state.range(0));
}

void BM_SlavePointsIndexed(benchmark::State& state)
{
    recover(state, zlSEARCH_INDEXED);
}

void BM_SlavePointsLiteral(benchmark::State& state)
{
    recover(state, zlSEARCH_LITERAL);
}

BENCHMARK(BM_SlavePointsIndexed)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlavePointsLiteral)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
