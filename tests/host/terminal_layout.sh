#!/bin/sh
# How the screen sits in a real terminal (a tmux pane): the title's block
# letters on a terminal without colours (TERM=vt100 in UTF-8, and NO_COLOR),
# never in reverse video, where they would take the dark colour; the 80 x 25
# screen in the middle of a 120 x 40 pane; the hint line below the screen
# where a row is spare, and the title; and the too-small notice, at
# which typed keys are dropped, the screen coming back as it was once the
# pane is large enough.
# Usage: terminal_layout.sh VT3 DEMO_DISK
set -u
VT3=$1
DISK=$2
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed"; exit 77; }

sock=vt3-layout-$$
. "$(dirname "$0")/lib.sh"
export LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER NO_COLOR

# start WAY COLUMNS ROWS [ENV...]: the demonstration's installer in a new
# pane of that size, with ENV set.
start() {
    way=$1
    fresh_drives "$way"
    cat > "$d/run.sh" <<EOF2
env ${4:-} '$VT3' --drive 'A=$d/A' --floppy A=ready --drive 'C=$d/C' --start 'A:\\' --dos-runner none
sleep 600
EOF2
    end_server
    tmux -L "$sock" new-session -d -s w -x "$2" -y "$3" "sh '$d/run.sh'"
}

# The rows of the title's letters in the pane as text and with its
# attributes: every block there, and none of them in reverse video.
letters_lit() {
    wait_for "█   █  ███  █   █ █████  ███  ████  ███ █   █" || return
    tmux -L "$sock" capture-pane -p -e -t w | LC_ALL=C awk '
        { line = $0; reverse = 0
          while (length(line) > 0) {
              if (substr(line, 1, 2) == "\033[") {
                  end = index(line, "m"); n = split(substr(line, 3, end - 3), p, ";")
                  if (n == 0) reverse = 0
                  for (i = 1; i <= n; i++) {
                      if (p[i] == "" || p[i] == 0 || p[i] == 27) reverse = 0
                      if (p[i] == 7) reverse = 1
                  }
                  line = substr(line, end + 1); continue
              }
              if (substr(line, 1, 3) == "\342\226\210" && reverse) bad++
              line = substr(line, 2)
          } }
        END { exit bad > 0 }' || fail "blocks of the title drawn in reverse video"
}

start vt100 80 25 TERM=vt100
letters_lit

start no-color 80 25 NO_COLOR=1
letters_lit
tmux -L "$sock" capture-pane -p -e -t w | grep -q "$(printf '\033')\[[0-9;]*3[0-7][;m]" &&
    fail "NO_COLOR set, and colours were drawn"

# 120 x 40: the frame's corner at row 7 and column 20, and a question after
# a key in the same place.
start centred 120 40
if wait_for "Press any key to continue"; then
    row=$(screen | grep -n '╔' | head -n 1 | cut -d: -f1)
    [ "$row" = 8 ] || fail "the screen's top row is row $row of the pane, not 8"
    screen | grep -q '^                    ╔═' || fail "the screen does not start at column 20"
    keys x
    wait_for "Do you wish to proceed with the installation? (Y/N)" &&
        { screen | grep -q '^                    Do you wish to proceed' || fail "the installer's lines are not centred"; }
fi

# The way out: the hint on the row below the screen where one is spare (the
# last of 80 x 26), none at 80 x 25; the pane's title names it.
hint="Ctrl+] q quits · Ctrl+] s saves the screen"
start hint 80 26
if wait_for "Press any key to continue"; then
    [ "$(screen | sed -n 26p)" = "                   $hint" ] || fail "no hint on row 26 of 80 x 26: $(screen | sed -n 26p)"
    title=$(tmux -L "$sock" display -p -t w '#{pane_title}')
    [ "$title" = "vt3 (Ctrl+] q quits)" ] || fail "the pane's title is \"$title\""
fi
start no-hint 80 25
if wait_for "Press any key to continue"; then
    screen | grep -qF "Ctrl+] q quits" && fail "a hint at 80 x 25, where no row is spare"
fi

# At the too-small notice a key is dropped with a bell: the title is still
# there, and still answers, once the pane is 80 x 25 again.
start too-small 80 25
if wait_for "Press any key to continue"; then
    tmux -L "$sock" resize-window -t w -x 60 -y 20
    bell() { tmux -L "$sock" display -p -t w '#{window_bell_flag}'; }
    [ "$(bell)" = 0 ] || fail "a bell before any key"
    wait_for "vt3 needs a terminal of at least 80 x 25" && keys x
    # The bell comes when vt3 reads the key, for 10 s at most.
    i=0
    while [ "$(bell)" != 1 ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ "$(bell)" = 1 ] || fail "no bell for the key dropped at the notice"
    tmux -L "$sock" resize-window -t w -x 80 -y 25
    wait_for "Press any key to continue"
    sleep 0.5
    screen | grep -q "Do you wish to proceed" && fail "a key typed at the notice reached the program"
    keys x
    wait_for "Do you wish to proceed with the installation? (Y/N)"
fi

[ $failures -eq 0 ] && echo "blocks lit without colours, the screen centred, the hint where a row is spare, keys dropped at the notice"
[ $failures -eq 0 ]
