#!/bin/sh
# The screenshot key in a real terminal (a tmux pane of 80 x 25): Ctrl+] s
# writes the screen as it is into vt3-screen-NNN.png, .txt and .bin in the
# current directory (with --screens, in that directory), the program never
# sees the chord, and after the run vt3 says where each screenshot went.
# Usage: screenshot_key.sh VT3
set -u
VT3=$1
command -v tmux > /dev/null 2>&1 || { echo "tmux not installed"; exit 77; }

. "$(dirname "$0")/lib.sh"
# Each case has a tmux server of its own.
trap 'for s in vt3-shot-$$-current vt3-shot-$$-screens; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT
capture_flags=-J
export LANG=C.UTF-8

wait_file() {
    i=0
    while [ ! -s "$1" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    [ -s "$1" ] || fail "no $1"
}

# A PNG of 720 x 400 pixels.
check_png() {
    signature=$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')
    size=$(od -An -j16 -N8 -tu1 "$1" | awk '{print ($3 * 256 + $4) "x" ($7 * 256 + $8)}')
    [ "$signature" = 89504e470d0a1a0a ] && [ "$size" = 720x400 ] ||
        fail "$1 is not a 720 x 400 PNG ($signature, $size)"
}

# start WAY DIR [OPTION...]: vt3 --demo in a new pane, in the directory DIR.
start() {
    way=$1
    dir=$2
    shift 2
    mkdir -p "$dir"
    printf '%s\n' "cd '$dir'" "XDG_CACHE_HOME='$work/cache-$way' '$VT3' --demo $*" \
        "echo \$? > '$work/$way.rc'" "sleep 600" > "$work/$way.sh"
    sock=vt3-shot-$$-$way
    tmux -L "$sock" new-session -d -s w -x 80 -y 25 "sh '$work/$way.sh'"
}

finish() {
    i=0
    while [ ! -s "$work/$way.rc" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(cat "$work/$way.rc" 2> /dev/null)" = 4 ] || fail "vt3 did not end with 4 at the host key"
}

# Into the current directory: the title, then the first question.
here=$work/here
start current "$here"
if wait_for "Press any key to continue"; then
    keys C-] s
    wait_file "$here/vt3-screen-001.png"
    keys x
    wait_for "Do you wish to proceed" && keys C-] S
    wait_file "$here/vt3-screen-002.png"
    keys C-] q
    finish
    for n in 001 002; do
        [ -s "$here/vt3-screen-$n.txt" ] || fail "no vt3-screen-$n.txt"
        [ "$(wc -c < "$here/vt3-screen-$n.bin")" = 4000 ] || fail "vt3-screen-$n.bin is not 4000 bytes"
        check_png "$here/vt3-screen-$n.png"
        wait_for_said "The screen was saved as $here/vt3-screen-$n.png, .txt and .bin"
    done
    head -n 1 "$here/vt3-screen-001.txt" | grep -q '^╔══' || fail "the first screenshot is not the title"
    grep -q 'Do you wish to proceed' "$here/vt3-screen-002.txt" || fail "the second is not the question"
fi

# With --screens, into that directory; the chord is not a key of the program.
shots=$work/shots
start screens "$work/elsewhere" --screens "'$shots'"
if wait_for "Press any key to continue"; then
    keys C-] s
    wait_file "$shots/vt3-screen-001.png"
    keys x
    wait_for "Do you wish to proceed" && keys C-] q
    finish
    check_png "$shots/vt3-screen-001.png"
    [ -z "$(ls "$work/elsewhere")" ] || fail "a screenshot went into the current directory"
    [ "$(head -n 1 "$shots/index.txt")" = "001 key 78" ] || fail "the program saw the chord: $(head -n 1 "$shots/index.txt")"
    wait_for_said "The screen was saved as $shots/vt3-screen-001.png, .txt and .bin"
fi
exit $((failures > 0))
