#!/bin/sh
# A configure that fails (the compiler given is false) leaves a build tree
# that the next make configures again by itself and builds in, without
# make clean: the failed run's cache and settings do not stay behind.
# Usage: configure_again.sh SOURCE_DIR
set -u
SRC=$1
. "$SRC/tests/host/lib.sh"

# A make of its own, not a part of the make that runs the tests; and
# nothing installed from here.
unset MAKEFLAGS MFLAGS MAKELEVEL
export VT3_NO_INSTALL=1
tree=$work/build

if CXX=false make -C "$SRC" dos BUILD="$tree" > "$work/first" 2>&1; then
    fail "the configure with CXX=false succeeded"
fi
grep -q "CMAKE_CXX_COMPILER\|CXX compiler" "$work/first" || fail "the first make did not fail in cmake: $(tail -n 5 "$work/first")"
if ! make -C "$SRC" dos BUILD="$tree" > "$work/second" 2>&1; then
    fail "the next make failed:"
    tail -n 20 "$work/second"
fi
[ -s "$tree/src/realmode/VT3.COM" ] || fail "the next make built no VT3.COM"
[ $failures -eq 0 ] && echo "configured again after a failed configure"
exit $((failures > 0))
