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

runs=21
build=build
while getopts "r:b:" opt; do
    case $opt in
        r) runs=$OPTARG ;;
        b) build=$OPTARG ;;
        *) sed -n '2,9p' "$0"; exit 2 ;;
    esac
done
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" 2>/dev/null && pwd || echo "$here/$build")
vt3=$build/src/host/vt3
[ -x "$vt3" ] || { echo "build vt3 first (make build)" >&2; exit 1; }
work=$(mktemp -d /tmp/vt3-snapshots.XXXXXX)
trap 'rm -rf "$work"' EXIT

run() {
    local start end
    start=$(date +%s%N)
    "$vt3" --demo --headless --dos-runner none --keys 'xYYC<Enter>x' "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
median() { sort -n | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }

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
