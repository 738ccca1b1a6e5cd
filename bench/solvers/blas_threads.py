"""OpenBLAS, under numpy and cvxopt alike, takes its thread count from the environment once: when
the library is first loaded. The scripts that time cvxopt import this module before numpy and
cvxopt, so that cvxopt runs on the thread count given as their second argument, not on every core.
"""
import os
import sys

if "numpy" in sys.modules or "cvxopt" in sys.modules:
    raise RuntimeError("blas_threads must be imported before numpy and cvxopt")
if len(sys.argv) > 2 and sys.argv[2].isdigit():
    for name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"):
        os.environ[name] = sys.argv[2]
os.environ.setdefault("OMP_WAIT_POLICY", "passive")
