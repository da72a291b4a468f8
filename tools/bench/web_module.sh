#!/bin/sh
# The web module's figures: vt3.wasm and vt3.js before and after gzip, and
# the demonstration installation through the module's calls (headless, in
# one node process, the module loaded once) against the native vt3 doing the
# same (its whole process), both from the same diskette image onto an empty
# directory; medians of RUNS runs. A benchmark, not a test: it prints its
# figures and succeeds when the runs complete.
#
#   tools/bench/web_module.sh [-r RUNS] [-w WEB_BUILD] [-b BUILD_DIR]
#
# -r runs of each (default 9), -w the web build directory (default
# build-web), -b the native one (default build).
set -eu
. "$(dirname "$0")/lib.sh"
runs=9
web=build-web
build=build
bench_options r:w:b: "$@"
WEB=$(absolute_dir "$web")
native_build
module=$WEB/src/web/vt3.js
wasm=$WEB/src/web/vt3.wasm
image=$WEB/src/web/VT3DEMO.IMG
for f in "$module" "$wasm" "$image"; do
    [ -e "$f" ] || { echo "$f is missing (make web)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size() { printf '%-9s %8d bytes, %7d gzipped\n' "$(basename "$1")" "$(wc -c <"$1")" \
    "$(gzip -9c "$1" | wc -c)"; }
size "$wasm"
size "$module"

i=0
while [ $i -lt "$runs" ]; do
    mkdir "$work/c$i"
    start=$(now_us)
    "$vt3" --drive A="$image" --drive C="$work/c$i" --start 'A:\' --dos-runner none \
        --headless --keys 'xYYC<Enter>' >/dev/null 2>&1
    end=$(now_us)
    [ -f "$work/c$i/VT3/VX3.SCR" ] || { echo "the native installation failed" >&2; exit 1; }
    echo $((end - start)) | awk '{ printf "%.2f\n", $1 / 1000 }'
    i=$((i + 1))
done >"$work/native"

node --no-experimental-fetch "$here/tools/bench/web_install.js" "$module" "$image" "$runs" \
    >"$work/web"
# Node compiles each function of the module at its first call; compiled
# whole at load, the first run pays less.
node --no-experimental-fetch --no-wasm-lazy-compilation "$here/tools/bench/web_install.js" \
    "$module" "$image" 1 >"$work/eager"
native=$(median <"$work/native")
web=$(grep '^run ' "$work/web" | cut -d' ' -f2 | median)
first=$(grep '^run ' "$work/web" | head -1 | cut -d' ' -f2)
echo "module load and compile: $(grep '^load ' "$work/web" | cut -d' ' -f2) ms"
echo "demonstration installation, median of $runs: native vt3 $native ms (whole process)," \
    "through the module's calls $web ms (the first, before node has compiled it fully: $first ms)"
eager=$(grep '^run ' "$work/eager" | cut -d' ' -f2)
echo "with node --no-wasm-lazy-compilation: loaded in $(grep '^load ' "$work/eager" | cut -d' ' -f2)" \
    "ms, the first run $eager ms"
awk -v w="$web" -v f="$first" -v e="$eager" -v n="$native" \
    'BEGIN { printf "module / native: %.2f (the first run: %.2f; compiled at load: %.2f)\n", w / n, f / n, e / n }'
