#!/usr/bin/python3
# Single-precision reference values of the MAT1 completion (E, G, NU), computed step by step in
# float32 as the completion rules state them. Run: /usr/bin/python3 material_reference.py
import numpy as np

f = np.float32
one, two, half = f(1), f(2), f(0.5)

g, nu = f(77000), f(0.3)
e = (g * two) * (one + nu)
print("E  from G=77000, NU=0.3   :", float(e).hex(), repr(float(e)))

e, nu = f(210000), f(0.3)
g = e / ((nu + one) * two)
print("G  from E=210000, NU=0.3  :", float(g).hex(), repr(float(g)))

e, g = f(210000), f(81000)
nu = (e / g) * half - one
print("NU from E=210000, G=81000 :", float(nu).hex(), repr(float(nu)))
