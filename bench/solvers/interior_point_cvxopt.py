#!/usr/bin/python3
"""Solves the dual contact problems written by bench_interior_point with cvxopt.solvers.qp and
prints time, iterations and the ratios to the program's interior-point method, and how far the
two solutions are apart.

    mkdir -p /tmp/ipm && ZELT_IPM_BENCH_DIR=/tmp/ipm build/bench/solvers/bench_interior_point
    /usr/bin/python3 bench/solvers/interior_point_cvxopt.py /tmp/ipm

The problem is min 1/2 x^T H x - c^T x subject to x >= 0; cvxopt gets P = H, q = -c and the
bounds as the sparse G = -I, h = 0, once with its default tolerances and once with 1e-9. The
residual column is max |min(x, H x - c)|, zero at the exact solution."""
import os
import sys
import time

import numpy as np
from cvxopt import matrix, solvers, spmatrix

folder = sys.argv[1] if len(sys.argv) > 1 else "."
solvers.options["show_progress"] = False


def natural_residual(x):
    """max |min(x, H x - c)|: zero exactly at the solution of the bound-constrained problem."""
    return np.max(np.abs(np.minimum(x, h @ x - c)))


print("%6s | %10s %6s %8s %9s | %7s %10s %6s %9s | %10s %10s | %9s" %
      ("n", "ours s", "iter", "pcg/newt", "residual", "cvxopt", "s", "iter", "residual", "time ratio", "iter ratio",
       "max diff"))
for n in (500, 1000, 2000, 4000):
    prefix = os.path.join(folder, "ipm_%d_" % n)
    if not os.path.exists(prefix + "stats.txt"):
        continue
    h = np.fromfile(prefix + "H.bin", dtype="<f8").reshape(n, n)
    c = np.fromfile(prefix + "c.bin", dtype="<f8")
    ours = np.fromfile(prefix + "x.bin", dtype="<f8")
    with open(prefix + "stats.txt") as f:
        seconds, iterations, pcg = f.read().split()
    seconds, iterations, pcg = float(seconds), int(iterations), float(pcg)

    g = spmatrix(-1.0, range(n), range(n))
    for label, tol in (("default", None), ("1e-9", 1e-9)):
        options = {"show_progress": False}
        if tol is not None:
            options.update({"abstol": tol, "reltol": tol, "feastol": tol})
        best = None
        for _ in range(2):  # the better of two runs: the first one warms up BLAS
            start = time.perf_counter()
            sol = solvers.qp(matrix(h), matrix(-c), g, matrix(0.0, (n, 1)), options=options)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
        x = np.array(sol["x"]).ravel()
        diff = np.max(np.abs(x - ours)) / (1.0 + np.max(np.abs(x)))
        print("%6d | %10.3f %6d %8.2f %9.2e | %7s %10.3f %6d %9.2e | %10.3f %10.3f | %9.2e  (%s)" %
              (n, seconds, iterations, pcg, natural_residual(ours), label, best, sol["iterations"], natural_residual(x),
               seconds / best, iterations / sol["iterations"], diff, sol["status"]))
