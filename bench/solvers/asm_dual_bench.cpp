// Active-set method on generated dual contact problems, for the side-by-side comparison with
// cvxopt (asm_vs_cvxopt.py). For each size n it writes, in the matrix file format, the dual
// matrix "D_<n>", its linear term "q_<n>" (1 x n) and the forces found "asm_<n>" (1 x n), and
// prints one line: n, seconds of the factorisation, seconds of the solve, objective, active count.
#include "contact_generator.h"
#include "dual_bench_common.h"

#include "solvers/block_cholesky.h"
#include "solvers/thread_count_scope.h"

#include <QCoreApplication>

#include <chrono>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zlDualBenchArgs args;
    if (!zlParseDualBenchArgs(argc, argv, {300, 1000, 2000, 4000}, args))
        return 2;
    zlThreadCountScope threads(args.threads);

    for (int n : args.sizes) {
        zlContactSet set = zlMakeContactSet(zlBenchContactSpec(n, 1000 + n), true, false);
        zlQuadraticProblem& dual = *set.dual;
        zlQuadraticProblem& primal = *set.primal;
        zlWriteDualExchange(dual, args.folder, n);

        const auto t0 = std::chrono::steady_clock::now();
        zlFactorBlocks(dual);
        const auto t1 = std::chrono::steady_clock::now();
        zlQuadraticProblem::solveAsm(dual, primal, dual, false);
        const auto t2 = std::chrono::steady_clock::now();

        zlWriteForces(dual.forces, args.folder + "/asm_" + QString::number(n));
        std::printf("%d %.6f %.6f %.16e %d %d\n", n, std::chrono::duration<double>(t1 - t0).count(),
                    std::chrono::duration<double>(t2 - t1).count(),
                    zlDualObjective(set.dualMatrix, dual.linearTerm, dual.forces),
                    static_cast<int>(dual.activeSet.size()), dual.status);
        std::fflush(stdout);
    }
    return 0;
}
