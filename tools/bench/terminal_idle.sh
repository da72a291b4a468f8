#!/bin/sh
# Counts the system calls vt3 makes in 5 seconds while the installer's first
# question waits for a key (strace -c -f in a tmux pane of 80 x 25). A
# benchmark, not a test: it prints the figure.
#
#   tools/bench/terminal_idle.sh [-b BUILD_DIR]
#
# -b the build directory (default build).
set -u
. "$(dirname "$0")/lib.sh"
build=build
bench_options b: "$@"
native_build
need tmux strace

work=$(mktemp -d)
sock=vt3-idle-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/A" "$work/C"
cp "$demo"/* "$work/A/"
tmux -L "$sock" new-session -d -s i -x 80 -y 25 \
    "echo \$\$ > '$work/pid'; exec '$vt3' --drive 'A=$work/A' --floppy A=ready --drive 'C=$work/C' --start 'A:\\'"
wait_for() {
    i=0
    while ! tmux -L "$sock" capture-pane -p -t i | grep -qF -- "$1"; do
        i=$((i + 1))
        [ $i -lt 100 ] || { echo "no \"$1\" on the screen" >&2; exit 1; }
        sleep 0.1
    done
}
wait_for "Press any key to continue"
tmux -L "$sock" send-keys -t i x
wait_for "Do you wish to proceed with the installation? (Y/N)"
sleep 0.5
timeout -s INT 5 strace -c -f -p "$(cat "$work/pid")" -o "$work/counts" 2>/dev/null
calls=$(awk '$NF == "total" { print $4 }' "$work/counts")
echo "system calls in 5 s at a question: ${calls:-0}"
[ -s "$work/counts" ] && cat "$work/counts"
exit 0
