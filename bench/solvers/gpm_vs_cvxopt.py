#!/usr/bin/python3
"""Side-by-side run of the gradient-projection method, the active-set method and
cvxopt.solvers.qp on the same dual contact problems: minimise 1/2 l^T D l - q^T l subject to
l >= 0, exchanged in the matrix file format.
Usage: /usr/bin/python3 gpm_vs_cvxopt.py <bench_gpm_dual program> <threads> [n ...]"""
import sys

import blas_threads  # noqa: F401 (before numpy: sets cvxopt's thread count)
import numpy

from asm_vs_cvxopt import cvxopt_on_exchange, run_benchmark


def main():
    program, threads = sys.argv[1], sys.argv[2]
    sizes = sys.argv[3:] or ["500", "2000", "4000"]
    folder, lines = run_benchmark(program, threads, sizes, "gpm_cvxopt_")
    print("%6s %9s %9s %9s %9s %9s %20s %20s %10s %10s %6s" % (
        "n", "gpm_s", "asm_s", "cvxopt_s", "asm/gpm", "cvx/gpm", "gpm_objective", "cvxopt_objective",
        "diff_asm", "diff_cvx", "status"))
    for line in lines:
        n, gpm_s, asm_s, gpm_objective, asm_objective, diff_asm, status = line.split()
        n = int(n)
        d, q, lam, x, cvx_objective, seconds, _ = cvxopt_on_exchange(folder, n, "gpm")
        gpm_s, asm_s = float(gpm_s), float(asm_s)
        print("%6d %9.3f %9.3f %9.3f %9.2f %9.2f %20.12e %20.12e %10s %10.3e %6s" % (
            n, gpm_s, asm_s, seconds, asm_s / gpm_s, seconds / gpm_s, float(gpm_objective), cvx_objective,
            diff_asm, numpy.max(numpy.abs(lam - x)), status))


if __name__ == "__main__":
    main()
