#!/usr/bin/python3
"""Reference values of the random gap field, from the generator reproduced in random_reference.

The field is evaluated step by step in numpy float32 scalars: offset K, 200 waves of 26 draws
(sign, magnitude, two normal deviates), phases ky * (y + K) + kx * (x + K), cos + sin taken in
double precision of the float32 phase and rounded, running sums, scale 0.3882 * A / sqrt(200).
Run with /usr/bin/python3 from this folder; the test pastes the printed numbers.
"""

import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from random_reference import Generator  # noqa: E402

f32 = np.float32


def uniform(r):
    return f32(f32(r - 1) / f32(32767))


def offset(alpha, beta):
    """The phase offset K: the smaller of c / alpha^2 and c / beta^2, 1e-5 when both are infinite."""
    alpha, beta = f32(alpha), f32(beta)
    c = f32(f32(4.712389) / f32(math.sqrt(2.0)))
    with np.errstate(divide="ignore", invalid="ignore"):
        u = f32(c / f32(alpha * alpha))
        w = f32(c / f32(beta * beta))
    k = w if w < u else u
    return f32(1e-5) if k > f32(3.4e38) else k


def draw_waves(gen, alpha, beta):
    """The 200 waves (A, kx, ky) of one field, 26 draws each."""
    alpha, beta = f32(alpha), f32(beta)
    waves = []
    for _ in range(200):
        sign = f32(-1.0) if uniform(gen.next()) < f32(0.5) else f32(1.0)
        v = uniform(gen.next())
        if v < 0:
            v = f32(0.0)
        if float(v) < 1e-8:
            v = f32(float(v) + 1e-8)
        a = f32(sign * f32(math.sqrt(-math.log(float(v)))))
        kx = f32(alpha * gen.gauss(0.0, 1.0))
        ky = f32(beta * gen.gauss(0.0, 1.0))
        waves.append((a, kx, ky))
    return waves


def scale(amplitude):
    return f32(f32(float(amplitude) * 0.3882) / f32(math.sqrt(200.0)))


def field(gen, points, alpha, beta, amplitude):
    k = offset(alpha, beta)
    sums = [None] * len(points)
    for a, kx, ky in draw_waves(gen, alpha, beta):
        for i, (x, y) in enumerate(points):
            phi = f32(f32(ky * f32(f32(y) + k)) + f32(kx * f32(f32(x) + k)))
            t = f32(f32(f32(math.cos(float(phi))) + f32(math.sin(float(phi)))) * a)
            sums[i] = t if sums[i] is None else f32(sums[i] + t)
    e = scale(amplitude)
    return [f32(e * s) for s in sums]


# The state one step before the given one.
def previous_state(state):
    inverse = pow(214013, -1, 1 << 32)
    return ((state - 2531011) * inverse) & 0xFFFFFFFF


POINTS = [(0.0, 0.0), (10.0, 0.0), (0.0, 25.0), (-40.5, 12.25), (310.0, -77.5)]
# The slot points of the generation test's scene and the seed its hook fixes.
SLOT_POINTS = [(0.0, 0.0), (20.0, 0.0), (0.0, 30.0), (15.0, 45.0)]
CLOUD_SEED = 4321

if __name__ == "__main__":
    g = Generator(1)
    print("field from state 1, alpha 0.0025, beta 0.005, A 5:")
    print(", ".join("%.9g" % v for v in field(g, POINTS, 0.0025, 0.005, 5.0)))
    print("state after: %d" % g.state)
    g = Generator(1)
    print("constant field, alpha = beta = 0, A 5: %.9g" % field(g, POINTS[:1], 0.0, 0.0, 5.0)[0])
    # A state whose second draw is 0: the new state after two steps has bits 16..30 clear.
    s = previous_state(previous_state(0))
    check = Generator(s)
    check.next()
    assert check.next() == 0
    print("state whose second draw is 0: %d" % s)
    g = Generator(CLOUD_SEED)
    print("three fields from seed %d, alpha = beta = 0.0025, A 5:" % CLOUD_SEED)
    for _ in range(3):
        print(", ".join("%.9g" % v for v in field(g, SLOT_POINTS, 0.0025, 0.0025, 5.0)))
