#!/bin/sh
# The terminal while the game runs in DOSBox (SDL's dummy driver), in a real
# terminal (tmux): what is typed there is not echoed, Ctrl+] q ends DOSBox
# and vt3 (status 4, DOSBox gone, no private directory left); keys typed
# while a game ran are not kept for what reads the terminal after vt3.
# Usage: dosbox_host_key.sh VT3 DEMO_DISK
set -u
VT3=$1
DISK=$2
command -v tmux > /dev/null 2>&1 || { echo "skipped: tmux not installed"; exit 77; }
command -v dosbox > /dev/null 2>&1 || { echo "skipped: dosbox not installed"; exit 77; }

. "$(dirname "$0")/lib.sh"
export LANG=C.UTF-8 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$work/home
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$work/home/.dosbox" "$work/tmp"
printf '[cpu]\ncycles=max\n[mixer]\nnosound=true\n' > "$work/home/.dosbox/dosbox-0.74-3.conf"

# The demonstration installed into C:\VT3 by its keys, up to the game.
install_demo() {
    wait_for "Press any key to continue" || exit 1
    keys x
    wait_for "Do you wish to proceed" && keys Y
    wait_for "Is this correct?" && keys Y
    wait_for "On which drive should I install" && keys C
    wait_for "Which directory name do you choose?" && keys Enter
}

# The demonstration's game waits for a key in DOSBox: typed keys stay in the
# terminal, and the host key ends it.
cat > "$work/run.sh" << EOF
cd '$work'
sh -c 'echo \$\$ > "$work/pid"; TMPDIR="$work/tmp" exec "$VT3" --demo'
echo "status \$?" > '$work/rc'
sleep 600
EOF
tmux -L "$sock" new-session -d -s w -x 80 -y 25 "sh '$work/run.sh'"
install_demo
wait_for "runs in DOSBox's window" || { screen; exit 1; }
i=0
while [ $i -lt 100 ] && ! ls "$work"/tmp/vt3-dosbox-*/STARTED.TXT > /dev/null 2>&1; do
    sleep 0.1
    i=$((i + 1))
done
dosbox=$(pgrep -P "$(cat "$work/pid")")
[ -n "$dosbox" ] || fail "DOSBox did not start"
keys q w e r t y
sleep 0.5
screen | grep -q "qwerty" && fail "the keys typed while DOSBox ran were echoed"
keys C-] q
i=0
while [ $i -lt 100 ] && [ ! -s "$work/rc" ]; do
    sleep 0.1
    i=$((i + 1))
done
grep -qx "status 4" "$work/rc" 2> /dev/null || fail "vt3 did not end with status 4: $(cat "$work/rc" 2> /dev/null)"
wait_for_said "failed: DOSBox was ended by the host key."
for pid in $dosbox; do
    kill -0 "$pid" 2> /dev/null && { fail "DOSBox still runs"; kill -9 "$pid"; }
done
ls -d "$work"/tmp/vt3-dosbox-* > /dev/null 2>&1 && fail "left behind: $(ls "$work/tmp")"
# Typed while a stand-in DOSBox runs, a line would reach the shell's read
# after vt3.
mkdir -p "$work/tmp2"
dosbox_standin "$work/bin"
cat > "$work/run2.sh" << EOF
cd '$work'
PATH='$work/bin':\$PATH TMPDIR='$work/tmp2' STANDIN_SLEEP=3 '$VT3' --demo
read line
echo "read: \$line" > '$work/read'
sleep 600
EOF
end_server
tmux -L "$sock" new-session -d -s w -x 80 -y 25 "sh '$work/run2.sh'"
install_demo
wait_for "runs in DOSBox's window" || exit 1
keys typed-meanwhile Enter
wait_for_said "ran in DOSBox (dosbox) and ended normally."
keys fresh Enter
i=0
while [ $i -lt 50 ] && [ ! -s "$work/read" ]; do
    sleep 0.1
    i=$((i + 1))
done
grep -qx "read: fresh" "$work/read" 2> /dev/null ||
    fail "what was typed while DOSBox ran was kept: $(cat "$work/read" 2> /dev/null)"

[ $failures -eq 0 ] && echo "dosbox_host_key holds"
exit $((failures > 0))
