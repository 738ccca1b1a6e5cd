#!/usr/bin/env bash
# The cost of the save journal: a generated two-plate project of n x n nodes per plate saved in
# place by the save benchmark of two builds (the one before the journal and this one), run
# alternately on the same project; each run opens it once and saves it three times. Prints the
# minimum save time of each build over its runs, the syncs of one save, every run's fastest save
# and the ratio of the minima.
#
#   bench/scene/save_journal.sh <build before> [build] [n] [runs]
#   defaults: build ./build, n 100, runs 3. The project is written to the system's temporary
#   folder (TMPDIR); at n = 100 each open takes minutes (the rigidity factors), the saves not.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
before="${1:?the build before the journal}"
after="${2:-$top/build}"
n="${3:-100}"
runs="${4:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen ZELT_BATCH=1 XDG_DATA_HOME="$work/data"

"$after/examples/make_example" "$work/project" "$n" >/dev/null
# A first save names every side file, so that each timed save replaces them all.
"$after/bench/scene/bench_save_project" "$work/project/example.zlt" 1 >/dev/null 2>&1
declare -A times syncs
for r in $(seq "$runs"); do
  for side in before after; do
    build="$before"
    [ "$side" = after ] && build="$after"
    read -r t s < <("$build/bench/scene/bench_save_project" "$work/project/example.zlt" 3 2>/dev/null)
    times[$side]+="$t "
    syncs[$side]="$s"
  done
done
minimum() { tr ' ' '\n' | grep . | sort -g | head -1; }
b=$(echo "${times[before]}" | minimum)
a=$(echo "${times[after]}" | minimum)
printf "%-8s %12s %8s   %s\n" "build" "save min s" "syncs" "fastest save of each run"
printf "%-8s %12s %8s   %s\n" "before" "$b" "${syncs[before]}" "${times[before]}"
printf "%-8s %12s %8s   %s\n" "after" "$a" "${syncs[after]}" "${times[after]}"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio after/before of the minima: %.3f\n", a / b }'
