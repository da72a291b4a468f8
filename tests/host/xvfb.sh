# Sourced after $work and $sock are set: an X display of the test's own
# (Xvfb), for the cases where DOSBox's window can open, since vt3 opens the
# display before the run. Its name in $xdisplay; it ends with the script.
command -v Xvfb > /dev/null 2>&1 || { echo "Xvfb not installed"; exit 77; }
Xvfb -displayfd 3 -nolisten tcp -ac 3> "$work/xdisplay" 2> "$work/xvfb.log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
i=0
while [ ! -s "$work/xdisplay" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
[ -s "$work/xdisplay" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
xdisplay=:$(cat "$work/xdisplay")
