#!/usr/bin/env bash
# A batch open (-load of a generated two-plate project) of two builds, run alternately, with the
# system's temporary folder (TMPDIR) and the program's own (~/zelt) each empty and each holding
# many files of other programs: what a start and an open cost where those folders are crowded.
# Prints the minimum wall time of each build in each case, the CPU time (user + system) of that
# fastest run, the ratio of the minima and the load average at the end.
#
#   bench/mainwindow/load_crowded_temp.sh <build before> [build] [files] [runs] [n]
#   defaults: build ./build, files 200000, runs 3, n 10 (plates of n x n nodes).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
before="${1:?the build to compare with}"
after="${2:-$top/build}"
files="${3:-200000}"
runs="${4:-3}"
n="${5:-10}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen ZELT_BATCH=1 OMP_WAIT_POLICY=passive XDG_CONFIG_HOME="$work/config"

"$after/examples/make_example" "$work/project" "$n" >/dev/null
printf -- "-load=%s/project/example.zlt\r\n" "$work" > "$work/commands.txt"

# Folders of each case: an empty pair and a crowded pair.
mkdir -p "$work/empty/tmp" "$work/empty/home" "$work/crowded/tmp" "$work/crowded/home/zelt"
/usr/bin/python3 - "$work/crowded" "$files" <<'PY'
import os, sys
top, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    # Other programs' files, which no build removes: every run meets the same crowd.
    for folder, name in ((top + "/tmp", "other_%d.tmp" % i), (top + "/home/zelt", "other_%d.txt" % i)):
        with open(os.path.join(folder, name), "w") as f:
            f.write("x")
PY

minimum() { tr ' ' '\n' | grep . | sort -g | head -1; }
declare -A walls cpus
for r in $(seq "$runs"); do
  for side in before after; do
    build="$before"
    [ "$side" = after ] && build="$after"
    for case in empty crowded; do
      rm -rf "$work/project/calc_gap"
      TMPDIR="$work/$case/tmp" HOME="$work/$case/home" /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
        "$build/src/mainwindow/zelt" "-open=$work/commands.txt" >/dev/null 2>"$work/err.txt" ||
        { echo "run failed ($side, $case):"; tail -5 "$work/err.txt"; exit 1; }
      read -r wall user system < "$work/time.txt"
      walls[$side.$case]+="$wall "
      cpus[$side.$case.$wall]="$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')"
    done
  done
done

printf "%-8s %-8s %10s %8s   %s\n" "build" "temp" "min wall s" "CPU s" "every run"
for side in before after; do
  for case in empty crowded; do
    m=$(echo "${walls[$side.$case]}" | minimum)
    printf "%-8s %-8s %10s %8s   %s\n" "$side" "$case" "$m" "${cpus[$side.$case.$m]}" "${walls[$side.$case]}"
  done
done
for case in empty crowded; do
  b=$(echo "${walls[before.$case]}" | minimum)
  a=$(echo "${walls[after.$case]}" | minimum)
  awk -v a="$a" -v b="$b" -v c="$case" 'BEGIN { printf "ratio after/before of the minima, %s: %.3f\n", c, a / b }'
done
ac=$(echo "${walls[after.crowded]}" | minimum)
ae=$(echo "${walls[after.empty]}" | minimum)
awk -v a="$ac" -v b="$ae" 'BEGIN { printf "after: crowded/empty of the minima: %.3f\n", a / b }'
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
