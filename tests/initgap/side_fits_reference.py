#!/usr/bin/python3
# Reference values of the side fits of the initial-gap interpolation, written as the C++ header
# side_fits_reference.h beside this script. Run: /usr/bin/python3 side_fits_reference.py
#  - trigonometric least squares: numpy's lstsq on the basis 1, cos t, sin t, cos 2t, ...
#    with t = (x - x0) * pi / (x_last - x0);
#  - natural and clamped (zero end slope) cubic splines over chord length: scipy's CubicSpline,
#    sampled at k points per straight segment between the side's points;
#  - the rung look-up between two sampled sides: a brute-force nearest line in numpy.
import os

import numpy as np
from scipy.interpolate import CubicSpline

f32 = np.float32
PI = f32(3.1415927)


def trig_t(x, x0, xl):
    x, x0, xl = f32(x), f32(x0), f32(xl)
    return float((x - x0) * PI / (xl - x0))


def trig_basis(t, degree):
    row = [1.0]
    for i in range(1, degree + 1):
        row += [np.cos(i * t), np.sin(i * t)]
    return row


def trig_fit(xs, vs, degree):
    t = [trig_t(x, xs[0], xs[-1]) for x in xs]
    a = np.array([trig_basis(ti, degree) for ti in t])
    c, *_ = np.linalg.lstsq(a, np.array(vs, dtype=float), rcond=None)
    return c


def trig_value(c, degree, x, x0, xl):
    return float(np.dot(c, trig_basis(trig_t(x, x0, xl), degree)))


def chord(points):
    s = [0.0]
    for a, b in zip(points[:-1], points[1:]):
        s.append(s[-1] + float(np.linalg.norm(np.array(b, dtype=float) - np.array(a, dtype=float))))
    return np.array(s)


def side_samples(points, values, k, natural, exclude):
    """Sample positions and values of one side as the side sampler defines them."""
    pts = [np.array(p, dtype=float) for p in points]
    n = len(pts)
    knots = pts[1:-1] if exclude else pts
    kv = values[1:-1] if exclude else values
    u = chord(knots)
    spline = CubicSpline(u, kv, bc_type="natural" if natural else "clamped", extrapolate=True)
    shift = 1 if exclude else 0
    out_p, out_v = [], []
    for i in range(n - 1):
        count = k + 1 if i == n - 2 else k
        for j in range(count):
            s = pts[i] + (pts[i + 1] - pts[i]) / k * j
            d, c = i, np.linalg.norm(s - pts[i])
            if exclude and i == n - 2:
                d, c = i - 1, np.linalg.norm(s - pts[i - 1])
            elif exclude and i == 0:
                d, c = 1, -np.linalg.norm(s - pts[1])
            out_p.append(s)
            out_v.append(float(spline(u[d - shift] + c)))
    return out_p, out_v


def rung_value(first_p, first_v, second_p, second_v, p):
    p = np.array(p, dtype=float)
    best, best_i, best_foot = None, -1, None
    for i, (a, b) in enumerate(zip(first_p, second_p)):
        d = b - a
        u = np.dot(a - p, d) / np.dot(d, d)
        foot = a - u * d
        dist = np.linalg.norm(p - foot)
        if best is None or dist < best:
            best, best_i, best_foot = dist, i, foot
    a, b = first_p[best_i], second_p[best_i]
    axis = int(np.argmax(np.abs(b - a) > 1e-12))
    lam = (best_foot[axis] - a[axis]) / (b[axis] - a[axis])
    return first_v[best_i] + (second_v[best_i] - first_v[best_i]) * lam


def arr(name, values, ctype="double"):
    body = ", ".join(repr(float(v)) if ctype == "double" else repr(float(f32(v))) + "f" for v in values)
    return "const %s %s[] = {%s};\n" % (ctype, name, body)


out = []
# Trigonometric fit: 15 points of side A at uneven x, degree 4.
deg = 4
xs = [f32(3.0 * m + 0.7 * np.sin(1.3 * m)) for m in range(15)]
vs = [f32(0.3 + 0.1 * np.cos(0.4 * m) + 0.02 * m - 0.05 * np.sin(2.1 * m)) for m in range(15)]
c = trig_fit(xs, vs, deg)
qx = [xs[0], 4.2, 17.5, 25.0, xs[-1], 45.0]
out.append("const int kTrigDegree = %d;\n" % deg)
out.append(arr("kTrigX", xs, "float"))
out.append(arr("kTrigV", vs, "float"))
out.append(arr("kTrigCoefficients", c))
out.append(arr("kTrigQueryX", qx, "float"))
out.append(arr("kTrigQueryValue", [trig_value(c, deg, x, xs[0], xs[-1]) for x in qx]))

# Side B of the same set: 11 points, degree 4.
xb = [f32(2.5 * m + 0.3) for m in range(11)]
vb = [f32(0.5 - 0.03 * m + 0.04 * np.cos(1.7 * m)) for m in range(11)]
cb = trig_fit(xb, vb, deg)
out.append(arr("kTrigBX", xb, "float"))
out.append(arr("kTrigBV", vb, "float"))
out.append(arr("kTrigBCoefficients", cb))

# One side of six points on a curve in space, sampled with k = 4.
k = 4
sp = [(f32(2.0 * i), f32(0.5 * np.sin(0.8 * i)), f32(0.1 * i * i)) for i in range(6)]
sv = [f32(0.2 + 0.15 * np.sin(1.1 * i) + 0.01 * i) for i in range(6)]
out.append("const int kSplineGrid = %d;\n" % k)
out.append(arr("kSplineP", [x for p in sp for x in p], "float"))
out.append(arr("kSplineV", sv, "float"))
for natural in (True, False):
    for exclude in (False, True):
        _, v = side_samples(sp, sv, k, natural, exclude)
        name = "kSamples%s%s" % ("Natural" if natural else "Clamped", "Excluded" if exclude else "")
        out.append(arr(name, v))

# Two sides of five points each, k = 8, natural; look-ups between and beyond them.
ka = 8
pa = [(f32(3.0 * i), f32(0.2 * i), f32(0.0)) for i in range(5)]
va = [f32(0.1 + 0.05 * i * i) for i in range(5)]
pb = [(f32(3.0 * i + 0.4), f32(5.0 + 0.1 * np.cos(i)), f32(0.3)) for i in range(5)]
vb2 = [f32(0.6 - 0.08 * i + 0.02 * np.sin(2 * i)) for i in range(5)]
fa_p, fa_v = side_samples(pa, va, ka, True, False)
fb_p, fb_v = side_samples(pb, vb2, ka, True, False)
queries = [(1.1, 1.3, 0.1), (5.3, 2.6, 0.05), (8.77, 4.1, 0.2), (10.2, 0.4, 0.0), (6.1, 6.5, 0.4), (-0.5, 3.0, 0.1)]
out.append("const int kPairGrid = %d;\n" % ka)
out.append(arr("kPairA", [x for p in pa for x in p], "float"))
out.append(arr("kPairAV", va, "float"))
out.append(arr("kPairB", [x for p in pb for x in p], "float"))
out.append(arr("kPairBV", vb2, "float"))
out.append(arr("kPairQuery", [x for q in queries for x in q], "float"))
out.append(arr("kPairValue", [rung_value(fa_p, fa_v, fb_p, fb_v, q) for q in queries]))

header = (
    "// Reference values of the side fits, written by side_fits_reference.py (numpy, scipy).\n"
    "#pragma once\n\nnamespace zlSideFitsReference\n{\n\n" + "".join(out) + "\n} // namespace zlSideFitsReference\n"
)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "side_fits_reference.h"), "w") as f:
    f.write(header)
