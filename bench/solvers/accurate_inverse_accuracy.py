#!/usr/bin/python3
"""Accuracy of the accurate inverse and of LAPACK dgetrf + dgetri on a symmetric positive definite
matrix of condition about 1e12, against the inverse of the stored doubles computed by mpmath at
50 significant digits.
Usage: /usr/bin/python3 accurate_inverse_accuracy.py <path of accurate_inverse_accuracy> [n]"""
import os
import struct
import subprocess
import sys
import tempfile

import mpmath
import numpy as np

tool = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 100

rng = np.random.default_rng(20240607)
q, _ = np.linalg.qr(rng.standard_normal((n, n)))
sigma = np.logspace(0.0, -12.0, n)
a = (q * sigma) @ q.T
a = (a + a.T) / 2.0


def write(name, m):
    with open(name, "wb") as f:
        f.write(struct.pack("<i", n))
        f.write(np.ascontiguousarray(m, dtype="<f8").tobytes())


def read(name):
    with open(name, "rb") as f:
        (k,) = struct.unpack("<i", f.read(4))
        return np.frombuffer(f.read(), dtype="<f8").reshape(k, k)


with tempfile.TemporaryDirectory() as tmp:
    names = [os.path.join(tmp, s) for s in ("a.bin", "r0.bin", "r1.bin", "lapack.bin")]
    write(names[0], a)
    subprocess.run([tool] + names, check=True)
    r0, r1, lapack = (read(s) for s in names[1:])

mpmath.mp.dps = 50
exact = mpmath.inverse(mpmath.matrix(a.tolist()))
print("n = %d, condition (2-norm) of the stored matrix: %.3e" % (n, np.linalg.cond(a)))


def error(parts):
    worst = mpmath.mpf(0)
    big = mpmath.mpf(0)
    for i in range(n):
        for j in range(n):
            value = sum((mpmath.mpf(float(p[i, j])) for p in parts), mpmath.mpf(0))
            worst = max(worst, abs(value - exact[i, j]))
            big = max(big, abs(exact[i, j]))
    return worst / big


for label, parts in (("accurate R0", [r0]), ("accurate R0 + R1", [r0, r1]), ("LAPACK dgetrf+dgetri", [lapack])):
    print("%-22s largest element error / largest element: %.3e" % (label, float(error(parts))))
