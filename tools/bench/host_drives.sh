#!/usr/bin/env bash
# How fast vt3 installs from host drives: generated distribution disks of
# 10, 100, 1,000, 3,000 and 30,000 small files, 10 game files beside 1,000
# others, and one large file, each installed headless by vt3, copied by cp,
# copied by floor_copy.c (the fewest system calls a copy can make the way vt3
# copies: an unnamed file, the bytes, a link), and, when DOSBox is installed,
# installed by VT3.COM under DOSBox (disks of up to 3,000 small files).
# Prints the median of a few runs of each and the ratios, all from this one
# run, the system calls each makes for each file it copies (strace -c, beyond
# what the same program makes for the demonstration disk alone), vt3's peak
# memory, and how the time grows with ten times the files. Not a test: the
# figures depend on the machine and how busy it is.
#
#   tools/bench/host_drives.sh [-r RUNS] [-s "COUNTS"] [-m LARGE_MB] [-b BUILD_DIR] [-k]
#
# -r runs of each (default 3), -s the disks' file counts (default
# "10 100 1000 3000 30000"), -m the large file's size in MB (default 400),
# -b the build directory (default build), -k keep the work directory.
set -euo pipefail

runs=3
counts="10 100 1000 3000 30000"
large_mb=400
build=build
keep=0
while getopts "r:s:m:b:k" opt; do
    case $opt in
        r) runs=$OPTARG ;;
        s) counts=$OPTARG ;;
        m) large_mb=$OPTARG ;;
        b) build=$OPTARG ;;
        k) keep=1 ;;
        *) sed -n '2,18p' "$0"; exit 2 ;;
    esac
done

here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" 2>/dev/null && pwd || echo "$here/$build")
vt3=$build/src/host/vt3
demo=$build/src/host/demo
com=$build/src/realmode/VT3.COM
keys_com=$build/src/realmode/KEYS.COM
[ -x "$vt3" ] && [ -d "$demo" ] || { echo "build vt3 first (make build)" >&2; exit 1; }
for tool in strace cc; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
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

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# The median of the run times of a command; `setup` runs before each, untimed.
median_time() {
    local setup=$1 command=$2 times=() i start end
    for ((i = 0; i < runs; i++)); do
        eval "$setup"
        sync
        start=$(now)
        eval "$command" >/dev/null 2>&1 || { echo "failed: $command" >&2; exit 1; }
        end=$(now)
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'
}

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

# The system calls a command makes, children included.
calls() {
    strace -f -c -o "$work/strace.txt" sh -c "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
    awk '$NF == "total" {print $(NF - 2) + 0}' "$work/strace.txt"
}
# Its peak memory in KB.
peak_kb() {
    /usr/bin/time -f %M -o "$work/time.txt" sh -c "$1" >/dev/null 2>&1
    tail -1 "$work/time.txt"
}
per_file() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN {printf "%.1f", (a - b) / n}'; }

printf '%-22s %8s %8s %8s %9s %6s %17s %7s %8s %10s\n' case vt3_s floor_s cp_s vt3/floor vt3/cp \
    "calls/file v,f,cp" vt3_MB dosbox_s vt3/dosbox
# The commands for a disk; `target` is emptied before each.
commands() {
    local disk=$1 target=$work/target
    games="'$disk'/*.EXE '$disk'/*.COM '$disk'/*.EGA '$disk'/*.GPH '$disk'/*.DAT '$disk'/*.SND '$disk'/*.DOC '$disk'/*.SCR"
    vt3_cmd="'$vt3' --drive A='$disk' --floppy A=ready --drive C='$target' --start 'A:\\' --headless --dos-runner none --keys 'xYYC<Enter>'"
    # cp and floor_copy copy what the eight COPYs copy: the game's files, into the new directory.
    cp_cmd="cp $games '$target/VT3/'"
    floor_cmd="'$floor' '$target/VT3' $games"
    fresh="rm -rf '$target'; mkdir -p '$target'"
    fresh_dir="$fresh; mkdir -p '$target/VT3'"
}
bench() {
    local name=$1 disk=$2 dosbox=$3 files=$4 target=$work/target
    local t_vt3 t_cp t_floor t_box="-" r_box="-" c_vt3 c_cp c_floor kb
    commands "$disk"
    t_vt3=$(median_time "$fresh" "$vt3_cmd")
    [ -f "$target/VT3/VXGFX.EGA" ] || { echo "vt3 did not install $name" >&2; exit 1; }
    t_floor=$(median_time "$fresh_dir" "$floor_cmd")
    t_cp=$(median_time "$fresh_dir" "$cp_cmd")
    eval "$fresh"
    c_vt3=$(calls "$vt3_cmd")
    kb=$(eval "$fresh"; peak_kb "$vt3_cmd")
    eval "$fresh_dir"
    c_floor=$(calls "$floor_cmd")
    eval "$fresh_dir"
    c_cp=$(calls "$cp_cmd")
    if [ $have_dosbox -eq 1 ] && [ "$dosbox" = yes ]; then
        cp "$com" "$disk/"
        dosbox_conf "$disk" "$target" "$work/dosbox.conf"
        t_box=$(median_time "$fresh" \
            "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 dosbox -conf '$work/dosbox.conf' -noconsole -exit")
        rm -f "$disk/$(basename "$com")"
        [ -f "$target/VT3/VXGFX.EGA" ] || t_box="failed"
        [ "$t_box" = failed ] || r_box=$(ratio "$t_vt3" "$t_box")
    fi
    local per="-"
    if [ "$files" -gt 0 ]; then
        per="$(per_file "$c_vt3" "$base_vt3" "$files"),$(per_file "$c_floor" "$base_floor" "$files"),$(per_file "$c_cp" "$base_cp" "$files")"
    fi
    printf '%-22s %8.3f %8.3f %8.3f %9s %6s %17s %7.1f %8s %10s\n' "$name" "$t_vt3" "$t_floor" \
        "$t_cp" "$(ratio "$t_vt3" "$t_floor")" "$(ratio "$t_vt3" "$t_cp")" "$per" \
        "$(awk -v k="$kb" 'BEGIN {print k / 1024}')" "$t_box" "$r_box"
    last_vt3=$t_vt3
    last_kb=$kb
}

# The demonstration disk alone: the calls that are not for the generated files.
make_disk "$work/disk0" 0 0
commands "$work/disk0"
eval "$fresh"
base_vt3=$(calls "$vt3_cmd")
base_kb=$(eval "$fresh"; peak_kb "$vt3_cmd")
eval "$fresh_dir"
base_floor=$(calls "$floor_cmd")
eval "$fresh_dir"
base_cp=$(calls "$cp_cmd")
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
bench "10 files + 1000 others" "$work/others" yes 10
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
echo "(files of 2,048 bytes; large: one ${large_mb} MB file; medians of $runs runs; calls/file:"
echo " vt3, floor_copy, cp; vt3_MB: vt3's peak resident memory)"
