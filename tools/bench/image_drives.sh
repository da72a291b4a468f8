#!/usr/bin/env bash
# How fast vt3 installs from and onto disk images: a 32 MB FAT16 image whose
# directory GAME holds 1,500, 4,000 or 15,000 small files, and a 1.44 MB
# diskette of 223 files in its root, each installed headless by vt3 onto a
# host directory and extracted by `mcopy -s`; then 4,000 files installed from
# a host directory onto a :rw FAT16 image as drive C, against `mcopy -s` into
# the same fresh image. Each tool is timed as a whole process by
# alternate.py, the two in turn, from argument lists written beforehand.
# Prints the medians and minimums of a few runs of each, their ratios, and
# how the time grows with ten times the files. Not a test: the figures
# depend on the machine and how busy it is.
#
#   tools/bench/image_drives.sh [-r RUNS] [-s "COUNTS"] [-w COUNT] [-b BUILD_DIR]
#                               [-a OTHER_BUILD] [-k]
#
# -r runs of each (default 5), -s the FAT16 images' file counts (default
# "1500 4000 15000"), -w the files written onto the :rw image (default 4000,
# 0 for none), -b the build directory (default build), -a another build
# whose vt3 is timed in the same turns (its median and its ratios to mcopy
# and to the first vt3 close each line), -k keep the work directory.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
runs=5
counts="1500 4000 15000"
written=4000
build=build
other=
keep=0
option() {
    case $1 in
        s) counts=$2 ;;
        w) written=$2 ;;
        *) return 1 ;;
    esac
}
bench_options r:s:w:b:a:k "$@"
native_build
need mformat mcopy mmd

work=$(mktemp -d /tmp/vt3-image-bench.XXXXXX)
[ $keep -eq 1 ] || trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

# The demonstration disk with a game program that ends at once, plus `count`
# generated files of `bytes` bytes spread over the extensions the installer's
# eight COPY commands take.
make_files() {
    local dir=$1 count=$2 bytes=$3
    mkdir -p "$dir"
    cp "$demo"/* "$dir"/
    printf '\xcd\x20' >"$dir/VXRUN.COM"
    python3 - "$dir" "$count" "$bytes" <<'EOF'
import os, sys
d, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
exts = ["EXE", "COM", "EGA", "GPH", "DAT", "SND", "DOC", "SCR"]
block = os.urandom(size)
for i in range(count):
    with open(os.path.join(d, "G%07d.%s" % (i, exts[i % len(exts)])), "wb") as f:
        f.write(block)
EOF
}

# A 32 MB FAT16 image without a partition table, clusters of 1 KB.
make_fat16() {
    local image=$1
    rm -f "$image"
    truncate -s 32M "$image"
    mformat -i "$image" -T 65536 -h 16 -s 63 -c 2 -r 32 ::
}

. "$here/tools/bench/argv_files.sh"
# Times vt3 against mcopy (their argument files written), alternating, and
# prints the case's line.
compare() {
    local name=$1 setup=$2 v m o extra=() more=""
    if [ -n "$other" ]; then
        # The other vt3 with the same arguments.
        { printf '%s\0' "$other"; tail -z -n +2 "$work/vt3.argv"; } >"$work/other.argv"
        extra=(other "$setup" "$work/other.argv")
    fi
    python3 "$here/tools/bench/alternate.py" "$runs" vt3 "$setup" "$work/vt3.argv" \
        mcopy "$setup" "$work/mcopy.argv" "${extra[@]}" >"$work/times.txt"
    v=($(awk '$1 == "vt3" {print $2, $3}' "$work/times.txt"))
    m=($(awk '$1 == "mcopy" {print $2, $3}' "$work/times.txt"))
    if [ -n "$other" ]; then
        o=$(awk '$1 == "other" {print $2}' "$work/times.txt")
        more="$(printf '%.3f' "$o") $(ratio "$o" "${m[0]}") $(ratio "$o" "${v[0]}")"
    fi
    printf '%-30s %15s %15s %10s %s\n' "$name" "$(printf '%.3f,%.3f' "${v[@]}")" \
        "$(printf '%.3f,%.3f' "${m[@]}")" "$(ratio "${v[0]}" "${m[0]}"),$(ratio "${v[1]}" "${m[1]}")" \
        "$more"
    last_vt3=${v[0]}
}

printf '%-30s %15s %15s %10s %s\n' case "vt3_s med,min" "mcopy_s med,min" vt3/mcopy \
    "${other:+other_s other/mcopy other/vt3}"
declare -A vt3_time
target=$work/target
fresh="rm -rf '$target'; mkdir -p '$target'; sync"

# From an image in A (started in `start`) onto a host directory in C.
bench_from() {
    local name=$1 image=$2 start=$3 dir=$4
    argv_file "$work/vt3.argv" "$vt3" --drive A="$image" --floppy A=ready --drive C="$target" \
        --start "$start" --headless --keys 'xYYC<Enter>' --dos-runner none
    argv_file "$work/mcopy.argv" "$(command -v mcopy)" -s -n -i "$image" "::$dir" "$target/"
    eval "$fresh"
    run_argv "$work/vt3.argv" >/dev/null 2>&1
    [ -f "$target/VT3/VXGFX.EGA" ] || { echo "vt3 did not install $name" >&2; exit 1; }
    compare "$name" "$fresh"
}

for n in $counts; do
    make_files "$work/files" "$n" 1024
    make_fat16 "$work/disk.img"
    mcopy -s -i "$work/disk.img" "$work/files" ::GAME
    rm -rf "$work/files"
    bench_from "$n files on FAT16" "$work/disk.img" 'A:\GAME' GAME
    vt3_time[$n]=$last_vt3
done

# A full diskette root: the demonstration files and generated ones, 223 in all.
make_files "$work/files" $((223 - $(ls "$demo" | wc -l))) 2048
rm -f "$work/diskette.img"
mformat -C -f 1440 -i "$work/diskette.img" ::
mcopy -i "$work/diskette.img" "$work/files"/* ::
rm -rf "$work/files"
bench_from "1.44 MB diskette, 223 files" "$work/diskette.img" 'A:\' ''

# Onto a :rw image in C from a host directory in A.
if [ "$written" -gt 0 ]; then
    make_files "$work/files" "$written" 1024
    argv_file "$work/vt3.argv" "$vt3" --drive A="$work/files" --floppy A=ready \
        --drive C="$work/c.img:rw" --start 'A:\' --headless --keys 'xYYC<Enter>' --dos-runner none
    argv_file "$work/mcopy.argv" "$(command -v mcopy)" -s -i "$work/c.img" "$work/files" ::VT3
    make_fat16 "$work/c.img"
    run_argv "$work/vt3.argv" >/dev/null 2>&1
    [ "$(mdir -b -i "$work/c.img" ::VT3 | wc -l)" -ge "$written" ] ||
        { echo "vt3 did not install onto the image" >&2; exit 1; }
    compare "$written files onto a :rw image" "$(declare -f make_fat16); make_fat16 '$work/c.img'; sync"
fi

for n in $counts; do
    if [ -n "${vt3_time[$((n * 10))]:-}" ]; then
        echo "vt3, ten times the files: $n -> $((n * 10)) takes $(ratio "${vt3_time[$((n * 10))]}" "${vt3_time[$n]}") x the time"
    fi
done
echo "(FAT16: files of 1,024 bytes, clusters of 1 KB; diskette: files of 2,048 bytes; med,min: the"
echo " median and the minimum of $runs alternating runs, and their ratios; the load when it ended:"
echo " $(cut -d' ' -f1-3 /proc/loadavg))"
