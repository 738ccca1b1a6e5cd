#!/usr/bin/python3
# cvxopt beside the program's dual active-set solve, on the same dual problem: reads the files
# that bench_computation_driver writes with ZELT_BENCH_DUAL_DIR set and solves
#   minimise 1/2 x^T D x + q^T x  subject to  x <= 0
# (the program's dual variables are minus the contact forces).
#
# Usage: /usr/bin/python3 dual_cvxopt.py <folder> <n> [threads]
import os
import sys
import time

folder, n = sys.argv[1], int(sys.argv[2])
if len(sys.argv) > 3:
    os.environ["OMP_NUM_THREADS"] = sys.argv[3]
    os.environ["OPENBLAS_NUM_THREADS"] = sys.argv[3]

import numpy as np
from cvxopt import matrix, solvers

q = np.fromfile(os.path.join(folder, "dual%d_q.bin" % n))
m = q.size
D = np.fromfile(os.path.join(folder, "dual%d_D.bin" % n))[: m * m].reshape(m, m)
forces = np.fromfile(os.path.join(folder, "dual%d_forces.bin" % n))[:m]
solvers.options["show_progress"] = False
solvers.options["abstol"] = 1e-10
solvers.options["reltol"] = 1e-10
solvers.options["feastol"] = 1e-10
start = time.perf_counter()
result = solvers.qp(matrix(D), matrix(q), matrix(np.eye(m)), matrix(np.zeros(m)))
seconds = time.perf_counter() - start
x = np.array(result["x"]).ravel()
print("cvxopt dual qp: %d variables, %.4f s, status %s, largest force difference %.3e (largest force %.3e)"
      % (m, seconds, result["status"], np.abs(-x - forces).max(), np.abs(forces).max()))
