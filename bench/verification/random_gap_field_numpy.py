#!/usr/bin/python3
"""The random gap field's sums in numpy float32, timed beside the program's evaluation.

Usage: random_gap_field_numpy.py points fields
Evaluates `fields` fields over `points` points laid as the benchmark lays them: per wave the
phases ky * (y + K) + kx * (x + K) and (cos + sin) * A in float32 arrays, summed in wave order,
then scaled. The waves are drawn as random_gap_field_reference draws them, as in the program. Prints the
mean seconds per field and the first value of the last field.
"""

import math
import os
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "verification"))
from random_gap_field_reference import draw_waves, offset, scale  # noqa: E402
from random_reference import Generator  # noqa: E402

f32 = np.float32


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    fields = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    side = int(math.ceil(math.sqrt(n)))
    idx = np.arange(n)
    x = (idx % side).astype(np.float32) * f32(5.0)
    y = (idx // side).astype(np.float32) * f32(5.0)
    alpha = beta = f32(0.0025)
    k = offset(alpha, beta)
    xk = (x + k).astype(np.float32)
    yk = (y + k).astype(np.float32)
    gen = Generator(1)
    total = 0.0
    value = 0.0
    e = scale(5.0)
    for _ in range(fields):
        w = draw_waves(gen, alpha, beta)  # the draws are not timed
        start = time.perf_counter()
        s = None
        for a, kx, ky in w:
            phi = ky * yk + kx * xk
            t = (np.cos(phi) + np.sin(phi)) * a
            s = t if s is None else s + t
        out = e * s
        total += time.perf_counter() - start
        value = float(out[0])
    print("%.9f %.9g" % (total / fields, value))


if __name__ == "__main__":
    main()
