#!/bin/sh
# Runs vt3 in a real terminal (a tmux pane of 80 x 25) through each way out
# and checks that the terminal's modes afterwards are the ones from before:
# the normal end of an installation, ESC at the first question, Stop at the
# error report, the break, the host key, Ctrl+C in a batch job that never
# ends, the signals that end a process, a stack overflow, a refused terminal
# type, and a suspension with its resumption (by signal and by the host
# key). On the way it looks at the colours and the line glyphs of terminals
# with 8 colours and without UTF-8.
# Usage: terminal_ways_out.sh VT3 DEMO_DISK
set -u
VT3=$1
DISK=$2
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed"; exit 77; }

sock=vt3-ways-out-$$
. "$(dirname "$0")/lib.sh"
export LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER  # no DOSBox window for the game

screen_e() { tmux -L "$sock" capture-pane -p -e -t w; }

# start WAY START [KEYS [ENV]]: a fresh disk copy, and vt3 in a new pane,
# with the variables ENV (NAME=VALUE words) set for it.
start() {
    way=$1
    fresh_drives "$way"
    printf "D='%s'\nVT3='%s'\nSTART='%s'\nKEYS='%s'\nENVS='%s'\n" "$d" "$VT3" "$2" "${3:-}" "${4:-}" \
        > "$d/env"
    # A suspension needs job control, as in the user's shell: the shell gets
    # the terminal back while vt3 is stopped, and later puts it in the
    # foreground again.
    cat > "$d/run.sh" <<'EOF'
. "$(dirname "$0")/env"
ulimit -c 0
case "$(basename "$D")" in suspend*) set -m ;; esac
stty -g > "$D/before"
env $ENVS sh -c 'echo $$ > "$1"; shift; exec "$@"' vt3-pid "$D/pid" "$VT3" --drive "A=$D/A" \
    --floppy A=ready --drive "C=$D/C" --start "$START" --keys "$KEYS" 2> "$D/stderr"
status=$?
case "$(basename "$D")" in suspend*) suspending=1 ;; *) suspending= ;; esac
if [ -n "$suspending" ] && [ $status -gt 128 ]; then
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
    end_server
}

start normal-end 'A:\'
wait_for "Press any key to continue" && keys x
wait_for "Do you wish to proceed with the installation? (Y/N)" && keys Y
wait_for "Is this correct? (Y/N)" && keys Y
wait_for "Is this correct? (Y/N) Y" &&
    wait_for "On which drive should I install the software? (A-F)" && keys C
wait_for "(A-F) C" && wait_for "Which directory name do you choose? [VT3]" && keys Enter
finish 5  # installed, but with no display the game was not run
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
finish 6

# The ninth letter of a directory name rings the bell through DOS, which
# finds the Ctrl+C typed after it.
start break 'A:\' 'xYYCABCDEFGHI<Ctrl+C>'
finish 0

# The host key: Ctrl+] Ctrl+] types Ctrl+] (its glyph echoed in the entry),
# Ctrl+] and a key of no meaning is dropped, Ctrl+] q ends vt3 at once.
start host-key 'A:\'
wait_for "Press any key to continue" && keys x
wait_for "Do you wish to proceed" && keys Y
wait_for "Is this correct? (Y/N)" && keys Y
wait_for "On which drive should I install the software? (A-F)" && keys C
wait_for "Which directory name do you choose? [VT3]" && keys C-] C-] C-] x A
wait_for "[VT3] ↔A" && keys C-] q
finish 4

# The drive question has no way out of its own.
start host-key-at-drive 'A:\'
wait_for "Press any key to continue" && keys x
wait_for "Do you wish to proceed" && keys Y
wait_for "Is this correct? (Y/N)" && keys Y
wait_for "On which drive should I install the software? (A-F)" && keys C-] q
finish 4

# Terminal types of 8 colours and 64 pairs show the title's blue background
# and its cyan and bright (bold) foregrounds.
for term in xterm screen; do
    start "colours-$term" 'A:\' '' "TERM=$term"
    if wait_for "Press any key to continue"; then
        for sgr in '44m' '36m' '1m'; do
            screen_e | grep -qF "$sgr" || fail "no SGR $sgr under TERM=$term"
        done
        keys C-] q
    fi
    finish 4
done

# Without UTF-8 the frame comes through the terminal's alternate character
# set (tmux shows its letters, or their Unicode look), not ASCII stand-ins.
start acs-glyphs 'A:\' '' 'TERM=screen LANG=C LC_ALL=C'
if wait_for "Press any key to continue"; then
    screen | head -1 | grep -qE 'lqqqqqqqqq|┌─────────' || { fail "no line glyphs in LANG=C:"; screen | head -3; }
    keys C-] q
fi
finish 4

# A terminal that cannot place the cursor is refused with a message.
start dumb-terminal 'A:\' '' 'TERM=dumb'
finish 1
grep -qF "cannot place the cursor" "$d/stderr" || fail "no message for TERM=dumb: $(cat "$d/stderr")"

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

for sig in INT TERM HUP QUIT SEGV ABRT BUS FPE ILL USR1 USR2 ALRM PIPE XFSZ XCPU SYS TRAP VTALRM PROF; do
    start "signal-$sig" 'A:\'
    wait_for "Press any key to continue" && kill -s "$sig" "$(cat "$d/pid")"
    finish
    [ "$(cat "$d/rc" 2>/dev/null)" -gt 128 ] 2>/dev/null || fail "exit status $(cat "$d/rc") after SIG$sig"
done

# A crash by stack overflow, asked for by a variable of the tests.
start stack-overflow 'A:\' '' 'VT3_TEST_STACK_OVERFLOW=1'
finish
[ "$(cat "$d/rc" 2>/dev/null)" -gt 128 ] 2>/dev/null || fail "exit status $(cat "$d/rc") after the overflow"

# suspend_and_resume WAY HOW: vt3 stops (HOW: signal or host key), gives
# the terminal back meanwhile, and comes back with its screen at fg.
suspend_and_resume() {
    start "$1" 'A:\'
    wait_for "Press any key to continue"
    if [ "$2" = signal ]; then kill -s TSTP "$(cat "$d/pid")"; else keys C-] z; fi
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
}
suspend_and_resume suspend signal
suspend_and_resume suspend-by-host-key key

[ $failures -eq 0 ] && echo "every way out gave the terminal back"
[ $failures -eq 0 ]
