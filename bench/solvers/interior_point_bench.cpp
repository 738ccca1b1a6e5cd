// Interior-point method on dense dual contact problems (bounds x >= 0 on every unknown) of
// order 500 to 4000: time, iterations and conjugate-gradient iterations per Newton solve.
// With ZELT_IPM_BENCH_DIR set, each problem, its solution and its figures are written there
// for interior_point_cvxopt.py, which solves the same problems with cvxopt.solvers.qp.
#include "foundation/random.h"
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/interior_point.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{

// A compliance-like matrix: the exponential kernel exp(-|p_i - p_j| / 0.2) over random points
// of the unit square (positive definite) plus 1e-3 on the diagonal; linear term uniform in
// [-1, 1], so that about half of the bounds end active.
struct DualProblem {
    int n = 0;
    std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
    std::vector<double> c;
};

const DualProblem& problemOfOrder(int n)
{
    static std::map<int, std::unique_ptr<DualProblem>> cache;
    auto& slot = cache[n];
    if (slot)
        return *slot;
    slot = std::make_unique<DualProblem>();
    DualProblem& p = *slot;
    p.n = n;
    zlSetRandomState(static_cast<std::uint32_t>(n));
    auto uniform = []() { return static_cast<double>(zlRandom()) / zlRANDOM_MAX; };
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = uniform();
        y[i] = uniform();
    }
    auto h = std::make_unique<zlDenseMatrix>(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            const double v = std::exp(-std::hypot(x[i] - x[j], y[i] - y[j]) / 0.2) + (i == j ? 1e-3 : 0.0);
            h->at(i, j) = v;
            h->at(j, i) = v;
        }
    p.blocks.push_back(std::move(h));
    p.c.resize(n);
    for (double& v : p.c)
        v = 2.0 * uniform() - 1.0;
    return p;
}

bool writeDoubles(const QString& name, const double* values, std::size_t count)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 bytes = static_cast<qint64>(count * sizeof(double));
    return file.write(reinterpret_cast<const char*>(values), bytes) == bytes;
}

void zeltInteriorPointDual(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const DualProblem& p = problemOfOrder(n);
    QTemporaryDir dir;
    // The factor file of the benchmark's own folder, of no project: reached by its name.
    const QString factorName = dir.filePath("chol");
    {
        zlDenseMatrix l = zlDenseMatrix::packed(n);
        if (zlBlockCholesky({n}, {p.blocks[0].get()}, l) != 0 || !l.savePacked(zlOutsidePath(factorName))) {
            state.SkipWithError("factorisation failed");
            return;
        }
    }
    std::vector<zlIndexPair> pairs(n);
    for (int j = 0; j < n; ++j)
        pairs[j] = zlIndexPair(-1, j);
    const std::vector<double> gaps(n, 0.0);
    std::vector<double> x(n), lambda(n);
    double seconds = 0.0;
    int iterations = 0;
    double pcgPerSolve = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        zlIpmEngine engine(n, n, pairs, gaps, p.c, p.blocks, {n}, zlOutsidePath(factorName), 0, 1);
        engine.startStrategy = zlIpmAllGaps;
        engine.solve(x.data(), lambda.data(), 1e-10);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        iterations = engine.iterations();
        pcgPerSolve =
            engine.pcgSolves() > 0 ? static_cast<double>(engine.pcgIterations()) / engine.pcgSolves() : 0.0;
        if (engine.notConverged())
            state.SkipWithError("not converged");
    }
    state.counters["ipm_iterations"] = iterations;
    state.counters["pcg_per_newton"] = pcgPerSolve;

    const char* out = std::getenv("ZELT_IPM_BENCH_DIR");
    if (out && *out) {
        const QString prefix = QDir(QString::fromLocal8Bit(out)).filePath(QString("ipm_%1_").arg(n));
        writeDoubles(prefix + "H.bin", p.blocks[0]->values.data(), p.blocks[0]->values.size());
        writeDoubles(prefix + "c.bin", p.c.data(), p.c.size());
        writeDoubles(prefix + "x.bin", x.data(), x.size());
        QFile stats(prefix + "stats.txt");
        if (stats.open(QIODevice::WriteOnly | QIODevice::Truncate))
            stats.write(QString::asprintf("%.6f %d %.3f\n", seconds, iterations, pcgPerSolve).toLatin1());
    }
}

} // namespace

BENCHMARK(zeltInteriorPointDual)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
