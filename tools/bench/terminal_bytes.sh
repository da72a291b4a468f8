#!/bin/sh
# Counts the bytes vt3 writes to a real terminal (a tmux pane of 100 x 30)
# over the demonstration installation, against the floor: the cells that
# look different between the screens the program shows (snapshots at each
# key and command, so changes undone in between are not counted); "glyphs"
# are those of them that are not blank. A benchmark, not a test: it prints
# its figures and succeeds when the run completes.
#
#   tools/bench/terminal_bytes.sh [-b BUILD_DIR]
#
# -b the build directory (default build). KEEP=DIR keeps the work there.
set -u
. "$(dirname "$0")/lib.sh"
build=build
bench_options b: "$@"
native_build
need tmux python3

work=$(mktemp -d)
sock=vt3-bench-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; [ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"; rm -rf "$work"' EXIT

screen() { tmux -L "$sock" capture-pane -p -t b; }
keys() { tmux -L "$sock" send-keys -t b "$@"; }
wait_for() {
    i=0
    while [ $i -lt 200 ]; do
        screen | grep -qF -- "$1" && return 0
        sleep 0.05
        i=$((i + 1))
    done
    echo "no \"$1\" on the screen" >&2
    exit 1
}

# The cells that look different between consecutive snapshots, from a blank
# screen: a blank cell shows only its background.
floor() {
    python3 - "$1" <<'PY'
import glob, sys
def look(cell):
    ch, attribute = cell[0], cell[1]
    if ch in (0x00, 0x20, 0xFF):
        return (0x20, attribute & 0xF0)
    return (ch, attribute)
previous = bytes([0x20, 0x07]) * 2000
changed = glyphs = 0
for name in sorted(glob.glob(sys.argv[1] + "/*.bin")):
    data = open(name, "rb").read()
    for i in range(0, 4000, 2):
        if look(data[i:i + 2]) != look(previous[i:i + 2]):
            changed += 1
            glyphs += look(data[i:i + 2])[0] != 0x20
    previous = data
print(changed, glyphs)
PY
}

printf '%-16s %8s %8s %8s %11s %12s\n' TERM bytes cells glyphs bytes/cell bytes/glyph
for term in tmux-256color xterm-256color xterm screen; do
    d=$work/$term
    mkdir -p "$d/A" "$d/C" "$d/shots"
    cp "$demo"/* "$d/A/"
    cat > "$d/run.sh" <<RUN
sleep 0.3
TERM=$term '$vt3' --drive 'A=$d/A' --floppy A=ready --drive 'C=$d/C' --start 'A:\\' --screens '$d/shots'
touch '$d/finished'
sleep 600
RUN
    tmux -L "$sock" new-session -d -s b -x 100 -y 30 "sh '$d/run.sh'"
    tmux -L "$sock" pipe-pane -o -t b "cat > '$d/bytes'"
    wait_for "Press any key to continue" && keys x
    wait_for "Do you wish to proceed with the installation? (Y/N)" && keys Y
    wait_for "Is this correct? (Y/N)" && keys Y
    wait_for "On which drive should I install the software? (A-F)" && keys C
    wait_for "Which directory name do you choose? [VT3]" && keys Enter
    i=0
    while [ ! -e "$d/finished" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
    [ -e "$d/finished" ] || { echo "the installation did not end" >&2; exit 1; }
    sleep 0.2
    tmux -L "$sock" kill-server 2>/dev/null
    bytes=$(wc -c < "$d/bytes")
    set -- $(floor "$d/shots")
    printf '%-16s %8d %8d %8d %11s %12s\n' "$term" "$bytes" "$1" "$2" \
        "$(python3 -c "print(f'{$bytes/$1:.2f}')")" "$(python3 -c "print(f'{$bytes/$2:.2f}')")"
done
