#!/usr/bin/python3
"""Side-by-side run of the contact methods and cvxopt.solvers.qp on the same plate-bending dual
problems: minimise 1/2 l^T D l - q^T l subject to l >= 0 (G = -I sparse, h = 0), exchanged in the
matrix file format (int32 rows, int32 cols, then little-endian doubles). cvxopt's BLAS runs on the
same thread count as the methods.
Usage: OMP_WAIT_POLICY=passive /usr/bin/python3 plate_vs_cvxopt.py <bench_plate_solvers program>
       <threads> <method,method...> [n ...]
Prints per method: the factorisation and solve seconds, the ratio of our total to cvxopt's, the
objectives, the largest force difference to cvxopt and the pairs in contact (forces above 1e-9 of
the largest) of both."""
import os
import subprocess
import sys
import tempfile
import time

import blas_threads  # noqa: F401 (before numpy: sets cvxopt's thread count)
import numpy

from asm_vs_cvxopt import kkt, read_matrix


def cvxopt_solve(d, q, threads):
    from cvxopt import matrix, solvers, spmatrix
    solvers.options["show_progress"] = False
    solvers.options["abstol"] = 1e-12
    solvers.options["reltol"] = 1e-12
    solvers.options["feastol"] = 1e-12
    n = len(q)
    start = time.perf_counter()
    result = solvers.qp(matrix(d), matrix(-q), spmatrix(-1.0, range(n), range(n)), matrix(numpy.zeros(n)))
    seconds = time.perf_counter() - start
    return numpy.array(result["x"]).ravel(), seconds, result["status"]


def contact(forces):
    largest = max(numpy.max(forces), 0.0)
    return forces > 1e-9 * largest if largest > 0 else numpy.zeros(len(forces), dtype=bool)


def main():
    program, threads, methods = sys.argv[1], sys.argv[2], sys.argv[3]
    sizes = sys.argv[4:] or ["1000", "2000", "4000", "8000"]
    with tempfile.TemporaryDirectory(prefix="plate_cvxopt_") as folder:
        run(program, threads, methods, sizes, folder)


def run(program, threads, methods, sizes, folder):
    print("%6s %-12s %9s %9s %9s %7s %22s %22s %10s %8s %8s %9s" % (
        "n", "method", "factor_s", "solve_s", "cvxopt_s", "ratio", "objective", "cvxopt_objective", "max_diff",
        "contact", "cvx_cont", "kkt"))
    for size in sizes:
        lines = subprocess.run([program, folder, threads, methods, size], check=True, capture_output=True,
                               text=True).stdout.splitlines()
        n = int(lines[0].split()[0])
        d = read_matrix(os.path.join(folder, "D_%d" % n))
        q = read_matrix(os.path.join(folder, "q_%d" % n)).ravel()
        x, cvx_seconds, cvx_status = cvxopt_solve(d, q, threads)
        cvx_objective = 0.5 * x @ d @ x - q @ x
        for line in lines:
            n, method, factor_s, solve_s, objective, active, count, status = line.split()
            lam = read_matrix(os.path.join(folder, "%s_%s" % (method, n))).ravel()
            total = float(factor_s) + float(solve_s)
            print("%6s %-12s %9.3f %9.3f %9.3f %7.2f %22.14e %22.14e %10.2e %8d %8d %9.2e %s %s" % (
                n, method, float(factor_s), float(solve_s), cvx_seconds, total / cvx_seconds, float(objective),
                cvx_objective, numpy.max(numpy.abs(lam - x)), numpy.count_nonzero(contact(lam)),
                numpy.count_nonzero(contact(x)), kkt(d, q, lam), status, cvx_status))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
