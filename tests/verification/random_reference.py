#!/usr/bin/python3
"""The program's random generator, reproduced independently in Python for reference values.

A 32-bit linear congruential generator: state = state * 214013 + 2531011 modulo 2^32, the value
being bits 16 to 30 of the new state. Normal deviates sum twelve values (r - 1) / 32767 in single
precision: (sum - 6) * deviation + mean. Other reference scripts import this module and build
their draws on `Generator`.
"""

import math

import numpy as np

RANDOM_MAX = 32767


class Generator:
    def __init__(self, state=1):
        self.state = state & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def gauss(self, mean, deviation):
        total = np.float32(0.0)
        for _ in range(12):
            total = np.float32(total + np.float32((self.next() - 1.0) / 32767.0))
        return np.float32(np.float32(total - np.float32(6.0)) * np.float32(deviation) + np.float32(mean))


f32 = np.float32


def uniform_unit(gen):
    """(r - 1) / 32767 in single precision: the uniform number of one generator value."""
    return f32(f32(gen.next() - 1) / f32(32767))


def uniform_force(gen, a, d):
    """A fastener force drawn uniformly around a with a deviation of d percent."""
    a, d = f32(a), f32(d)
    b = f32(f32(a * d) / f32(100))
    lo = f32(a - b)
    span = f32(f32(b + a) - lo)
    return f32(f32(uniform_unit(gen) * span) + lo)


def normal_force(gen, a, d):
    """A normal fastener force around a: d percent spans three standard deviations."""
    a, d = f32(a), f32(d)
    return gen.gauss(a, f32(f32(f32(a * d) / f32(100)) / f32(3)))


def cross(a, b):
    return (f32(f32(a[1] * b[2]) - f32(a[2] * b[1])),
            f32(f32(a[2] * b[0]) - f32(a[0] * b[2])),
            f32(f32(a[0] * b[1]) - f32(a[1] * b[0])))


def hole_shift(gen, kind, diameter, normal, tangent):
    """The eccentricity of one hole: kind 'uniform', 'normal' or 'constant', the diameter D as
    the spin box holds it (a double), the node's normal N and tangent T (float32 triples):
    T (c - e) + (N x T) (g - f) from the draws e, f, c, g in that order."""
    half = f32(diameter * 0.5 / math.sqrt(2.0))
    if kind == "normal":
        e, f, c, g = (gen.gauss(f32(0), f32(half / f32(3))) for _ in range(4))
    elif kind == "uniform":
        e, f, c, g = (f32(f32(uniform_unit(gen) * f32(half - f32(-half))) + f32(-half)) for _ in range(4))
    else:
        e = f = f32(diameter / math.sqrt(2.0))
        c = g = f32(0)
    normal = tuple(f32(v) for v in normal)
    tangent = tuple(f32(v) for v in tangent)
    side = cross(normal, tangent)
    along, across = f32(c - e), f32(g - f)
    return tuple(f32(f32(t * along) + f32(s * across)) for t, s in zip(tangent, side))


if __name__ == "__main__":
    g = Generator(1)
    print(" ".join(str(g.next()) for _ in range(12)))
    # The values the verification tests pin (float32, shortest round-trip form).
    print("uniform force a=100 d=10 from state 1:", repr(float(uniform_force(Generator(1), 100, 10))))
    print("normal force a=100 d=10 from state 1:", repr(float(normal_force(Generator(1), 100, 10))))
    g = Generator(7)
    print("uniform forces 1000 d=25, eight in a row from state 7:",
          [repr(float(uniform_force(g, 1000, 25))) for _ in range(8)])
    for kind in ("uniform", "normal"):
        shift = hole_shift(Generator(1234), kind, 0.2, (0, 0, 1), (1, 0, 0))
        print(kind, "shift D=0.2 N=z T=x from seed 1234:", [repr(float(v)) for v in shift])
    shift = hole_shift(Generator(1234), "constant", 1.0, (0, 0, 1), (1, 0, 0))
    print("constant shift D=1 N=z T=x:", [repr(float(v)) for v in shift])
    g = Generator(7)
    print("normal forces 1000 d=25, eight in a row from state 7:",
          [repr(float(normal_force(g, 1000, 25))) for _ in range(8)])
