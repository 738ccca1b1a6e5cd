// Active-set method on generated dual contact problems, for the side-by-side comparison with
// cvxopt (asm_vs_cvxopt.py). For each size n it writes, in the matrix file format, the dual
// matrix "D_<n>", its linear term "q_<n>" (1 x n) and the forces found "asm_<n>" (1 x n), and
// prints one line: n, seconds of the factorisation, seconds of the solve, objective, active count.
#include "contact_generator.h"

#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <threads> [n ...]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    zlThreadCountScope threads(std::atoi(argv[2]));
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {300, 1000, 2000, 4000};

    for (int n : sizes) {
        const zlContactSpec setup = zlBenchContactSpec(n, 1000 + n);
        zlContactSet set = zlMakeContactSet(setup, true, false);
        zlQuadraticProblem& dual = *set.dual;
        zlQuadraticProblem& primal = *set.primal;
        const QString tag = QString::number(n);
        dual.blocks[0]->save(folder + "/D_" + tag);
        zlDenseMatrix q(1, n);
        q.values = dual.linearTerm;
        q.save(folder + "/q_" + tag);

        const auto t0 = std::chrono::steady_clock::now();
        zlFactorBlocks(dual, QString(), QString());
        const auto t1 = std::chrono::steady_clock::now();
        zlQuadraticProblem::solveAsm(dual, primal, dual, false);
        const auto t2 = std::chrono::steady_clock::now();

        zlDenseMatrix forces(1, n);
        forces.values = dual.forces;
        forces.save(folder + "/asm_" + tag);
        // Objective of the dual in the forces: 1/2 l^T D l - q^T l.
        double objective = 0.0;
        const std::vector<double>& d = set.dualMatrix;
        for (int i = 0; i < n; ++i) {
            double di = 0.0;
            for (int k = 0; k < n; ++k)
                di += d[static_cast<std::size_t>(i) * n + k] * dual.forces[k];
            objective += dual.forces[i] * (0.5 * di - dual.linearTerm[i]);
        }
        std::printf("%d %.6f %.6f %.16e %d %d\n", n, std::chrono::duration<double>(t1 - t0).count(),
                    std::chrono::duration<double>(t2 - t1).count(), objective,
                    static_cast<int>(dual.activeSet.size()), dual.status);
        std::fflush(stdout);
    }
    return 0;
}
