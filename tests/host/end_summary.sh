#!/bin/sh
# The end summary on the normal screen of a real terminal (a tmux pane),
# after a whole installation of the demonstration disk whose game was not
# run (no display for DOSBox), ran (a stand-in dosbox, with the display the
# first summary asks for), or failed (a stand-in dosbox that exits with
# status 3); its lines broken at blanks to the pane's width. The command it
# gives to start the game again is run too, and starts the launcher.
# Usage: end_summary.sh VT3 DEMO_DISK
set -u
VT3=$1
DISK=$2
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed"; exit 77; }

sock=vt3-summary-$$
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xvfb.sh"
export LANG=C.UTF-8
dosbox_standin "$work/bin"

# run WAY ENV...: vt3 installs in a new pane with ENV set; the pane's text
# once vt3 has ended.
run() {
    way=$1
    shift
    fresh_drives "$way"
    cat > "$d/run.sh" <<EOF2
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
export XDG_CACHE_HOME='$d/cache' $*
echo before vt3
'$VT3' --drive 'A=$d/A' --floppy A=ready --drive 'C=$d/C' --start 'A:\\' --keys 'xYYC<Enter>'
echo "status \$?"
sleep 600
EOF2
    tmux -L "$sock" new-session -d -s "$way" -x 100 -y 30 "sh '$d/run.sh'"
    i=0
    while [ $i -lt 100 ]; do
        tmux -L "$sock" capture-pane -p -t "$way" > "$d/pane"
        # Lines the pane wrapped (a command longer than its width, on a long
        # checkout path) joined, and then those vt3 broke (five blanks, then
        # a word).
        tmux -L "$sock" capture-pane -p -J -t "$way" | sed 's/ *$//' > "$d/joined"
        awk '/^     [^ ]/ && held != "" { sub(/^ +/, ""); held = held " " $0; next }
             { if (started) print held; held = $0; started = 1 }
             END { if (started) print held }' "$d/joined" > "$d/screen"
        grep -q "^status " "$d/screen" && break
        sleep 0.1
        i=$((i + 1))
    done
    # Taken again once vt3 has ended: the first capture may predate its last lines.
    tmux -L "$sock" capture-pane -p -t "$way" > "$d/pane"
}

expect() {
    grep -qxF -- "$1" "$d/screen" || {
        echo "FAIL [$way]: no line \"$1\" on the screen:"
        cat "$d/screen"
        failures=$((failures + 1))
    }
}

run not-run
expect "before vt3"
expect "vt3: C:\\VT3\\VXRUN.COM was not run: no DOS engine, no X display for DOSBox's window (DISPLAY is unset)."
expect "vt3: To run it in DOSBox, start vt3 the same way where an X display is open (DISPLAY set, as in a terminal of your desktop)."
expect "vt3: The game is installed in C:\\VT3, which is $d/C/VT3. To start it again:"
expect "  $VT3 --drive C=$d/C --start 'C:\\VT3'"
expect "status 5"
awk 'length($0) > 100 { exit 1 }' "$d/pane" || fail "a line is wider than the pane"
grep -q '^     [^ ]' "$d/pane" || fail "no summary line broken at a blank"
restart=$(sed -n 's/^  //p' "$d/screen" | grep -- '--start')

# What it advised: the same installation where a display is open.
run ran "PATH='$work/bin:$PATH' DISPLAY=$xdisplay STANDIN_SAYS='DOSBox stand-in'"
expect "before vt3"
expect "vt3: C:\\VT3\\VXRUN.COM runs in DOSBox's window; vt3 goes on when it ends."
expect "vt3: C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally."
expect "vt3: The game is installed in C:\\VT3, which is $d/C/VT3. To start it again:"
log=$(sed -n "s/^vt3: DOSBox's log: //p" "$d/screen")
case $log in "$d/cache/vt3/dosbox-"*.log) ;; *) fail "no DOSBox log named: \"$log\"" ;; esac
expect "status 0"

run failed "PATH='$work/bin:$PATH' SDL_VIDEODRIVER=dummy STANDIN=fail STANDIN_SAYS='DOSBox stand-in'"
expect "before vt3"
expect "vt3: C:\\VT3\\VXRUN.COM failed: DOSBox failed with exit status 3."
grep -q "^vt3: DOSBox's log: $d/cache/vt3/dosbox-.*\.log\$" "$d/screen" || fail "no DOSBox log named"
expect "status 5"

# The command the first summary gave starts the launcher on its title.
way=restart
tmux -L "$sock" new-session -d -s "$way" -x 100 -y 30 "$restart; sleep 600"
i=0
while [ $i -lt 100 ]; do
    tmux -L "$sock" capture-pane -p -t "$way" | grep -q "Press any key to continue" && break
    sleep 0.1
    i=$((i + 1))
done
[ $i -lt 100 ] || { echo "FAIL [restart]: \"$restart\" shows no title"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "the three end summaries are on the normal screen, and their advice works"
[ $failures -eq 0 ]
