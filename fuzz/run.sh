#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build at once, one process each, for the
# given number of seconds: fuzz/run.sh BUILD_DIR SECONDS [TIMEOUT]
# New inputs go to BUILD_DIR/fuzz-work/corpus/<target> (the seeds in
# fuzz/corpus stay as they are), findings to BUILD_DIR/fuzz-work/findings.
# Fails when a target crashes, hangs longer than TIMEOUT seconds on one
# input (default 10), or reports an escape from its host tree.
set -uo pipefail
build=$1
seconds=$2
timeout=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-work
mkdir -p "$work/findings"

pids=()
targets=()
while read -r target; do
    [ -n "$target" ] || continue
    mkdir -p "$work/corpus/$target" "$here/corpus/$target"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/findings/$target-" \
        "$work/corpus/$target" "$here/corpus/$target" >"$work/$target.log" 2>&1 &
    pids+=($!)
    targets+=("$target")
done <"$build/fuzz/targets.txt"

failed=0
for i in "${!pids[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    echo "$target: $status, ${runs:-?} executions in ${seconds} s"
    if [ $status = FAILED ]; then
        grep -E "ERROR|escape|timeout|Test unit written" "$work/$target.log" | head -5
    fi
done
exit $failed
