#!/bin/sh
# Stands in for the outside Nastran program in the exchange-folder tests: records its working
# folder and arguments, leaves a "_ZELT.log", and writes the listing beside the deck unless the
# file "fake_mode" in its folder asks for an error exit, a crash or no listing.
pwd -P > fake_run.txt
for a in "$@"; do
    printf '%s\n' "$a" >> fake_run.txt
done
echo "run log" > _ZELT.log
mode=$(cat fake_mode 2>/dev/null)
[ "$mode" = "exit" ] && exit 3
[ "$mode" = "crash" ] && kill -SEGV $$
[ "$mode" = "nolisting" ] && exit 0
listing="${1%.*}.f06"
printf '%s\r\n' \
    "   POINT ID.   TYPE          T1             T2             T3             R1             R2             R3" \
    "      101      G      1.000000E+00   2.000000E+00   3.000000E+00   1.000000E-01   2.000000E-01   3.000000E-01" \
    "      102      G      9.0   9.0   9.0   9.0   9.0" \
    "      102      G      2.000000E+00   0.0            0.0            0.0            0.0            5.000000E-01" \
    > "$listing"
exit 0
