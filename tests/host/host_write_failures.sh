#!/bin/sh
# Host writes that fail are named in the summary with the system's reason,
# and vt3 ends with status 1: COPY's final link (ENOSPC, EIO) and rename
# (EIO), a write and a copy of the kernel's (EIO) onto a host directory,
# injected by strace; --trace onto a full disk
# and DOSBox's log onto one (a small tmpfs of a mount namespace of its own).
# An empty DOSBox log is not offered.
# Usage: host_write_failures.sh VT3 DEMO_DISK
set -u
VT3=$1
DISK=$2

. "$(dirname "$0")/lib.sh"
command -v strace > /dev/null 2>&1 || { echo "skipped: strace not installed"; exit 77; }
unset DISPLAY WAYLAND_DISPLAY
export LANG=C.UTF-8 XDG_CACHE_HOME=$work/cache

# install WAY [COMMAND...]: a headless installation onto a fresh C by
# COMMAND (a wrapper such as strace) with vt3's options from $more; its
# status in $status, what it said in $d/said.
install() {
    way=$1
    shift
    d=$work/$way
    mkdir -p "$d/C"
    # shellcheck disable=SC2086
    timeout 120 "$@" "$VT3" --drive "A=$DISK" --floppy A=ready --drive "C=$d/C" --start 'A:\' \
        --headless --keys 'xYYC<Enter>' --dos-runner none ${more:-} > /dev/null 2> "$d/said"
    status=$?
}

expect() {
    [ "$status" -eq 1 ] || fail "status $status, not 1: $(cat "$d/said")"
    grep -q -- "$1" "$d/said" || fail "no line like \"$1\" in: $(cat "$d/said")"
}

inject() { echo strace -f -qq -o /dev/null "$@"; }

more=
for error in ENOSPC EIO; do
    # shellcheck disable=SC2046
    install "link-$error" $(inject -e trace=linkat -e "inject=linkat:error=$error:when=3")
    reason=$([ $error = EIO ] && echo "Input/output error" || echo "No space left on device")
    expect "^vt3: Drive C could not be written: $d/C/VT3/[A-Z0-9.]*: $reason\.$"
done
# A link that finds the name taken puts the copy in place by a rename.
# shellcheck disable=SC2046
install rename $(inject -e trace=linkat,renameat,renameat2 -e inject=linkat:error=EEXIST:when=3 \
    -e inject=renameat,renameat2:error=EIO:when=1)
expect "^vt3: Drive C could not be written: $d/C/VT3/[A-Z0-9.]*: Input/output error\.$"

# A write or a copy of the kernel's that fails with EIO (not a full disk).
for call in pwrite64 copy_file_range; do
    # shellcheck disable=SC2046
    install "$call" $(inject -e trace=$call -e "inject=$call:error=EIO:when=1")
    expect "^vt3: Drive C could not be written: $d/C: Input/output error\.$"
done

# A full disk, in a mount namespace of the test's own.
full=$work/full
mkdir -p "$full"
if ! unshare --map-root-user --mount sh -c "mount -t tmpfs -o size=64k none '$full'" 2> /dev/null
then
    echo "skipped the full-disk cases: no mount namespace to be had here"
    [ $failures -eq 0 ] && echo "host_write_failures holds"
    exit $((failures > 0))
fi
# on-full-disk COMMAND...: COMMAND with $full a full disk.
printf '%s\n' '#!/bin/sh' \
    "full='$full'" \
    'exec unshare --map-root-user --mount sh -c '"'"'mount -t tmpfs -o size=64k none "$0" && head -c 1M /dev/zero > "$0/filler" 2> /dev/null; exec "$@"'"'"' "$full" "$@"' \
    > "$work/on-full-disk"
chmod +x "$work/on-full-disk"
more="--trace $full/trace.txt" install trace "$work/on-full-disk"
expect "^vt3: The trace could not be written: $full/trace.txt: No space left on device\.$"

# DOSBox's log: a stand-in that says something, and one that says nothing.
dosbox_standin "$work/standin"
dosbox_run() {
    way=$1
    shift
    fresh_drives "$way"
    timeout 120 "$@" env "PATH=$work/standin:$PATH" SDL_VIDEODRIVER=dummy "$VT3" \
        --drive "A=$d/A" --floppy A=ready --drive "C=$d/C" --start 'A:\' --headless \
        --keys 'xYYC<Enter>' > /dev/null 2> "$d/said"
    status=$?
}
dosbox_run log-full "$work/on-full-disk" env STANDIN_SAYS="DOSBox says this" XDG_CACHE_HOME="$full"
expect "^vt3: DOSBox's log could not be written: $full/vt3/dosbox-.*\.log: No space left on device\.$"
dosbox_run log-empty
[ "$status" -eq 0 ] || fail "status $status, not 0: $(cat "$d/said")"
grep -q "DOSBox's log" "$d/said" && fail "an empty log is offered: $(cat "$d/said")"
ls "$XDG_CACHE_HOME/vt3" 2> /dev/null | grep -q . && fail "the empty log is left behind"

[ $failures -eq 0 ] && echo "host_write_failures holds"
exit $((failures > 0))
