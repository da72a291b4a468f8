#!/bin/sh
# lintian on the Debian package CPack makes: no error and no warning, and
# of its infos (printed) only the one left on purpose: the demonstration
# disk's VX3.DOC under share/vt3 is a file of the disk the installer
# copies, not the package's documentation.
# Usage: lintian.sh CPACK BUILD_DIR
set -u
CPACK=$1
BUILD=$2
command -v lintian > /dev/null 2>&1 || { echo "lintian not installed"; exit 77; }

. "$(dirname "$0")/lib.sh"

(cd "$work" && "$CPACK" --config "$BUILD/CPackConfig.cmake" -G DEB -B "$work/out") > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/out/*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no .deb made"; exit 1; }
# As root lintian only warns that it runs as root, on its standard error.
lintian --display-info --pedantic --fail-on error,warning "$deb" > "$work/lintian" 2> "$work/lintian.err"
status=$?
cat "$work/lintian"
[ $status -eq 0 ] || fail "lintian found errors or warnings (status $status): $(cat "$work/lintian.err")"
grep -v '^I: vt3: package-contains-documentation-outside-usr-share-doc \[usr/share/vt3/demo/VX3.DOC\]$' \
    "$work/lintian" | grep -q . && fail "lintian says more than the one info known"
[ $failures -eq 0 ] && echo "lintian: no error, no warning"
exit $((failures > 0))
