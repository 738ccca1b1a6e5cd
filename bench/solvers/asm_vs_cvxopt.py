#!/usr/bin/python3
"""Side-by-side run of the active-set method and cvxopt.solvers.qp on the same dual contact
problems: minimise 1/2 l^T D l - q^T l subject to l >= 0, exchanged in the matrix file format
(int32 rows, int32 cols, then little-endian doubles).
Usage: /usr/bin/python3 asm_vs_cvxopt.py <bench_asm_dual program> <threads> [n ...]"""
import os
import struct
import subprocess
import sys
import tempfile
import time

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


def main():
    program, threads = sys.argv[1], sys.argv[2]
    sizes = sys.argv[3:] or ["300", "1000", "2000", "4000"]
    folder = tempfile.mkdtemp(prefix="asm_cvxopt_")
    out = subprocess.run([program, folder, threads] + sizes, check=True, capture_output=True, text=True).stdout
    solvers.options["show_progress"] = False
    solvers.options["abstol"] = 1e-12
    solvers.options["reltol"] = 1e-12
    solvers.options["feastol"] = 1e-12
    print("%6s %10s %10s %10s %8s %22s %22s %12s %10s %10s" % (
        "n", "asm_s", "cvxopt_s", "ratio", "active", "asm_objective", "cvxopt_objective", "max_diff", "asm_kkt",
        "cvx_kkt"))
    for line in out.splitlines():
        n, factor_s, solve_s, objective, active, status = line.split()
        n = int(n)
        d = read_matrix(os.path.join(folder, "D_%d" % n))
        q = read_matrix(os.path.join(folder, "q_%d" % n)).ravel()
        lam = read_matrix(os.path.join(folder, "asm_%d" % n)).ravel()
        start = time.perf_counter()
        result = solvers.qp(matrix(d), matrix(-q), matrix(-numpy.eye(n)), matrix(numpy.zeros(n)))
        seconds = time.perf_counter() - start
        x = numpy.array(result["x"]).ravel()
        cvx_objective = 0.5 * x @ d @ x - q @ x
        asm_s = float(factor_s) + float(solve_s)
        print("%6d %10.3f %10.3f %10.2f %8s %22.14e %22.14e %12.3e %10.2e %10.2e %s" % (
            n, asm_s, seconds, seconds / asm_s, active, float(objective), cvx_objective,
            numpy.max(numpy.abs(lam - x)), kkt(d, q, lam), kkt(d, q, x), result["status"]))


if __name__ == "__main__":
    main()
