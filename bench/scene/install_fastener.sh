#!/usr/bin/env bash
# Cost of each fastener of an "-install" hole list beside its solve alone: the command-file run of a
# generated two-plate project with and without a list of k holes; each fastener costs the
# difference of the wall times over k, its solve the mean of the active-set times the program log
# gives for the list's solves. Single runs (each row names the load average at its end).
#
#   bench/scene/install_fastener.sh [sizes] [threads] [holes]
#   defaults: "60 100" "1 8" 4; ZELT_BUILD_DIR selects the build (default ./build), ZELT_LOG_DIR
#   the folder of the program log (default $HOME/zelt).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZELT_BUILD_DIR:-$top/build}"
logs="${ZELT_LOG_DIR:-$HOME/zelt}"
sizes="${1:-60 100}"
threadCounts="${2:-1 8}"
holes="${3:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen ZELT_BATCH=1 OMP_WAIT_POLICY=passive

# Wall seconds of one cold run of the command file; the log of the run is left in $work/last.log.
run() {
  rm -rf "$1/calc_tmp" "$1/calc_gap" "$work"/out*.dat
  touch "$work/mark"
  sleep 1
  OMP_NUM_THREADS="$3" /usr/bin/time -f "%e" -o "$work/time.txt" \
    "$build/src/mainwindow/zelt" "-open=$2" >/dev/null 2>"$work/err.txt" ||
    { echo "run failed:" >&2; tail -5 "$work/err.txt" >&2; return 1; }
  find "$logs" -maxdepth 1 -name 'zelt_simulator_*' -newer "$work/mark" -print0 | xargs -0 ls -t | head -1 |
    xargs cat > "$work/last.log"
  cat "$work/time.txt"
}

printf "%-9s %7s %6s %12s %12s %7s %s\n" "plates" "threads" "holes" "per fastener" "solve" "ratio" "load"
for n in $sizes; do
  project="$work/p$n"
  "$build/examples/make_example" "$project" "$n" >/dev/null
  list="$work/holes$n.slv"
  seq 10 2 $((8 + 2 * holes)) | tr '\n' ' ' > "$list"
  printf -- "-load=%s/example.zlt\r\n-save=%s/out.dat\r\n" "$project" "$work" > "$work/plain$n.txt"
  printf -- "-load=%s/example.zlt\r\n-install=%s\r\n-save=%s/out.dat\r\n" "$project" "$list" "$work" \
    > "$work/install$n.txt"
  for t in $threadCounts; do
    plain=$(run "$project" "$work/plain$n.txt" "$t") || continue
    listed=$(run "$project" "$work/install$n.txt" "$t") || continue
    # The first solve is the open's; the rest are the list's.
    solve=$(grep "ASM type" "$work/last.log" | awk 'NR > 1 {s += $(NF-1); c++} END {if (c) printf "%.3f", s / c}')
    per=$(echo "($listed - $plain) / $holes" | bc -l)
    printf "%-9s %7s %6s %11.2fs %11.2fs %7.2f %s\n" "2x${n}x${n}" "$t" "$holes" "$per" "$solve" \
      "$(echo "$per / $solve" | bc -l)" "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
