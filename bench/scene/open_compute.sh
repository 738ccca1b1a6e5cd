#!/usr/bin/env bash
# Open + compute of generated two-plate projects through a command file (-load, -save), beside
# two LAPACK dpotrf + dpotri of the plate order on the same thread count (the arithmetic floor of
# the open), run alternately. Minima of the repetitions (wall and reference; the ratio is of the
# minima), the CPU time (user + system) of the fastest open, the largest peak RSS (from
# /usr/bin/time), the bytes the run leaves in the project folder (calc_tmp, calc_gap) and its
# output, and the load average at the end.
#
#   bench/scene/open_compute.sh [sizes] [threads] [repetitions]
#   defaults: "60 100 128" "1 8" 3; ZELT_BUILD_DIR selects the build (default ./build).
# Each run opens cold: the project's calc_tmp is removed first, so the factors are computed.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZELT_BUILD_DIR:-$top/build}"
sizes="${1:-60 100 128}"
threadCounts="${2:-1 8}"
reps="${3:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen ZELT_BATCH=1 OMP_WAIT_POLICY=passive

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
minimum() { sort -g | head -1; }
maximum() { sort -g | tail -1; }

# Wall seconds of two dpotrf + dpotri of order n on t threads.
reference() {
  OPENBLAS_NUM_THREADS="$2" OMP_NUM_THREADS="$2" /usr/bin/python3 - "$1" <<'PY'
import sys, time
import numpy as np
from scipy.linalg import lapack
n = int(sys.argv[1])
rng = np.random.default_rng(1)
a = rng.standard_normal((n, n)) / n
a = np.asfortranarray(a @ a.T + np.eye(n) * 4.0)
t = time.perf_counter()
for _ in range(2):
    c, info = lapack.dpotrf(a, lower=1)
    inv, info2 = lapack.dpotri(c, lower=1)
    assert info == 0 and info2 == 0
print("%.3f" % (time.perf_counter() - t))
PY
}

printf "%-9s %7s %10s %10s %8s %9s %11s %11s %s\n" "plates" "threads" "open+comp" "reference" "ratio" "CPU" "peak RSS" "left" "load"
for n in $sizes; do
  project="$work/p$n"
  "$build/examples/make_example" "$project" "$n" >/dev/null
  order=$((n * n))
  printf -- "-load=%s/example.zlt\r\n-save=%s/out.dat\r\n" "$project" "$work" > "$work/run$n.txt"
  for t in $threadCounts; do
    walls=(); rss=(); written=(); refs=(); cpus=()
    for _ in $(seq "$reps"); do
      rm -rf "$project/calc_tmp" "$project/calc_gap"
      rm -f "$work"/out*.dat
      OMP_NUM_THREADS="$t" /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" \
        "$build/src/mainwindow/zelt" "-open=$work/run$n.txt" >/dev/null 2>"$work/err.txt" ||
        { echo "run failed at n=$n, $t threads:"; tail -5 "$work/err.txt"; break; }
      read -r wall kb user system < "$work/time.txt"
      [ -s "$work/out.dat" ] || { echo "no output at n=$n, $t threads:"; tail -5 "$work/err.txt"; break; }
      blocks=$(du -s -B512 "$project/calc_tmp" "$project/calc_gap" "$work"/out*.dat 2>/dev/null | awk '{s+=$1} END {print s}')
      walls+=("$wall"); rss+=("$kb"); written+=("$blocks"); cpus+=("$wall $(echo "$user + $system" | bc -l)")
      refs+=("$(reference "$order" "$t")")
    done
    [ "${#walls[@]}" -eq 0 ] && continue
    w=$(printf "%s\n" "${walls[@]}" | minimum)
    r=$(printf "%s\n" "${refs[@]}" | minimum)
    c=$(printf "%s\n" "${cpus[@]}" | minimum | cut -d' ' -f2)
    m=$(printf "%s\n" "${rss[@]}" | maximum)
    b=$(printf "%s\n" "${written[@]}" | median)
    printf "%-9s %7s %9ss %9ss %8.2f %8.1fs %8.2f GB %8.2f GB %s\n" "2x${n}x${n}" "$t" "$w" "$r" \
      "$(echo "$w / $r" | bc -l)" "$c" "$(echo "$m / 1048576" | bc -l)" "$(echo "$b * 512 / 1000000000" | bc -l)" \
      "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
