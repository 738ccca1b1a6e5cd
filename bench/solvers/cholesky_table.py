#!/usr/bin/python3
"""Runs bench_cholesky with repetitions and prints, for each case, the best GFLOP/s of our
routine and of LAPACK (OpenBLAS) and their ratio; the best of several runs keeps the table
readable on a shared machine.
Usage: /usr/bin/python3 cholesky_table.py <bench_cholesky program> [repetitions]"""
import json
import subprocess
import sys

program = sys.argv[1]
repetitions = sys.argv[2] if len(sys.argv) > 2 else "5"
out = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=" + repetitions,
                      "--benchmark_min_time=0.2"], check=True, capture_output=True, text=True).stdout
best = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"].split("/real_time")[0]
    best[name] = max(best.get(name, 0.0), b["GFLOPS"])

pairs = [("zeltCholesky", "lapackCholesky", "dpotrf"), ("zeltFactorBlocks", "lapackFactorBlocks", "dpotrf+dtrtri"),
         ("zeltInvertSpd", "lapackInvertSpd", "dpotrf+dpotri")]
print("%-18s %-14s %6s %7s %8s %10s %10s %6s" % ("routine", "LAPACK", "n", "blocks", "threads", "ours", "LAPACK", "ratio"))
for ours, theirs, label in pairs:
    for name in sorted(best):
        if not name.startswith(ours + "/"):
            continue
        args = name.split("/")[1:]
        other = theirs + "/" + "/".join(args)
        if other not in best:
            continue
        threads = "1" if args[2] == "0" else "all"
        print("%-18s %-14s %6s %7s %8s %10.1f %10.1f %6.2f" % (ours, label, args[0], args[1], threads, best[name],
                                                              best[other], best[name] / best[other]))
