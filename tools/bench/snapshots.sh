#!/usr/bin/env bash
# What a --screens snapshot costs: the demonstration installation run
# headless with and without --screens, alternately (alternate.py), and the
# differences of the medians, in wall time and in CPU time (all threads),
# divided by the snapshots it takes; and the pictures' bytes. Not a test:
# the figures depend on the machine and how busy it is.
#
#   tools/bench/snapshots.sh [-r RUNS] [-b BUILD_DIR]
#
# -r runs of each (default 21), -b the build directory (default build).
set -euo pipefail

. "$(dirname "$0")/lib.sh"
runs=21
build=build
bench_options r:b: "$@"
native_build
work=$(mktemp -d /tmp/vt3-snapshots.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The run exits 1 (the game is not run), which alternate.py would take for
# a failure: a shell ends it with 0, outside the run's process.
printf '%s\0' /bin/sh -c '"$@"; exit 0' sh "$vt3" --demo --headless --dos-runner none \
    --keys 'xYYC<Enter>x' >"$work/without.argv"
printf '%s\0' /bin/sh -c '"$@"; exit 0' sh "$vt3" --demo --headless --dos-runner none \
    --keys 'xYYC<Enter>x' --screens "$work/screens" >"$work/with.argv"
python3 "$here/tools/bench/alternate.py" "$runs" with "rm -rf '$work/screens'" "$work/with.argv" \
    without "true" "$work/without.argv" >"$work/times.txt"
count=$(wc -l <"$work/screens/index.txt")
unchanged=$(cd "$work/screens" && md5sum ./*.bin | awk '{print $1}' | uniq -d | wc -l)
bytes=$(cat "$work/screens"/*.png | wc -c)
read -r _ with _ with_cpu < <(grep '^with ' "$work/times.txt")
read -r _ without _ without_cpu < <(grep '^without ' "$work/times.txt")
echo "demonstration installation: $count snapshots ($unchanged the same as the one before), $bytes bytes of pictures"
awk -v a="$with" -v b="$without" -v c="$with_cpu" -v d="$without_cpu" 'BEGIN {
    printf "median run: %.1f ms with --screens, %.1f ms without; CPU %.1f ms and %.1f ms\n", a * 1000, b * 1000, c * 1000, d * 1000 }'
awk -v a="$with" -v b="$without" -v c="$with_cpu" -v d="$without_cpu" -v n="$count" \
    'BEGIN {printf "per snapshot: %.2f ms of wall time, %.2f ms of CPU\n", (a - b) / n * 1000, (c - d) / n * 1000}'
echo "(medians of $runs alternating runs; the load when it ended: $(cut -d' ' -f1-3 /proc/loadavg))"
