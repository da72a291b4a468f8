#!/bin/sh
# The web module's figures: vt3.wasm and vt3.js before and after gzip, and
# the demonstration installation through the module's calls (headless, in
# one node process, the module loaded once) against the native vt3 doing the
# same (its whole process), both from the same diskette image onto an empty
# directory; medians of RUNS runs. A benchmark, not a test: it prints its
# figures and succeeds when the runs complete.
# Usage: tools/bench/web_module.sh [WEB_BUILD [NATIVE_BUILD [RUNS]]]
#        (default: ./build-web ./build 9)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
WEB=${1:-$here/build-web}
NATIVE=${2:-$here/build}
RUNS=${3:-9}
module=$WEB/src/web/vt3.js
wasm=$WEB/src/web/vt3.wasm
image=$WEB/src/web/VT3DEMO.IMG
vt3=$NATIVE/src/host/vt3
for f in "$module" "$wasm" "$image" "$vt3"; do
    [ -e "$f" ] || { echo "$f is missing (make web, make build)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size() { printf '%-9s %8d bytes, %7d gzipped\n' "$(basename "$1")" "$(wc -c <"$1")" \
    "$(gzip -9c "$1" | wc -c)"; }
size "$wasm"
size "$module"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

i=0
while [ $i -lt "$RUNS" ]; do
    mkdir "$work/c$i"
    start=$(date +%s%N)
    "$vt3" --drive A="$image" --drive C="$work/c$i" --start 'A:\' --dos-runner none \
        --headless --keys 'xYYC<Enter>' >/dev/null 2>&1
    end=$(date +%s%N)
    [ -f "$work/c$i/VT3/VX3.SCR" ] || { echo "the native installation failed" >&2; exit 1; }
    echo $(((end - start) / 1000)) | awk '{ printf "%.2f\n", $1 / 1000 }'
    i=$((i + 1))
done >"$work/native"

node --no-experimental-fetch "$here/tools/bench/web_install.js" "$module" "$image" "$RUNS" \
    >"$work/web"
# Node compiles each function of the module at its first call; compiled
# whole at load, the first run pays less.
node --no-experimental-fetch --no-wasm-lazy-compilation "$here/tools/bench/web_install.js" \
    "$module" "$image" 1 >"$work/eager"
native=$(median <"$work/native")
web=$(grep '^run ' "$work/web" | cut -d' ' -f2 | median)
first=$(grep '^run ' "$work/web" | head -1 | cut -d' ' -f2)
echo "module load and compile: $(grep '^load ' "$work/web" | cut -d' ' -f2) ms"
echo "demonstration installation, median of $RUNS: native vt3 $native ms (whole process)," \
    "through the module's calls $web ms (the first, before node has compiled it fully: $first ms)"
eager=$(grep '^run ' "$work/eager" | cut -d' ' -f2)
echo "with node --no-wasm-lazy-compilation: loaded in $(grep '^load ' "$work/eager" | cut -d' ' -f2)" \
    "ms, the first run $eager ms"
awk -v w="$web" -v f="$first" -v e="$eager" -v n="$native" \
    'BEGIN { printf "module / native: %.2f (the first run: %.2f; compiled at load: %.2f)\n", w / n, f / n, e / n }'
