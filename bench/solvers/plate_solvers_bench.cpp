// Every contact method on the plate-bending problems, for the side-by-side comparison with cvxopt
// (plate_vs_cvxopt.py). For each size n it writes, in the matrix file format, the dual matrix
// "D_<n>" and its linear term "q_<n>", then runs the named methods and for each writes the dual
// forces "<method>_<n>" (1 x n) and prints one line: n, method, seconds of the factorisation,
// seconds of the solve, dual objective, active count, pairs in contact, status.
// Methods: asm_dual, asm_rel (active set on the dual and relative forms), oracle_dual,
// oracle_rel (the reference active-set implementation of the tests), gpm_dual, ipm_dual, ipm_rel.
#include "dual_bench_common.h"
#include "plate_problems.h"

#include "active_set_oracle.h"
#include "solvers/active_set.h"
#include "solvers/block_cholesky.h"
#include "solvers/thread_count_scope.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>

namespace
{

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <folder> <threads> <method,method...> n [n ...]\n", argv[0]);
        return 2;
    }
    zlDualBenchArgs args;
    char* rest[] = {argv[0], argv[1], argv[2]};
    zlParseDualBenchArgs(3, rest, {}, args);
    const QStringList methods = QString::fromLatin1(argv[3]).split(',');
    for (int i = 4; i < argc; ++i)
        args.sizes.push_back(std::atoi(argv[i]));
    bool relative = false;
    for (const QString& m : methods)
        relative = relative || m.endsWith("_rel");

    for (int n : args.sizes) {
        // The problem is generated on every processor; the methods run on the given count.
        zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(n, 7000 + n), true, relative);
        zlThreadCountScope threads(args.threads);
        zlQuadraticProblem& dual = *set.dual;
        zlQuadraticProblem& primal = *set.primal;
        n = dual.size;
        zlWriteDualExchange(dual, args.folder, n);
        const QString factorStem = args.folder + "/factor_" + QString::number(n);

        for (const QString& method : methods) {
            zlQuadraticProblem& t = method.endsWith("_rel") ? *set.relative : dual;
            t.status = 0;
            std::fill(t.solution.begin(), t.solution.end(), 0.0);
            std::fill(t.forces.begin(), t.forces.end(), 0.0);
            std::fill(t.activeForces.begin(), t.activeForces.end(), 0.0);
            t.activeSet.clear();
            const bool ipm = method.startsWith("ipm");
            const bool factored = !method.startsWith("gpm");
            const auto t0 = std::chrono::steady_clock::now();
            if (factored) {
                // The benchmark's own files, of no project, by their names; none for the methods
                // that keep the factors in memory.
                t.factors.nameInit(ipm ? zlCacheFile(zlOutsidePath(factorStem + "_chol")) : zlCacheFile(),
                                   ipm ? zlCacheFile(zlOutsidePath(factorStem + "_ichol")) : zlCacheFile());
                zlFactorBlocks(t);
            }
            const double factorSeconds = secondsSince(t0);
            const auto t1 = std::chrono::steady_clock::now();
            if (method.startsWith("asm"))
                zlQuadraticProblem::solveAsm(t, primal, dual, false);
            else if (method.startsWith("oracle"))
                zlSolveAsmOracle(t, primal, dual);
            else if (method.startsWith("gpm"))
                zlQuadraticProblem::solveGpm(t, primal, dual, t.pairs, primal.pairs, t.gaps, primal.gaps, 0);
            else if (ipm)
                t.solveIpm(primal, dual);
            else
                continue;
            const double solveSeconds = secondsSince(t1);
            t.dropPendingFactors();
            t.factors.clear();
            // The relative form's forces are the constraint values' multipliers: the dual forces.
            zlWriteForces(t.forces, args.folder + "/" + method + "_" + QString::number(n));
            // Pairs in contact: forces above 1e-9 of the largest.
            double largest = 0.0;
            for (double f : t.forces)
                largest = std::max(largest, f);
            int contact = 0;
            for (double f : t.forces)
                contact += f > 1e-9 * largest ? 1 : 0;
            std::printf("%d %s %.6f %.6f %.16e %d %d %d\n", n, qPrintable(method), factorSeconds,
                        solveSeconds, zlDualObjective(set.dualMatrix, dual.linearTerm, t.forces),
                        static_cast<int>(t.activeSet.size()), contact, t.status);
            std::fflush(stdout);
        }
    }
    return 0;
}
