#!/usr/bin/python3
# Reference values of the density of critical positions used by arrange_by_probability_test.cpp:
# an Epanechnikov product kernel over x and y, bandwidths factor * spread * n^-0.2 (factor 0.1
# when a spread exceeds 10^4, n^-0.2 when a bandwidth is below 0.001), in double precision.


def density(p, points, factor):
    n = len(points)
    xs = [q[0] for q in points]
    ys = [q[1] for q in points]
    rx = max(xs) - min(xs)
    ry = max(ys) - min(ys)
    if abs(rx) > 1e4 or abs(ry) > 1e4:
        factor = 0.1
    e = n ** -0.2
    hx = rx * factor * e
    hy = ry * factor * e
    if hx < 0.001:
        hx = e
    if hy < 0.001:
        hy = e

    def kernel(t):
        return 0.75 * (1.0 - t * t) if t <= 1.0 else 0.0

    total = 0.0
    for x, y in points:
        total += kernel(abs((p[0] - x) / hx)) * kernel(abs((p[1] - y) / hy)) / (hx * hy)
    return total / n


CASES = [
    ("one point 0.5 away in x", (0.0, 0.0), [(0.5, 0.0)]),
    ("one point 1 away in y", (0.0, 0.0), [(0.0, 1.0)]),
    ("points on a line parallel to x", (0.0, 0.5), [(0.0, 0.0), (10.0, 0.0)]),
    ("x spread above 10^4", (100.0, 0.0), [(0.0, 0.0), (20000.0, 0.0)]),
    ("three scattered points", (3.5, 1.8), [(0.0, 0.0), (10.0, 5.0), (4.0, 2.0)]),
]

if __name__ == "__main__":
    for name, p, points in CASES:
        print("%-32s %.9g" % (name, density(p, points, 0.2)))
