#!/usr/bin/python3
"""Writes the expected result tables of the main job on the tiny example project.

The project (examples/make_example <folder> 3 --tiny --no-fasteners --holes 0,4,8) has two plates
of 3 x 3 net nodes at 10 mm, each node's normal stiffness k = 100 N/mm with no coupling between
nodes (K = k I), a uniform initial gap g0 = 0.5 mm at every node pair and three empty holes of
size 3.2 at the grid nodes 0, 4 and 8. The command file is

    -load=<project>        (opens it and computes: nothing is loaded)
    -save=before.dat
    -install=holes.slv     (the list "0 2": fasteners "ExampleFastener", 1000 N, in holes 0 and 2)
    -save=after.dat

A fastener of force F pulls its two nodes together with the load P = 10 F on each side. Since K is
diagonal, every node pair is a contact problem of its own in the displacements u0 (plate 0) and
u1 (plate 1) along the normal (0, 0, 1):

    minimise  k u0^2 / 2 + k u1^2 / 2 + P u0 - P u1   subject to  g = g0 + u0 - u1 >= 0.

Without contact u0 = -P/k, u1 = P/k; when that would make g negative the pair closes: g = 0 and
u0 = -g0/2, u1 = g0/2. The closed form is checked against cvxopt's quadratic programming solver on
the whole system before the tables are written.

Tables (blank-separated, CR LF, floats as float32 printed with 6 significant digits):
  <name>            Hole_index X Y Z Gap Force   (Force: 0, the project sets no stiffness and no
                                                  installation force)
  <base>_allGaps.dat  X1 Y1 Z1 X2 Y2 Z2 Gap      (one row per node pair, grid order)
  <base>_allNodes.dat X1 Y1 Z1 Disp              (plate 0's nodes, then plate 1's, grid order)

Usage: /usr/bin/python3 make_main_job_tables.py <output folder>
"""
import os
import sys

import numpy as np
from cvxopt import matrix, solvers

N = 3           # nodes per plate side
H = 10.0        # spacing
K = 100.0       # node stiffness
G0 = 0.5        # initial gap
FORCE = 1000.0  # fastener force
HOLE_NODES = [0, 4, 8]
INSTALLED_HOLES = [0, 2]


def fmt(value):
    return "%.6g" % float(np.float32(value))


def position(grid_node):
    r, c = divmod(grid_node, N)
    return ((c + 1) * H, (r + 1) * H, 0.0)


def closed_form(fastened_nodes):
    """Displacements of plate 0 and plate 1 and the gaps, per grid node."""
    n = N * N
    u0 = np.zeros(n)
    u1 = np.zeros(n)
    gaps = np.full(n, G0)
    for node in fastened_nodes:
        p = 10.0 * FORCE
        if G0 - 2.0 * p / K >= 0.0:
            u0[node], u1[node] = -p / K, p / K
        else:
            u0[node], u1[node] = -G0 / 2.0, G0 / 2.0
        gaps[node] = G0 + u0[node] - u1[node]
    return u0, u1, gaps


def check_with_qp(fastened_nodes, u0, u1):
    n = N * N
    q = np.zeros(2 * n)
    for node in fastened_nodes:
        q[node] = 10.0 * FORCE
        q[n + node] = -10.0 * FORCE
    # g0 + u0 - u1 >= 0  <=>  -u0 + u1 <= g0
    a = np.zeros((n, 2 * n))
    for i in range(n):
        a[i, i] = -1.0
        a[i, n + i] = 1.0
    solvers.options["show_progress"] = False
    solvers.options["abstol"] = 1e-12
    solvers.options["reltol"] = 1e-12
    solvers.options["feastol"] = 1e-12
    result = solvers.qp(matrix(K * np.eye(2 * n)), matrix(q), matrix(a), matrix(np.full(n, G0)))
    u = np.array(result["x"]).ravel()
    assert np.allclose(u[:n], u0, atol=1e-6) and np.allclose(u[n:], u1, atol=1e-6), (u, u0, u1)


def tables(fastened_holes):
    fastened_nodes = [HOLE_NODES[h] for h in fastened_holes]
    u0, u1, gaps = closed_form(fastened_nodes)
    check_with_qp(fastened_nodes, u0, u1)
    holes = ["Hole_index X Y Z Gap Force"]
    for i, node in enumerate(HOLE_NODES):
        x, y, z = position(node)
        holes.append(" ".join([str(i), fmt(x), fmt(y), fmt(z), fmt(gaps[node]), fmt(0.0)]))
    all_gaps = ["X1 Y1 Z1 X2 Y2 Z2 Gap"]
    for node in range(N * N):
        p = [fmt(v) for v in position(node)]
        all_gaps.append(" ".join(p + p + [fmt(gaps[node])]))
    all_nodes = ["X1 Y1 Z1 Disp"]
    for plate in (u0, u1):
        for node in range(N * N):
            all_nodes.append(" ".join([fmt(v) for v in position(node)] + [fmt(plate[node])]))
    return holes, all_gaps, all_nodes


def write(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("latin-1"))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, fastened in (("before", []), ("after", INSTALLED_HOLES)):
        holes, all_gaps, all_nodes = tables(fastened)
        write(os.path.join(folder, name + ".dat"), holes)
        write(os.path.join(folder, name + "_allGaps.dat"), all_gaps)
        write(os.path.join(folder, name + "_allNodes.dat"), all_nodes)


if __name__ == "__main__":
    main()
