// Gradient-projection and active-set methods on the same generated dual contact problems, for the
// side-by-side comparison with cvxopt (gpm_vs_cvxopt.py). For each size n it writes, in the
// matrix file format, the dual matrix "D_<n>", its linear term "q_<n>" and the forces of the
// gradient-projection method "gpm_<n>" (1 x n each), and prints one line: n, seconds of the
// gradient-projection solve, seconds of the active-set factorisation and solve, both
// objectives, the largest force difference and the gradient-projection status.
#include "contact_generator.h"
#include "dual_bench_common.h"

#include "solvers/block_cholesky.h"
#include "solvers/thread_count_scope.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zlDualBenchArgs args;
    if (!zlParseDualBenchArgs(argc, argv, {500, 2000, 4000}, args))
        return 2;
    zlThreadCountScope threads(args.threads);

    for (int n : args.sizes) {
        zlContactSet set = zlMakeContactSet(zlBenchContactSpec(n, 2000 + n), true, false);
        zlQuadraticProblem& dual = *set.dual;
        zlQuadraticProblem& primal = *set.primal;
        zlWriteDualExchange(dual, args.folder, n);

        const auto t0 = std::chrono::steady_clock::now();
        zlQuadraticProblem::solveGpm(dual, primal, dual, dual.pairs, primal.pairs, dual.gaps, primal.gaps, 0);
        const auto t1 = std::chrono::steady_clock::now();
        const std::vector<double> gpm = dual.forces;
        const int gpmStatus = dual.status;

        const auto t2 = std::chrono::steady_clock::now();
        zlFactorBlocks(dual);
        zlQuadraticProblem::solveAsm(dual, primal, dual, false);
        const auto t3 = std::chrono::steady_clock::now();

        zlWriteForces(gpm, args.folder + "/gpm_" + QString::number(n));
        double difference = 0.0;
        for (int i = 0; i < n; ++i)
            difference = std::max(difference, std::fabs(gpm[i] - dual.forces[i]));
        std::printf("%d %.6f %.6f %.12e %.12e %.3e %d\n", n, std::chrono::duration<double>(t1 - t0).count(),
                    std::chrono::duration<double>(t3 - t2).count(),
                    zlDualObjective(set.dualMatrix, dual.linearTerm, gpm),
                    zlDualObjective(set.dualMatrix, dual.linearTerm, dual.forces), difference, gpmStatus);
        std::fflush(stdout);
    }
    return 0;
}
