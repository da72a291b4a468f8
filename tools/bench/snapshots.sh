#!/usr/bin/env bash
# What a --screens snapshot costs: the demonstration installation run
# headless with and without --screens, alternately, and the difference of the
# medians divided by the snapshots it takes. Not a test: the figure depends
# on the machine and how busy it is.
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

run() {
    local start
    start=$(now_us)
    "$vt3" --demo --headless --dos-runner none --keys 'xYYC<Enter>x' "$@" >/dev/null 2>&1 || true
    echo $(($(now_us) - start))
}

: >"$work/with"
: >"$work/without"
for ((i = 0; i < runs; i++)); do
    rm -rf "$work/screens"
    run --screens "$work/screens" >>"$work/with"
    run >>"$work/without"
done
count=$(wc -l <"$work/screens/index.txt")
unchanged=$(cd "$work/screens" && md5sum ./*.bin | awk '{print $1}' | uniq -d | wc -l)
with=$(median <"$work/with")
without=$(median <"$work/without")
echo "demonstration installation: $count snapshots ($unchanged the same as the one before)"
echo "median run: $with us with --screens, $without us without"
awk -v a="$with" -v b="$without" -v n="$count" \
    'BEGIN {printf "per snapshot: %.2f ms\n", (a - b) / n / 1000}'
