#!/usr/bin/env bash
# How fast vt3 installs from host drives: generated distribution disks of
# 10, 100, 1,000, 3,000 and 30,000 small files, 10 game files beside 1,000
# others, and one large file, each installed headless by vt3, copied by cp,
# copied by floor_copy.c (the fewest system calls a copy can make the way vt3
# copies: an unnamed file, the bytes, a link), the same with the checks vt3
# makes for its safety (floor_copy --checked: what a copy as safe as vt3's
# costs, and nothing else), and, when DOSBox is installed, installed by VT3.COM under DOSBox (disks of up to 3,000 small files).
# Prints the median of a few runs of each and the ratios, all from this one
# run, the system calls each makes for each file it copies (strace -c, beyond
# what the same program makes for the demonstration disk alone), vt3's peak
# memory, and how the time grows with ten times the files. Each tool is timed
# as a whole process by alternate.py, the tools in turn, from argument lists
# written beforehand: no shell and no expansion of names inside a timed run.
# `cp -r` copies the whole disk (every file on it is one the installer
# copies), except beside the 1,000 others, where cp is given the names.
# Not a test: the figures depend on the machine and how busy it is.
#
#   tools/bench/host_drives.sh [-r RUNS] [-s "COUNTS"] [-m LARGE_MB] [-b BUILD_DIR]
#                              [-a OTHER_BUILD] [-k]
#
# -r runs of each (default 5), -s the disks' file counts (default
# "10 100 1000 3000 30000"), -m the large file's size in MB (default 400),
# -b the build directory (default build), -a another build whose vt3 is
# timed in the same turns (a before-and-after in one sitting: its median
# and its ratios to cp and to the first vt3 close each line), -k keep the
# work directory.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
runs=5
counts="10 100 1000 3000 30000"
large_mb=400
build=build
other=
keep=0
option() {
    case $1 in
        s) counts=$2 ;;
        m) large_mb=$2 ;;
        *) return 1 ;;
    esac
}
bench_options r:s:m:b:a:k "$@"
native_build
need strace cc
com=$build/src/realmode/VT3.COM
keys_com=$build/src/realmode/KEYS.COM
have_dosbox=0
if command -v dosbox >/dev/null && [ -f "$com" ] && [ -f "$keys_com" ]; then have_dosbox=1; fi

work=$(mktemp -d /tmp/vt3-bench.XXXXXX)
[ $keep -eq 1 ] || trap 'rm -rf "$work"' EXIT
floor=$work/floor_copy
cc -O2 -o "$floor" "$here/tools/bench/floor_copy.c"

# A disk: the demonstration disk with a game program that ends at once (so
# that the game run after the installation costs nothing under DOSBox either),
# plus `count` generated files of `bytes` bytes, spread over the extensions the
# installer's eight COPY commands take, and `others` files none of them takes.
make_disk() {
    local dir=$1 count=$2 bytes=$3 others=${4:-0}
    mkdir -p "$dir"
    cp "$demo"/* "$dir"/
    printf '\xcd\x20' >"$dir/VXRUN.COM"
    python3 - "$dir" "$count" "$bytes" "$others" <<'EOF'
import os, sys
d, count, size, others = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
exts = ["EXE", "COM", "EGA", "GPH", "DAT", "SND", "DOC", "SCR"]
block = os.urandom(1 << 20)
def put(name, n):
    with open(os.path.join(d, name), "wb") as f:
        while n > 0:
            f.write(block[: min(n, len(block))])
            n -= len(block)
for i in range(count):
    put("G%07d.%s" % (i, exts[i % len(exts)]), size)
for i in range(others):
    put("O%07d.TXT" % i, size)
EOF
}

. "$here/tools/bench/argv_files.sh"
dosbox_conf() {
    local disk=$1 target=$2 conf=$3
    printf '\x78\x2d\x59\x15\x59\x15\x43\x2e\x0d\x1c' >"$work/KEYS.BIN"  # x Y Y C Enter
    cat >"$conf" <<EOF
[sdl]
usescancodes=false
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[render]
frameskip=10
[autoexec]
@echo off
mount a $disk
mount c $target
mount t $(dirname "$keys_com")
mount y $work
t:\\keys.com y:\\keys.bin
a:
$(basename "$com")
exit
EOF
}

# The system calls of a command (its arguments in a file), children included.
calls() {
    run_argv "$1" strace -f -c -o "$work/strace.txt" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
    awk '$NF == "total" {print $(NF - 2) + 0}' "$work/strace.txt"
}
# Its peak memory in KB.
peak_kb() {
    run_argv "$1" /usr/bin/time -f %M -o "$work/time.txt" >/dev/null 2>&1
    tail -1 "$work/time.txt"
}
per_file() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN {printf "%.1f", (a - b) / n}'; }

printf '%-22s %15s %15s %15s %15s %9s %9s %9s %11s %17s %7s %8s %10s %s\n' case "vt3_s med,min" \
    "floor_s med,min" "checked_s med,min" "cp_s med,min" vt3/floor vt3/cp vt3/chkd checked/cp \
    "calls/file v,f,cp" vt3_MB dosbox_s vt3/dosbox "${other:+other_s other/cp other/vt3}"
# The commands for a disk, as argument files; `target` is removed before each run.
commands() {
    local disk=$1 named=$2 target=$work/target names=()
    argv_file "$work/vt3.argv" "$vt3" --drive A="$disk" --floppy A=ready --drive C="$target" \
        --start 'A:\' --headless --dos-runner none --keys 'xYYC<Enter>'
    [ -z "$other" ] || argv_file "$work/other.argv" "$other" --drive A="$disk" --floppy A=ready \
        --drive C="$target" --start 'A:\' --headless --dos-runner none --keys 'xYYC<Enter>'
    # floor_copy and cp copy what the eight COPYs copy: the game's files, into the new directory.
    mapfile -t names < <(cd "$disk" && ls | grep -E '\.(EXE|COM|EGA|GPH|DAT|SND|DOC|SCR)$')
    argv_file "$work/floor.argv" "$floor" "$disk" "$target/VT3" "${names[@]}"
    argv_file "$work/checked.argv" "$floor" --checked "$disk" "$target" VT3 "${names[@]}"
    if [ "$named" = yes ]; then
        argv_file "$work/cp.argv" "$(command -v cp)" "${names[@]/#/$disk/}" "$target/VT3/"
        cp_setup="rm -rf '$target'; mkdir -p '$target/VT3'; sync"
    else
        argv_file "$work/cp.argv" "$(command -v cp)" -r "$disk" "$target/VT3"
        cp_setup="rm -rf '$target'; mkdir -p '$target'; sync"
    fi
    fresh="rm -rf '$target'; mkdir -p '$target'; sync"
}
# The other build's median and its ratios to cp and to the first vt3, when -a gave one.
other_columns() {
    [ -n "$other" ] || return 0
    local o
    o=$(awk '$1 == "other" {print $2}' "$work/times.txt")
    printf '%.3f %s %s' "$o" "$(ratio "$o" "$1")" "$(ratio "$o" "$2")"
}
bench() {
    local name=$1 disk=$2 dosbox=$3 files=$4 named=${5:-no} target=$work/target
    local c_vt3 c_cp c_floor kb t_box="-" r_box="-" tools=() added_com=0
    commands "$disk" "$named"
    tools=(vt3 "$fresh" "$work/vt3.argv" floor "$fresh" "$work/floor.argv"
        checked "$fresh" "$work/checked.argv" cp "$cp_setup" "$work/cp.argv")
    [ -z "$other" ] || tools+=(other "$fresh" "$work/other.argv")
    if [ $have_dosbox -eq 1 ] && [ "$dosbox" = yes ]; then
        [ -f "$disk/$(basename "$com")" ] || { cp "$com" "$disk/"; added_com=1; }
        dosbox_conf "$disk" "$target" "$work/dosbox.conf"
        argv_file "$work/dosbox.argv" "$(command -v env)" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
            "$(command -v timeout)" 600 "$(command -v dosbox)" -conf "$work/dosbox.conf" -noconsole -exit
        tools+=(dosbox "$fresh" "$work/dosbox.argv")
    fi
    python3 "$here/tools/bench/alternate.py" "$runs" "${tools[@]}" >"$work/times.txt"
    [ $added_com -eq 0 ] || rm -f "$disk/$(basename "$com")"
    local v=($(awk '$1 == "vt3" {print $2, $3}' "$work/times.txt"))
    local f=($(awk '$1 == "floor" {print $2, $3}' "$work/times.txt"))
    local k=($(awk '$1 == "checked" {print $2, $3}' "$work/times.txt"))
    local c=($(awk '$1 == "cp" {print $2, $3}' "$work/times.txt"))
    if grep -q '^dosbox' "$work/times.txt"; then
        t_box=$(awk '$1 == "dosbox" {printf "%.3f", $2}' "$work/times.txt")
        r_box=$(ratio "${v[0]}" "$t_box")
    fi
    eval "$fresh"
    c_vt3=$(calls "$work/vt3.argv")
    [ -f "$target/VT3/VXGFX.EGA" ] || { echo "vt3 did not install $name" >&2; exit 1; }
    kb=$(eval "$fresh"; peak_kb "$work/vt3.argv")
    eval "$fresh"
    c_floor=$(calls "$work/floor.argv")
    eval "$cp_setup"
    c_cp=$(calls "$work/cp.argv")
    local per="-"
    if [ "$files" -gt 0 ]; then
        per="$(per_file "$c_vt3" "$base_vt3" "$files"),$(per_file "$c_floor" "$base_floor" "$files"),$(per_file "$c_cp" "$base_cp" "$files")"
    fi
    printf '%-22s %15s %15s %15s %15s %9s %9s %9s %11s %17s %7.1f %8s %10s %s\n' "$name" \
        "$(printf '%.3f,%.3f' "${v[@]}")" "$(printf '%.3f,%.3f' "${f[@]}")" \
        "$(printf '%.3f,%.3f' "${k[@]}")" "$(printf '%.3f,%.3f' "${c[@]}")" \
        "$(ratio "${v[0]}" "${f[0]}"),$(ratio "${v[1]}" "${f[1]}")" \
        "$(ratio "${v[0]}" "${c[0]}"),$(ratio "${v[1]}" "${c[1]}")" \
        "$(ratio "${v[0]}" "${k[0]}"),$(ratio "${v[1]}" "${k[1]}")" \
        "$(ratio "${k[0]}" "${c[0]}"),$(ratio "${k[1]}" "${c[1]}")" "$per" \
        "$(awk -v k="$kb" 'BEGIN {print k / 1024}')" "$t_box" "$r_box" "$(other_columns "${c[0]}" "${v[0]}")"
    last_vt3=${v[0]}
    last_kb=$kb
}

# The demonstration disk alone: the calls that are not for the generated files.
make_disk "$work/disk0" 0 0
commands "$work/disk0" no
eval "$fresh"
base_vt3=$(calls "$work/vt3.argv")
base_kb=$(eval "$fresh"; peak_kb "$work/vt3.argv")
eval "$fresh"
base_floor=$(calls "$work/floor.argv")
eval "$cp_setup"
base_cp=$(calls "$work/cp.argv")
rm -rf "$work/disk0"

declare -A vt3_time

declare -A vt3_kb
for n in $counts; do
    make_disk "$work/disk$n" "$n" 2048
    bench "$n files" "$work/disk$n" "$( [ "$n" -le 3000 ] && echo yes || echo no)" "$n"
    vt3_time[$n]=$last_vt3
    vt3_kb[$n]=$last_kb
    rm -rf "$work/disk$n"
done
make_disk "$work/others" 10 2048 1000
bench "10 files + 1000 others" "$work/others" yes 10 yes
rm -rf "$work/others"
make_disk "$work/large" 0 0
python3 -c "
import os
block = os.urandom(1 << 20)
with open('$work/large/VXGFX.EGA', 'wb') as f:
    for _ in range($large_mb): f.write(block)"
bench "large" "$work/large" "$( [ "$large_mb" -le 64 ] && echo yes || echo no)" 0
for n in $counts; do
    if [ -n "${vt3_time[$((n * 10))]:-}" ]; then
        echo "vt3, ten times the files: $n -> $((n * 10)) takes $(ratio "${vt3_time[$((n * 10))]}" "${vt3_time[$n]}") x the time"
    fi
done
for n in $counts; do
    [ "$n" -ge 1000 ] || continue
    echo "vt3's memory at $n files: $(awk -v k="${vt3_kb[$n]}" -v b="$base_kb" -v n="$n" \
        'BEGIN {printf "%.0f bytes a file beyond the demonstration disk alone (%.1f MB in all)", (k - b) * 1024 / n, k / 1024}')"
done
echo "(files of 2,048 bytes; large: one ${large_mb} MB file; med,min: the median and the minimum of"
echo " $runs alternating runs, and their ratios; checked: floor_copy --checked; calls/file: vt3,"
echo " floor_copy, cp; vt3_MB: vt3's peak"
echo " resident memory; the load when it ended: $(cut -d' ' -f1-3 /proc/loadavg))"
