#!/bin/sh
# vt3 installed with cmake --install into a temporary prefix, and that tree
# moved elsewhere: the installed program finds its demonstration disk from
# where it is (nothing leads back to the build tree), runs the demonstration
# installation to its end, and man shows its compressed man page with each
# section and every option of --help.
# Usage: installed.sh CMAKE BUILD_DIR BUILT_DEMO_DISK
set -u
CMAKE=$1
BUILD=$2
BUILT_DEMO=$3

. "$(dirname "$0")/lib.sh"

"$CMAKE" --install "$BUILD" --prefix "$work/first" > "$work/install.log" ||
    { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
mv "$work/first" "$work/moved"
root=$work/moved
for f in bin/vt3 share/vt3/demo/VX3.SCR share/vt3/demo/VXRUN.COM share/doc/vt3/README.md; do
    [ -e "$root/$f" ] || fail "not installed: $f"
done
if [ -e "$BUILD/src/realmode/SCREEN.COM" ] && [ ! -e "$root/share/vt3/SCREEN.COM" ]; then
    fail "not installed: share/vt3/SCREEN.COM"
fi
grep -qF "$BUILT_DEMO" "$root/bin/vt3" && fail "the installed vt3 names the build tree's demonstration disk"


XDG_CACHE_HOME=$work/cache "$root/bin/vt3" --demo --headless --dos-runner none --keys 'xYYC<Enter>' --screens "$work/shots" \
    > "$work/out" 2> "$work/err"
status=$?
[ $status -eq 0 ] || fail "the installed vt3 --demo ended with $status: $(cat "$work/err")"
tail -n 1 "$work/shots/index.txt" 2>/dev/null | grep -q ' end$' || fail "the run has no end snapshot"
grep -q 'command COPY A:\*.SCR' "$work/shots/index.txt" 2>/dev/null || fail "the installer did not copy"
driveC=$(sed -n 's/^\(vt3: \)\{0,1\}The demonstration.s drive C is //p' "$work/out" "$work/err")
[ -n "$driveC" ] && [ -e "$driveC/VT3/VX3.SCR" ] || fail "no installation on drive C (\"$driveC\")"
[ -e "$driveC/VT3.BAT" ] || fail "no VT3.BAT on drive C"

page=$root/share/man/man1/vt3.1.gz
if [ ! -s "$page" ]; then
    fail "no compressed man page installed"
elif ! command -v man > /dev/null 2>&1; then
    echo "man not installed: the man page is not shown"
else
    LANG=C MANWIDTH=200 man -l "$page" 2> "$work/man.err" | col -b > "$work/man.txt"
    [ -s "$work/man.txt" ] || fail "man -l shows nothing: $(cat "$work/man.err")"
    [ -s "$work/man.err" ] && fail "man -l complains: $(cat "$work/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" ENVIRONMENT FILES \
        EXAMPLES "SEE ALSO"; do
        grep -qx "$section" "$work/man.txt" || fail "the man page has no section $section"
    done
    for variable in TERM LANG NO_COLOR DISPLAY SDL_VIDEODRIVER TMPDIR XDG_CACHE_HOME HOME; do
        sed -n '/^ENVIRONMENT$/,/^FILES$/p' "$work/man.txt" | grep -qw "$variable" ||
            fail "the man page's ENVIRONMENT lacks $variable"
    done
    for status in 0 1 2 3 4 5; do
        sed -n '/^EXIT STATUS$/,/^ENVIRONMENT$/p' "$work/man.txt" | grep -Eq "^ +$status( |\$)" ||
            fail "the man page's EXIT STATUS lacks $status"
    done
    "$root/bin/vt3" --help | grep '^ *-' | grep -o -- '--[a-z][a-z-]*' | sort -u > "$work/options"
    [ "$(wc -l < "$work/options")" -ge 10 ] || fail "--help lists only $(wc -l < "$work/options") options"
    while read -r option; do
        grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" "$work/man.txt" || fail "the man page lacks $option"
    done < "$work/options"
    # What --help and the man page say is the same whatever machine built them.
    grep -q "Here --dos-runner" "$work/man.txt" && fail "the man page carries the build machine's engine"
fi
# --help fits an 80-column terminal.
"$root/bin/vt3" --help | awk 'length($0) > 80 { print; bad = 1 } END { exit bad }' > "$work/wide" ||
    fail "--help has lines past 80 columns: $(cat "$work/wide")"
exit $((failures > 0))
