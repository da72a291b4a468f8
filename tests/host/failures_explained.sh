#!/bin/sh
# What vt3 says, and the status it ends with, where the Linux side fails
# the program: no display for DOSBox (none at all, Wayland's only, and
# --dos-runner dosbox without one), a display DOSBox cannot open, no DOSBox
# installed, and a drive C that an unprivileged user cannot write or read.
# Each piece of advice printed is run and does what it says. Every run is
# under a time limit: a hang is a failure, not a stuck test.
# Usage: failures_explained.sh VT3 DEMO_DISK
set -u
VT3=$1
DISK=$2

. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/xvfb.sh"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
export LANG=C.UTF-8 XDG_CACHE_HOME=$work/cache
chmod 755 "$work"

# A stand-in dosbox that ends the program well, for advice that needs one.
dosbox_standin "$work/standin"

# As an unprivileged user: root is let through permissions.
as_user=
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv > /dev/null 2>&1 || { echo "setpriv not installed"; exit 77; }
    as_user="$(command -v setpriv) --reuid=nobody --regid=nogroup --clear-groups"
fi

# install WAY [ENV...] -- [OPTION...]: a headless installation of a fresh
# copy of the demonstration disk with ENV set, by $runner, drive C with the
# mode $c_mode; its status in $status, what it said in $d/said.
install() {
    way=$1
    shift
    fresh_drives "$way"
    chmod -R a+rwX "$d"
    chmod "$c_mode" "$d/C"
    envs=
    while [ $# -gt 0 ] && [ "$1" != -- ]; do envs="$envs $1"; shift; done
    [ $# -gt 0 ] && shift
    # shellcheck disable=SC2086
    timeout 120 env $envs $runner "$VT3" --drive "A=$d/A" --floppy A=ready --drive "C=$d/C" \
        --start 'A:\' --headless --keys "${keys:-xYYC<Enter>}" "$@" > "$d/out" 2> "$d/said"
    status=$?
    [ $status -eq 124 ] && fail "vt3 did not end within 120 s"
}

expect_status() { [ "$status" -eq "$1" ] || fail "status $status, not $1: $(cat "$d/said")"; }
expect_said() { grep -qxF -- "$1" "$d/said" || fail "no line \"$1\" in: $(cat "$d/said")"; }

runner=
c_mode=777

# No display at all: installed, the game not run, status 5, and the advice.
install no-display
expect_status 5
expect_said "vt3: C:\\VT3\\VXRUN.COM was not run: no DOS engine, no X display for DOSBox's window (DISPLAY is unset)."
expect_said "vt3: To run it in DOSBox, start vt3 the same way where an X display is open (DISPLAY set, as in a terminal of your desktop)."
[ -e "$d/C/VT3/VX3.DAT" ] || fail "not installed"

# Wayland's variable alone is no display for DOSBox 0.74.
install wayland-only WAYLAND_DISPLAY=wayland-0
expect_status 5
expect_said "vt3: C:\\VT3\\VXRUN.COM was not run: no DOS engine, no X display for DOSBox's window (DISPLAY is unset, and DOSBox 0.74 cannot use WAYLAND_DISPLAY)."

# The advice: the same command where DISPLAY is set runs the game.
install advised "PATH=$work/standin:$PATH" DISPLAY=$xdisplay
expect_status 0
expect_said "vt3: C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally."

# --dos-runner none where DOSBox could run: not running the game is no
# failure, and the advice, the same without the option, runs it.
install none "PATH=$work/standin:$PATH" DISPLAY=$xdisplay -- --dos-runner none
expect_status 0
expect_said "vt3: To run it in DOSBox, start vt3 the same way but without --dos-runner none."
install none-advice "PATH=$work/standin:$PATH" DISPLAY=$xdisplay
expect_status 0
expect_said "vt3: C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally."

# --dos-runner dosbox without a display is refused before anything is done.
install refused WAYLAND_DISPLAY=wayland-0 -- --dos-runner dosbox
expect_status 2
expect_said "vt3: --dos-runner: DOSBox cannot run here: no X display for DOSBox's window (DISPLAY is unset, and DOSBox 0.74 cannot use WAYLAND_DISPLAY). Start vt3 where an X display is open (DISPLAY set, as in a terminal of your desktop), or give --dos-runner none to run no DOS programs."
[ -e "$d/C/VT3" ] && fail "the refused run installed"
# Its advice, --dos-runner none: installs, and not running the game is what it asked.
install refused-advice WAYLAND_DISPLAY=wayland-0 -- --dos-runner none
expect_status 0
[ -e "$d/C/VT3/VX3.DAT" ] || fail "not installed"

# No DOSBox on PATH: the advice names the package, and apt-get knows it.
mkdir -p "$work/no-dosbox"
if apt=$(command -v apt-get); then ln -s "$apt" "$work/no-dosbox/apt-get"; fi
install no-dosbox "PATH=$work/no-dosbox" DISPLAY=$xdisplay
expect_status 5
expect_said "vt3: C:\\VT3\\VXRUN.COM was not run: no DOS engine, DOSBox is not installed (no dosbox on PATH)."
if [ -n "$apt" ]; then
    expect_said "vt3: To run it in DOSBox, install DOSBox (as root: apt-get install dosbox), then start vt3 the same way."
    apt-get -s -q install dosbox > "$d/apt" 2>&1 || fail "apt-get -s install dosbox: $(cat "$d/apt")"
else
    expect_said "vt3: To run it in DOSBox, install DOSBox, then start vt3 the same way."
fi

# Refused before anything is made, with status 2: a display that cannot be
# opened, a DOS runner that is not there; no --screens directory, no trace
# and no copy of the demonstration left.
for case in "stale-display DISPLAY=:77 -- --dos-runner dosbox" \
    "no-runner -- --dos-runner /nonexistent/prog" "no-runner-on-path PATH=/usr/bin:/bin -- --dos-runner dosboxx"; do
    # shellcheck disable=SC2086
    install $case --screens "$work/shots-${case%% *}" --trace "$work/trace-${case%% *}"
    expect_status 2
    [ -e "$work/shots-$way" ] && fail "the --screens directory was made"
    [ -e "$work/trace-$way" ] && fail "the trace file was made"
    [ -e "$d/C/VT3" ] && fail "the refused run installed"
done
way=stale-display
d=$work/$way
expect_said "vt3: --dos-runner: DOSBox cannot run here: the X display :77 cannot be opened for DOSBox's window (DISPLAY=:77). Start vt3 where an X display is open (DISPLAY set, as in a terminal of your desktop), or give --dos-runner none to run no DOS programs."
way=no-runner
d=$work/$way
expect_said "vt3: --dos-runner: no program /nonexistent/prog to run DOS programs with (no such executable file). Install DOSBox and give --dos-runner dosbox, or give --dos-runner none to run no DOS programs."
way=no-runner-on-path
d=$work/$way
expect_said "vt3: --dos-runner: no program dosboxx to run DOS programs with (it is not on PATH). Install DOSBox and give --dos-runner dosbox, or give --dos-runner none to run no DOS programs."
# With auto, a display that cannot be opened runs no DOS program, and says why.
install stale-display-auto "PATH=$work/standin:$PATH" DISPLAY=:77
expect_status 5
expect_said "vt3: C:\\VT3\\VXRUN.COM was not run: no DOS engine, the X display :77 cannot be opened for DOSBox's window (DISPLAY=:77)."

# Drive C that the user cannot write: the disk problem screen, ESC, and the
# host's reason in the summary.
runner=$as_user
keys='xYYC<Esc>'
c_mode=555
install unwritable
expect_status 1
expect_said "vt3: Drive C could not be written: $d/C/TEST: Permission denied."

# Drive C that the user cannot read is refused before the run.
c_mode=000
install unreadable
expect_status 2
expect_said "vt3: --drive: the directory cannot be read: Permission denied (\"C=$d/C\")"
# The current directory as drive C, one that can be entered but not listed:
# the message says so, since no option named it.
way=unlisted
mkdir -p "$work/unlisted"
chmod 311 "$work/unlisted"
(cd "$work/unlisted" && timeout 120 $runner "$VT3" --headless --keys x) > /dev/null 2> "$work/unlisted.said"
status=$?
d=$work
mv "$work/unlisted.said" "$d/said"
expect_status 2
expect_said "vt3: drive C (the current directory): the directory cannot be read: Permission denied (\"C=$work/unlisted\")"
chmod 755 "$work/unwritable/C" "$work/unreadable/C" "$work/unlisted"  # for the clean-up of a non-root run

[ $failures -eq 0 ] && echo "every failure explained, every piece of advice works"
[ $failures -eq 0 ]
