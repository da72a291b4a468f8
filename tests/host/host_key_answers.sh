#!/bin/sh
# The host key answers at once, whatever is queued: in a real terminal (a
# tmux pane of 80 x 25), Ctrl+] q typed behind 50 keys that the drive
# question rejects one by one (each with its 0.4 s error beep), and behind a
# flood of 20,000 of them, ends vt3 well within the limit. The PC's buffer
# holds 15 keys; the rest are lost, as the BIOS loses them.
# Usage: host_key_answers.sh VT3
set -u
VT3=$1
command -v tmux > /dev/null 2>&1 || { echo "tmux not installed"; exit 77; }

. "$(dirname "$0")/lib.sh"
trap 'for s in vt3-hostkey-$$-queued vt3-hostkey-$$-flood; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT
export LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
# Only a hang fails: the limit is far above what a busy machine needs.
limit_ms=5000

now_ms() { date +%s%3N; }

# answer WAY COUNT: vt3 --demo at the drive question, COUNT rejected keys
# typed at once, then Ctrl+] q; vt3 must end with 4 within the limit.
answer() {
    way=$1
    mkdir -p "$work/$way"
    printf '%s\n' "cd '$work/$way'" "XDG_CACHE_HOME='$work/$way' '$VT3' --demo" "echo \$? > '$work/$way.rc'" \
        "sleep 600" > "$work/$way.sh"
    sock=vt3-hostkey-$$-$way
    tmux -L "$sock" new-session -d -s w -x 80 -y 25 "sh '$work/$way.sh'"
    wait_for "Press any key to continue" || return
    keys x
    wait_for "Do you wish to proceed" || return
    keys Y
    wait_for "Is this correct?" || return
    keys Y
    wait_for "On which drive should I install" || return
    # tmux takes a command of a few thousand bytes at most.
    left=$2
    while [ "$left" -gt 0 ]; do
        n=$((left < 1000 ? left : 1000))
        keys -l "$(head -c $n /dev/zero | tr '\0' z)"
        left=$((left - n))
    done
    start=$(now_ms)
    keys C-] q
    while [ ! -s "$work/$way.rc" ] && [ $(($(now_ms) - start)) -lt $limit_ms ]; do sleep 0.01; done
    took=$(($(now_ms) - start))
    echo "$way: Ctrl+] q behind $2 keys answered in $took ms"
    [ "$(cat "$work/$way.rc" 2> /dev/null)" = 4 ] ||
        fail "vt3 did not end with 4 within $limit_ms ms of Ctrl+] q behind $2 keys"
}

answer queued 50
answer flood 20000
exit $((failures > 0))
