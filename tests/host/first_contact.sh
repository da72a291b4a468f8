#!/bin/sh
# What a new user meets first, headless: plain vt3 in a folder with no game
# (the help, status 2, nothing written), an image cut short refused, the
# demonstration's drives in the cache (five runs kept, drive C named, or the
# DIR of --drive C=), a too-small --memory and the program's error screen
# said in the summary, and --help and --version failing to write.
# Usage: first_contact.sh VT3
set -u
VT3=$1

. "$(dirname "$0")/lib.sh"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
export XDG_CACHE_HOME=$work/cache

expect_status() { [ "$status" -eq "$1" ] || fail "status $status, not $1: $(cat "$work/said")"; }
expect_said() { grep -qxF -- "$1" "$work/said" || fail "no line \"$1\" in: $(cat "$work/said")"; }
# vt3 ARGS...: run in $here, what it said in $work/said, its status in $status.
vt3() { (cd "$here" && timeout 60 "$VT3" "$@") > "$work/out" 2> "$work/said"; status=$?; }

way=empty-folder
here=$work/empty
mkdir -p "$here"
vt3
expect_status 2
expect_said "vt3: no game here: the current directory $here holds neither VX3.DAT (an installed game's record) nor VX3.SCR (its title picture)."
expect_said "  vt3 --demo"
expect_said "  vt3 --drive A=DISK --drive C=PC --start 'A:\\'"
[ -z "$(ls -A "$here")" ] || fail "the folder is no longer empty: $(ls -A "$here")"

way=demo-runs
for run in 1 2 3 4 5 6 7; do
    vt3 --demo --headless --dos-runner none --keys 'xYYC<Enter>x'
    expect_status 0
done
runs=$(ls "$XDG_CACHE_HOME/vt3/demo" | wc -l)
[ "$runs" -eq 5 ] || fail "$runs demonstration runs kept, not 5"
newest=$(ls "$XDG_CACHE_HOME/vt3/demo" | tail -n 1)
expect_said "vt3: The demonstration's drive C is $XDG_CACHE_HOME/vt3/demo/$newest/C"
[ -e "$XDG_CACHE_HOME/vt3/demo/$newest/C/VT3/VX3.DAT" ] || fail "the newest run is not the one named"

way=demo-own-drive-c
mkdir -p "$work/own-c"
vt3 --demo --drive C="$work/own-c" --headless --dos-runner none --keys 'xYYC<Enter>x'
expect_status 0
expect_said "vt3: The demonstration's drive C is $work/own-c"
[ -e "$work/own-c/VT3/VX3.DAT" ] || fail "not installed into the drive C given"

way=image-cut-short
head -c 20000 "$(dirname "$VT3")/VT3DEMO.IMG" > "$work/cut.img"
vt3 --drive A="$work/cut.img" --drive C="$work/own-c" --start 'A:\' --headless
expect_status 2
expect_said "vt3: --drive: the image is cut short: its file has 20000 bytes, its volume 1474560 (\"A=$work/cut.img\")"

# A refused demonstration leaves no folder and forgets no earlier run.
way=demo-refused
ls "$XDG_CACHE_HOME/vt3/demo" > "$work/runs-before"
vt3 --demo --drive A="$work/cut.img" --headless
expect_status 2
ls "$XDG_CACHE_HOME/vt3/demo" | cmp -s - "$work/runs-before" || fail "the refused run changed the runs kept"

way=memory
vt3 --demo --headless --dos-runner none --memory 64
expect_status 0
expect_said "vt3: The program ended at once: --memory 64 is less than the 80 KB it needs to go on."

way=error-screen
here=$work/empty-title
mkdir -p "$here"
: > "$here/VX3.SCR"
vt3 --headless --dos-runner none --keys S
expect_status 6
expect_said "vt3: The program stopped at its error screen (\"End of File Error in File #001\", answered S): VX3.SCR ended before the program had read all it needs from it (it is empty or cut short)."

way=write-errors
here=$work
if [ -w /dev/full ]; then
    vt3 --version
    "$VT3" --version > /dev/full 2> "$work/said"
    status=$?
    expect_status 1
    expect_said "vt3: cannot write the version: No space left on device"
fi
# A closed pipe: the reader is gone before vt3 writes.
status=$( { "$VT3" --help 2> "$work/said"; echo $? > "$work/status"; } | true; cat "$work/status")
expect_status 1
expect_said "vt3: cannot write the help: Broken pipe"

[ $failures -eq 0 ] && echo "every first contact answered"
exit $((failures > 0))
