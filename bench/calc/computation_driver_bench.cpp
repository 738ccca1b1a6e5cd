// The computation on generated two-plate projects of n x n nodes per plate, step by step: the
// cold open (matrix files, factors, flexibility, dual matrix), the dense work beside OpenBLAS on
// the same matrices and threads, the loads, the primal and dual active-set solves, the results
// and the gap file; last the peak resident memory against the bytes of the dense matrices.
//
// Usage: bench_computation_driver [threads] [sizes...]   (default: 4 threads, sizes 30 60)
// The dual problems can be written for dual_cvxopt.py (see writeDualProblem).
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/matrix_files.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <QFile>
#include <QTemporaryDir>

#include <cblas.h>
#include <lapacke.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void line(const char* step, double s)
{
    std::printf("  %-46s %10.4f s\n", step, s);
}

void pair(const char* step, double ours, double lapack)
{
    std::printf("  %-46s %10.4f s   OpenBLAS %10.4f s   ratio %5.2f\n", step, ours, lapack,
                lapack > 0.0 ? ours / lapack : 0.0);
}

// dpotrf (and dpotri when inverse) of a copy of the symmetric block.
double lapackTime(const zlDenseMatrix& block, bool inverse)
{
    std::vector<double> work = block.values;
    const int m = block.rows;
    return seconds([&] {
        LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'U', m, work.data(), m);
        if (inverse)
            LAPACKE_dpotri(LAPACK_COL_MAJOR, 'U', m, work.data(), m);
    });
}

void writeDoubles(const QString& name, const std::vector<double>& values)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(values.data()), qint64(values.size() * sizeof(double)));
}

// With ZELT_BENCH_DUAL_DIR set: the dual problem just solved (D row-major, its linear term, the
// forces found) as raw doubles "dual<n>_D.bin", "dual<n>_q.bin", "dual<n>_forces.bin" there, for
// the cvxopt side script dual_cvxopt.py.
void writeDualProblem(const zlQuadraticProblem& dual, int n)
{
    const QString folder = qEnvironmentVariable("ZELT_BENCH_DUAL_DIR");
    if (folder.isEmpty() || dual.blocks.empty())
        return;
    const QString base = folder + QString("/dual%1_").arg(n);
    writeDoubles(base + "D.bin", dual.blocks[0]->values);
    writeDoubles(base + "q.bin", dual.linearTerm);
    writeDoubles(base + "forces.bin", dual.forces);
}

void runSize(int n, int threads)
{
    zlQuietFolderHost host;
    zlThreadCountScope scope(threads);
    openblas_set_num_threads(threads);
    zlExampleOptions options;
    options.gridSize = n;
    zlWriteExampleProject(options, host.dir.path());
    const QString path = zlExampleProjectPath(options, host.dir.path());
    std::printf("2 x (%d x %d) nodes, %d threads\n", n, n, threads);

    double readSeconds = 0.0;
    for (int p = 0; p < 2; ++p) {
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        // The example's files read on their own, outside its open: by their names.
        readSeconds += seconds([&] {
            zlReadRigidityBlock(zlOutsidePath(host.dir.path() + QString("/rigidity_part%1.bnr").arg(p)),
                                false, block, kind);
        });
    }
    line("matrix read (both rigidity files)", readSeconds);

    zlNetScene scene;
    line("open, cold caches (matrices, factors, dual)", seconds([&] { scene.openProject(path); }));
    zlCalculation& calc = *scene.calculation;
    zlQuadraticProblem* primal = calc.findProblem(0, 0, false, 0);
    zlQuadraticProblem* dual = calc.findProblem(0, 1, false, 0);
    if (!primal || !dual || primal->blocks.size() < 2) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return;
    }

    // Dense work on the same matrices.
    double lapackFactor = 0.0;
    for (const auto& block : primal->blocks)
        lapackFactor += lapackTime(*block, false);
    pair("primal factor (zlFactorBlocks vs dpotrf)", seconds([&] { zlFactorBlocks(*primal); }), lapackFactor);
    double ours = 0.0;
    double lapackInverse = 0.0;
    for (const auto& block : primal->blocks) {
        zlDenseMatrix inverse(block->rows, block->cols);
        ours += seconds([&] { zlInvertSpd(block->rows, *block, inverse); });
        lapackInverse += lapackTime(*block, true);
    }
    pair("flexibility inversion (zlInvertSpd vs dpotrf+dpotri)", ours, lapackInverse);
    dual->loadCachedMatrices();
    if (!dual->blocks.empty()) {
        const double lapackDual = lapackTime(*dual->blocks[0], false);
        pair("dual factor (zlFactorBlocks vs dpotrf)", seconds([&] { zlFactorBlocks(*dual); }), lapackDual);
    }

    // Problem build: constraints and loads.
    zlCalcNet* base = scene.netSet->baseNet.get();
    line("constraints", seconds([&] { calc.buildConstraints(0); }));
    const double loads = seconds([&] {
        calc.resetProblems();
        base->buildFixtureWeights(scene.currentStageObject());
        calc.buildLoads(0);
        calc.loadInitialGaps(0);
    });
    line("loads and initial gaps", loads);
    const double store = seconds([&] { calc.storeResults(0); });

    for (int type : {0, 1}) {
        scene.problemType = type;
        scene.calculationNeeded = true;
        const double total = seconds([&] { scene.netSet->computeNet(base); });
        line(type == 0 ? "primal active-set solve" : "dual active-set solve", total - loads - store);
    }
    writeDualProblem(*dual, n);
    line("results to the nodes", store);
    line("gap file",
         seconds([&] { base->writeGapNetFile(zlOutsidePath(host.dir.path() + "/calc0"), false, false); }));

    // Bytes of the dense matrices the problems hold now (shared flexibility blocks once).
    double denseBytes = 0.0;
    std::vector<const zlDenseMatrix*> seen;
    auto count = [&](const zlDenseMatrix* matrix) {
        if (!matrix || std::find(seen.begin(), seen.end(), matrix) != seen.end())
            return;
        seen.push_back(matrix);
        denseBytes += 8.0 * double(matrix->values.size());
    };
    for (const auto& problem : calc.problems) {
        for (const auto& block : problem->blocks)
            count(block.get());
        for (const auto& block : problem->flexBlocks)
            count(block.get());
        count(problem->factors.packed());
        count(problem->factors.inverse());
    }
    std::printf("  peak resident %.0f MiB; dense matrices held by the problems %.0f MiB\n\n",
                peakResidentMiB(), denseBytes / (1024.0 * 1024.0));
    zlSetHost(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return zlRunSizes(argc, argv, {30, 60}, runSize);
}
