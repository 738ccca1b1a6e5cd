// Shared pieces of the side-by-side benchmarks on generated dual problems: the command line, the
// exchange files "D_<n>" and "q_<n>" in the matrix file format, and the dual objective.
#pragma once

#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

struct zlDualBenchArgs {
    QString folder;
    int threads = 1;
    std::vector<int> sizes;
};

// "<program> <folder> <threads> [n ...]"; the folder is created. False (after the usage line)
// when arguments are missing.
inline bool zlParseDualBenchArgs(int argc, char** argv, const std::vector<int>& defaultSizes,
                                 zlDualBenchArgs& args)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <threads> [n ...]\n", argv[0]);
        return false;
    }
    args.folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(args.folder);
    args.threads = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i)
        args.sizes.push_back(std::atoi(argv[i]));
    if (args.sizes.empty())
        args.sizes = defaultSizes;
    return true;
}

// The exchange files go to a folder the caller chose outside any project: written by their names.
inline void zlWriteDualExchange(const zlQuadraticProblem& dual, const QString& folder, int n)
{
    const QString tag = QString::number(n);
    dual.blocks[0]->save(zlOutsidePath(folder + "/D_" + tag));
    zlDenseMatrix q(1, n);
    q.values = dual.linearTerm;
    q.save(zlOutsidePath(folder + "/q_" + tag));
}

inline void zlWriteForces(const std::vector<double>& forces, const QString& name)
{
    zlDenseMatrix m(1, static_cast<int>(forces.size()));
    m.values = forces;
    m.save(zlOutsidePath(name));
}

// 1/2 l^T D l - q^T l, D dense row-major.
inline double zlDualObjective(const std::vector<double>& d, const std::vector<double>& q,
                              const std::vector<double>& l)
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
