#!/bin/sh
# Runs vt3 in a real terminal (a tmux pane of 80 x 25) through each way out
# and checks that the terminal's modes afterwards are the ones from before:
# the normal end of an installation, ESC at the first question, Stop at the
# error report, the break, Ctrl+C in a batch job that never ends, the
# signals that end a process, and a suspension with its resumption.
# Usage: terminal_ways_out.sh VT3 DEMO_DISK
set -u
VT3=$1
DISK=$2
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed"; exit 77; }

work=$(mktemp -d)
sock=vt3-ways-out-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
export LANG=C.UTF-8
failures=0

fail() {
    echo "FAIL [$way]: $*"
    failures=$((failures + 1))
}

screen() { tmux -L "$sock" capture-pane -p -t w; }

wait_for() {
    i=0
    while [ $i -lt 100 ]; do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    fail "no \"$1\" on the screen:"
    screen
    return 1
}

keys() { tmux -L "$sock" send-keys -t w "$@"; }

# start WAY START [KEYS]: a fresh disk copy, and vt3 in a new pane.
start() {
    way=$1
    d=$work/$way
    mkdir -p "$d/A" "$d/C"
    cp "$DISK"/* "$d/A/"
    printf "D='%s'\nVT3='%s'\nSTART='%s'\nKEYS='%s'\n" "$d" "$VT3" "$2" "${3:-}" > "$d/env"
    # A suspension needs job control, as in the user's shell: the shell gets
    # the terminal back while vt3 is stopped, and later puts it in the
    # foreground again.
    cat > "$d/run.sh" <<'EOF'
. "$(dirname "$0")/env"
ulimit -c 0
[ "$(basename "$D")" = suspend ] && set -m
stty -g > "$D/before"
sh -c 'echo $$ > "$1"; shift; exec "$@"' vt3-pid "$D/pid" "$VT3" --drive "A=$D/A" --floppy A=ready \
    --drive "C=$D/C" --start "$START" --keys "$KEYS"
status=$?
if [ "$(basename "$D")" = suspend ] && [ $status -gt 128 ]; then
    stty -g > "$D/suspended"
    touch "$D/stopped"
    while [ ! -e "$D/resume" ]; do sleep 0.1; done
    fg > /dev/null
    status=$?
fi
echo $status > "$D/rc"
stty -g > "$D/after"
touch "$D/finished"
sleep 600
EOF
    tmux -L "$sock" new-session -d -s w -x 80 -y 25 "bash '$d/run.sh'"
    i=0
    while [ ! -s "$d/pid" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
}

# finish [STATUS]: vt3 has ended (with STATUS, if given) and the modes are back.
finish() {
    i=0
    while [ ! -e "$d/finished" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if [ ! -e "$d/finished" ]; then
        fail "vt3 did not end"
        screen
    else
        cmp -s "$d/before" "$d/after" || fail "modes before $(cat "$d/before"), after $(cat "$d/after")"
        if [ $# -gt 0 ] && [ "$(cat "$d/rc")" != "$1" ]; then fail "exit status $(cat "$d/rc"), not $1"; fi
    fi
    tmux -L "$sock" kill-server 2>/dev/null
    sleep 0.2
}

start normal-end 'A:\'
wait_for "Press any key to continue" && keys x
wait_for "Do you wish to proceed with the installation? (Y/N)" && keys Y
wait_for "Is this correct? (Y/N)" && keys Y
wait_for "Is this correct? (Y/N) Y" &&
    wait_for "On which drive should I install the software? (A-F)" && keys C
wait_for "(A-F) C" && wait_for "Which directory name do you choose? [VT3]" && keys Enter
finish 0
[ -e "$d/C/VT3/VX3.DAT" ] && [ -e "$d/C/VT3.BAT" ] || fail "the installation did not complete"

# ESC at the disk problem screen, reached through a drive that is not there.
start escape 'A:\'
wait_for "Press any key to continue" && keys x
wait_for "Do you wish to proceed" && keys Y
wait_for "Is this correct? (Y/N)" && keys Y
wait_for "On which drive should I install the software? (A-F)" && keys D
wait_for "Press ESC to exit; any other key to continue." && keys Escape
finish 0

# Drive C holds no title picture, so the error report asks.
start stop-at-error 'C:\'
wait_for "(C)ontinue or (S)top?" && keys S
finish 0

# The ninth letter of a directory name rings the bell through DOS, which
# finds the Ctrl+C typed after it.
start break 'A:\' 'xYYCABCDEFGHI<Ctrl+C>'
finish 0

# An installed game whose batch file chains to itself without end: Ctrl+C
# from the terminal asks to end the batch job, and Y lets the launcher end.
mkdir -p "$work/batch-break/C/VT3"
cp "$DISK/VX3.SCR" "$work/batch-break/C/VT3/"
printf 'EGA\r\n 0 \r\n' > "$work/batch-break/C/VT3/VX3.DAT"
printf '@ECHO OFF\r\nECHO round\r\nVXRUN\r\n' > "$work/batch-break/C/VT3/VXRUN.BAT"
start batch-break 'C:\VT3'
wait_for "Press any key to continue" && keys x
wait_for "round" && keys C-c
wait_for "Terminate batch job (Y/N)?" && keys Y
finish 0
grep -q ' 0 ' "$d/C/VT3/VX3.DAT" || fail "the launcher did not write its record back"

for sig in INT TERM HUP QUIT SEGV ABRT; do
    start "signal-$sig" 'A:\'
    wait_for "Press any key to continue" && kill -s "$sig" "$(cat "$d/pid")"
    finish
done

start suspend 'A:\'
wait_for "Press any key to continue"
kill -s TSTP "$(cat "$d/pid")"
i=0
while [ ! -e "$d/stopped" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
if [ -e "$d/stopped" ]; then
    cmp -s "$d/before" "$d/suspended" || fail "modes not given back while suspended"
    screen | grep -qF "Press any key" && fail "the screen was not given back while suspended"
else
    fail "vt3 did not stop"
fi
touch "$d/resume"
wait_for "Press any key to continue" && keys x
wait_for "Do you wish to proceed" && keys N
finish 0

[ $failures -eq 0 ] && echo "every way out gave the terminal back"
[ $failures -eq 0 ]
