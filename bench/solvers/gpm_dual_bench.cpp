// Gradient-projection and active-set methods on the same generated dual contact problems, for the
// side-by-side comparison with cvxopt (gpm_vs_cvxopt.py). For each size n it writes, in the
// matrix file format, the dual matrix "D_<n>", its linear term "q_<n>" and the forces of the
// gradient-projection method "gpm_<n>" (1 x n each), and prints one line: n, seconds of the
// gradient-projection solve, seconds of the active-set factorisation and solve, both
// objectives, the largest force difference and the gradient-projection status.
#include "contact_generator.h"

#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// 1/2 l^T D l - q^T l.
double dualObjective(const std::vector<double>& d, const std::vector<double>& q, const std::vector<double>& l)
{
    const std::size_t n = q.size();
    double objective = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double di = 0.0;
        for (std::size_t k = 0; k < n; ++k)
            di += d[i * n + k] * l[k];
        objective += l[i] * (0.5 * di - q[i]);
    }
    return objective;
}

} // namespace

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
        sizes = {500, 2000, 4000};

    for (int n : sizes) {
        const zlContactSpec setup = zlBenchContactSpec(n, 2000 + n);
        zlContactSet set = zlMakeContactSet(setup, true, false);
        zlQuadraticProblem& dual = *set.dual;
        zlQuadraticProblem& primal = *set.primal;
        const QString tag = QString::number(n);
        dual.blocks[0]->save(folder + "/D_" + tag);
        zlDenseMatrix q(1, n);
        q.values = dual.linearTerm;
        q.save(folder + "/q_" + tag);

        const auto t0 = std::chrono::steady_clock::now();
        zlQuadraticProblem::solveGpm(dual, primal, dual, dual.pairs, primal.pairs, dual.gaps, primal.gaps, 0);
        const auto t1 = std::chrono::steady_clock::now();
        const std::vector<double> gpm = dual.forces;
        const int gpmStatus = dual.status;

        const auto t2 = std::chrono::steady_clock::now();
        zlFactorBlocks(dual, QString(), QString());
        zlQuadraticProblem::solveAsm(dual, primal, dual, false);
        const auto t3 = std::chrono::steady_clock::now();

        zlDenseMatrix forces(1, n);
        forces.values = gpm;
        forces.save(folder + "/gpm_" + tag);
        double difference = 0.0;
        for (int i = 0; i < n; ++i)
            difference = std::max(difference, std::fabs(gpm[i] - dual.forces[i]));
        std::printf("%d %.6f %.6f %.12e %.12e %.3e %d\n", n, std::chrono::duration<double>(t1 - t0).count(),
                    std::chrono::duration<double>(t3 - t2).count(),
                    dualObjective(set.dualMatrix, dual.linearTerm, gpm),
                    dualObjective(set.dualMatrix, dual.linearTerm, dual.forces), difference, gpmStatus);
        std::fflush(stdout);
    }
    return 0;
}
