#!/bin/sh
# Makes sure the Debian packages of the named groups of tools/packages.txt are
# installed. The missing ones are installed with apt-get, as root directly or
# else through sudo, after an apt-get update when the package lists are empty
# or a day old. With VT3_NO_INSTALL=1, or where nobody here can install, the
# missing packages and the line that installs them are printed and the run
# fails. Without dpkg and apt-get nothing can be checked; a note says so and
# the build goes on, and its configure names what it does not find.
# Usage: tools/packages.sh GROUP...
set -u
list=$(dirname "$0")/packages.txt
[ $# -gt 0 ] || { echo "usage: $0 GROUP..." >&2; exit 2; }

names=
for group in "$@"; do
    found=
    taking=
    while read -r word rest || [ -n "${word:-}" ]; do
        case $word in
        '' | '#'*) ;;
        "[$group]") found=1 taking=1 ;;
        '['*) taking= ;;
        *) [ -n "$taking" ] && names="$names $word" ;;
        esac
        word=
    done < "$list"
    [ -n "$found" ] || { echo "$0: $list has no group [$group]" >&2; exit 2; }
done

if ! command -v dpkg-query > /dev/null 2>&1 || ! command -v apt-get > /dev/null 2>&1; then
    echo "vt3: no dpkg here, so these are not checked (Debian's names):$names" >&2
    exit 0
fi

# One dpkg-query for all of them keeps the check to a few milliseconds.
installed=" "
while read -r package status; do
    case $status in installed | triggers-awaiting | triggers-pending) installed="$installed$package " ;; esac
done << EOF
$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' $names 2> /dev/null)
EOF
missing=
for name in $names; do
    case "$installed $missing " in *" $name "*) ;; *) missing="$missing $name" ;; esac
done
[ -n "$missing" ] || exit 0
missing=${missing# }

if [ "$(id -u)" = 0 ]; then
    sudo=
elif command -v sudo > /dev/null 2>&1; then
    sudo=sudo
else
    sudo=none
fi
line="apt-get install -y --no-install-recommends $missing"
case ${VT3_NO_INSTALL:-} in '' | 0) refused= ;; *) refused=1 ;; esac
if [ -n "$refused" ] || [ "$sudo" = none ]; then
    echo "vt3 needs these Debian packages, which are not installed: $missing" >&2
    if [ "$sudo" = none ]; then
        echo "Install them as root with:" >&2
        echo "  $line" >&2
    else
        echo "Install them with:" >&2
        echo "  ${sudo:+$sudo }$line" >&2
    fi
    exit 1
fi

echo "vt3 needs these Debian packages, which are not installed: $missing"
echo "Installing them: ${sudo:+$sudo }$line"
export DEBIAN_FRONTEND="${DEBIAN_FRONTEND:-noninteractive}"
lists=/var/lib/apt/lists
eval "$(apt-config shell lists Dir::State::lists/d 2> /dev/null)"
if ! find "$lists" -maxdepth 1 -name '*_Packages*' -mtime -1 2> /dev/null | read -r _; then
    $sudo apt-get update || { echo "vt3: apt-get update failed" >&2; exit 1; }
fi
$sudo apt-get install -y --no-install-recommends $missing || { echo "vt3: apt-get install failed" >&2; exit 1; }
