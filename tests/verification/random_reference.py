#!/usr/bin/python3
"""The program's random generator, reproduced independently in Python for reference values.

A 32-bit linear congruential generator: state = state * 214013 + 2531011 modulo 2^32, the value
being bits 16 to 30 of the new state. Normal deviates sum twelve values (r - 1) / 32767 in single
precision: (sum - 6) * deviation + mean. Other reference scripts import this module and build
their draws on `Generator`.
"""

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


if __name__ == "__main__":
    g = Generator(1)
    print(" ".join(str(g.next()) for _ in range(12)))
