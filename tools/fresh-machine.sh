#!/usr/bin/env bash
# The fresh-machine check: a minimal Debian bookworm made by debootstrap, with
# only git and make added, clones this repository's committed tree (HEAD)
# and runs what the README tells a newcomer to run: make demo, headless with
# the demonstration's keys, then make test. Both install what they need
# themselves. Each step's time is printed, and the first step that fails
# ends the check with a failure and the end of its log; a test that was
# skipped counts as a failure, since a fresh machine must have all it needs.
# Needs root, debootstrap and the Debian archive named in apt's own sources;
# the downloaded packages are kept in VT3_FRESH_CACHE (by default
# /tmp/vt3-fresh-cache) for the next run.
# Usage: tools/fresh-machine.sh
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    # In a mount namespace of its own: nothing mounted here is seen outside,
    # and all of it goes when the last process in it ends.
    root=$2 cache=$3 dir=$4
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount --bind "$cache/apt" "$root/var/cache/apt/archives"
    shift 4
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/sh -c 'cd "$0" && exec "$@"' "$dir" "$@"
fi

[ "$(id -u)" = 0 ] || { echo "fresh-machine: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
command -v debootstrap > /dev/null || { echo "fresh-machine: needs debootstrap (tools/packages.sh test)" >&2; exit 1; }
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
self=$repo/tools/fresh-machine.sh
suite=bookworm
keys='xYYC<Enter>x'

# The machine's own Debian archive, as apt here knows it: the mirror of the
# suite, and the suite's updates and security updates beside it.
sources=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 'Identifier: Packages' |
    awk -v suite=$suite '$2 == suite || index($2, suite "-") == 1' | sort -u)
mirror=$(awk -v suite=$suite '$2 == suite { print $1; exit }' <<< "$sources")
[ -n "$mirror" ] || { echo "fresh-machine: apt's sources name no $suite archive" >&2; exit 1; }

cache=${VT3_FRESH_CACHE:-/tmp/vt3-fresh-cache}
mkdir -p "$cache/debootstrap" "$cache/apt/partial"
# One check at a time uses a cache: two apt-gets in one archive directory
# would trip over each other's lock.
exec 9> "$cache/lock"
flock -n 9 || { echo "fresh-machine: waiting for the other check that uses $cache"; flock 9; }
work=$(mktemp -d /tmp/vt3-fresh.XXXXXX)
root=$work/root
status=1
# Whatever ran in the machine and is still running is ended by its id; the
# machine is removed once no mount is left inside it (the namespace's mounts
# never show here), and its logs are kept when the check failed.
finish() {
    for link in /proc/[0-9]*/root; do
        [ "$(readlink "$link" 2> /dev/null)" = "$root" ] || continue
        pid=${link#/proc/}
        kill -9 "${pid%/root}" 2> /dev/null || true
    done
    if grep -qF " $root" /proc/self/mountinfo; then
        echo "fresh-machine: $root still has mounts; left in place" >&2
    elif [ $status -eq 0 ]; then
        rm -rf "$work"
    else
        rm -rf "$root"
        echo "fresh-machine: the logs are in $work" >&2
    fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

now() { local t=${EPOCHREALTIME/./}; echo "${t:0:-3}"; }
seconds() { printf '%d.%d s' $(($1 / 1000)) $(($1 % 1000 / 100)); }

# step NAME COMMAND...: COMMAND run with its output in NAME.log; its time
# printed, or on failure the end of its log, and the check ends.
step() {
    local name=$1 start
    shift
    start=$(now)
    if ! "$@" > "$work/$name.log" 2>&1; then
        tail -n 60 "$work/$name.log"
        echo "== $name FAILED after $(seconds $(($(now) - start)))"
        exit 1
    fi
    echo "== $name: $(seconds $(($(now) - start)))"
}

# in_machine NAME DIR PHASE:MARK... -- COMMAND...: COMMAND run in DIR of the
# machine as step NAME, with no input (as in CI); its log is cut into phases,
# each ending at the first line that matches the next phase's MARK (an
# extended regular expression), so that the packages, the build and the run
# of one make are timed apart.
in_machine() {
    local name=$1 dir=$2 phases=() marks=() start times=() line i=0 rc=0 shown="" p
    shift 2
    while [ "$1" != -- ]; do
        phases+=("${1%%:*}")
        marks+=("${1#*:}")
        shift
    done
    shift
    : > "$work/$name.log"
    start=$(now)
    times[0]=$start
    while IFS= read -r line || [ -n "$line" ]; do
        printf '%s\n' "$line" >> "$work/$name.log"
        if [ $((i + 1)) -lt ${#phases[@]} ] && [[ $line =~ ${marks[i + 1]} ]]; then
            i=$((i + 1))
            times[i]=$(now)
        fi
    done < <(unshare --mount --propagation private "$self" --inside "$root" "$cache" "$dir" "$@" < /dev/null 2>&1)
    wait $! || rc=$?
    times[i + 1]=$(now)
    for ((p = 0; p <= i; p++)); do
        shown+="${shown:+, }${phases[p]} $(seconds $((times[p + 1] - times[p])))"
    done
    if [ $rc -ne 0 ]; then
        tail -n 60 "$work/$name.log"
        echo "== $name FAILED after $(seconds $((times[i + 1] - start))) ($shown)"
        exit 1
    fi
    echo "== $name: $(seconds $((times[i + 1] - start))) ($shown)"
}

echo "== a fresh Debian $suite in $root (mirror $mirror)"
# Its own mount namespace, so that what debootstrap mounts in the new
# system while it works never stays mounted here.
step debootstrap unshare --mount --propagation private debootstrap --variant=minbase --include=git,make --cache-dir="$cache/debootstrap" \
    "$suite" "$root" "$mirror"
# The machine's sources, and no package lists yet, as on a new machine.
awk '{ print "deb " $1 " " $2 " main" }' <<< "$sources" > "$root/etc/apt/sources.list"
find "$root/var/lib/apt/lists" -maxdepth 1 -type f -delete
git -C "$repo" bundle create "$root/root/vt3.bundle" HEAD 2> /dev/null
in_machine clone /root clone:. -- git -c advice.detachedHead=false clone -q vt3.bundle vt3
in_machine make-demo /root/vt3 packages:. 'build:^-- ' 'demo:^build/src/host/vt3 --demo' -- make demo DEMO_KEYS="$keys"
in_machine make-test /root/vt3 packages:. 'build:^-- ' 'tests:^cd build && ctest' -- make test
if grep -q 'The following tests did not run' "$work/make-test.log"; then
    sed -n '/The following tests did not run/,/^$/p' "$work/make-test.log"
    echo "== make-test FAILED: tests were skipped on the fresh machine"
    exit 1
fi
grep -E '^[0-9]+% tests passed' "$work/make-test.log"
status=0
echo "== the fresh machine built and ran the demonstration and passed every test"
