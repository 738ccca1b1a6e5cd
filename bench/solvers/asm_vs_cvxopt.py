#!/usr/bin/python3
"""Side-by-side run of the active-set method and cvxopt.solvers.qp on the same dual contact
problems: minimise 1/2 l^T D l - q^T l subject to l >= 0, exchanged in the matrix file format
(int32 rows, int32 cols, then little-endian doubles).
Usage: /usr/bin/python3 asm_vs_cvxopt.py <bench_asm_dual program> <threads> [n ...]"""
import atexit
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import blas_threads  # noqa: F401 (before numpy: sets cvxopt's thread count)
import numpy
from cvxopt import matrix, solvers


def read_matrix(name):
    with open(name, "rb") as f:
        rows, cols = struct.unpack("<ii", f.read(8))
        values = numpy.frombuffer(f.read(), dtype="<f8")
    return values.reshape(rows, cols)


def kkt(d, q, lam):
    """Largest violation of the optimality conditions l >= 0, D l - q >= 0, l_i (D l - q)_i = 0,
    relative to the largest of |q| and |l|."""
    r = d @ lam - q
    scale = max(1.0, numpy.max(numpy.abs(q)), numpy.max(numpy.abs(lam)))
    return max(numpy.max(-lam, initial=0.0), numpy.max(-r, initial=0.0), numpy.max(numpy.abs(lam * r))) / scale


def run_benchmark(program, threads, sizes, prefix):
    """Runs the benchmark program into a new folder and sets cvxopt's tolerances tight;
    returns the folder and the program's output lines."""
    folder = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, folder, True)
    out = subprocess.run([program, folder, threads] + sizes, check=True, capture_output=True, text=True).stdout
    solvers.options["show_progress"] = False
    solvers.options["abstol"] = 1e-12
    solvers.options["reltol"] = 1e-12
    solvers.options["feastol"] = 1e-12
    return folder, out.splitlines()


def cvxopt_on_exchange(folder, n, forces_name):
    """Reads D_<n>, q_<n> and <forces_name>_<n>, solves the same problem with cvxopt and returns
    d, q, our forces, cvxopt's solution, its objective, its seconds and its status."""
    d = read_matrix(os.path.join(folder, "D_%d" % n))
    q = read_matrix(os.path.join(folder, "q_%d" % n)).ravel()
    lam = read_matrix(os.path.join(folder, "%s_%d" % (forces_name, n))).ravel()
    start = time.perf_counter()
    result = solvers.qp(matrix(d), matrix(-q), matrix(-numpy.eye(n)), matrix(numpy.zeros(n)))
    seconds = time.perf_counter() - start
    x = numpy.array(result["x"]).ravel()
    return d, q, lam, x, 0.5 * x @ d @ x - q @ x, seconds, result["status"]


def main():
    program, threads = sys.argv[1], sys.argv[2]
    sizes = sys.argv[3:] or ["300", "1000", "2000", "4000"]
    folder, lines = run_benchmark(program, threads, sizes, "asm_cvxopt_")
    print("%6s %10s %10s %10s %8s %22s %22s %12s %10s %10s" % (
        "n", "asm_s", "cvxopt_s", "ratio", "active", "asm_objective", "cvxopt_objective", "max_diff", "asm_kkt",
        "cvx_kkt"))
    for line in lines:
        n, factor_s, solve_s, objective, active, status = line.split()
        n = int(n)
        d, q, lam, x, cvx_objective, seconds, cvx_status = cvxopt_on_exchange(folder, n, "asm")
        asm_s = float(factor_s) + float(solve_s)
        print("%6d %10.3f %10.3f %10.2f %8s %22.14e %22.14e %12.3e %10.2e %10.2e %s" % (
            n, asm_s, seconds, seconds / asm_s, active, float(objective), cvx_objective,
            numpy.max(numpy.abs(lam - x)), kkt(d, q, lam), kkt(d, q, x), cvx_status))


if __name__ == "__main__":
    main()
