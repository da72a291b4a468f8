#!/bin/sh
# The Debian package CPack makes: its files (program, demonstration disk, man
# page, README, desktop entry, icon, bash completion), its relations
# (ncurses, libpng and libdeflate, DOSBox recommended) and its program's
# hardening (hardening-check).
# Usage: debian_package.sh CPACK BUILD_DIR
set -u
CPACK=$1
BUILD=$2
command -v dpkg-deb > /dev/null 2>&1 || { echo "dpkg-deb not installed"; exit 77; }

. "$(dirname "$0")/lib.sh"

(cd "$work" && "$CPACK" --config "$BUILD/CPackConfig.cmake" -G DEB -B "$work/out") > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/out/*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no .deb made"; exit 1; }
echo "$(basename "$deb"):"
dpkg -c "$deb" | tee "$work/contents"
for f in ./usr/bin/vt3 ./usr/share/vt3/demo/VX3.SCR ./usr/share/vt3/demo/VXRUN.COM \
    ./usr/share/doc/vt3/README.md ./usr/share/applications/vt3.desktop \
    ./usr/share/icons/hicolor/48x48/apps/vt3.png ./usr/share/bash-completion/completions/vt3; do
    grep -q " $f\$" "$work/contents" || fail "the package lacks $f"
done
for f in ./usr/share/man/man1/vt3.1.gz ./usr/share/doc/vt3/copyright ./usr/share/doc/vt3/changelog.gz; do
    grep -q " $f\$" "$work/contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
case $depends in *libncurses*) ;; *) fail "no ncurses dependency" ;; esac
case $depends in *libpng*) ;; *) fail "no libpng dependency" ;; esac
case $depends in *libdeflate*) ;; *) fail "no libdeflate dependency" ;; esac
case $recommends in *dosbox*) ;; *) fail "DOSBox is not recommended" ;; esac
# The program hardened as Debian's own packages are.
if command -v hardening-check > /dev/null 2>&1; then
    dpkg-deb -x "$deb" "$work/root"
    # Control-flow protection marks a program only when every object linked
    # has it: not on a system whose C library's start files lack it (Debian 12).
    cf=
    start=$(${CXX:-c++} -print-file-name=Scrt1.o 2> /dev/null)
    if ! readelf -n "$start" 2> /dev/null | grep -q IBT; then
        echo "the C library's start files have no control-flow protection: not checked"
        cf=--nocfprotection
    fi
    hardening-check $cf "$work/root/usr/bin/vt3" ||
        fail "hardening-check finds the program unhardened"
    if [ "$(uname -m)" = x86_64 ]; then
        objdump -d "$work/root/usr/bin/vt3" > "$work/code"
        grep -q endbr64 "$work/code" || fail "no control-flow protection (endbr64) in the program"
        # hardening-check knows only the probing loop of the largest frames.
        grep -q 'orq  *$0x0,(%rsp)' "$work/code" || fail "no stack clash probes in the program"
    fi
else
    echo "hardening-check (devscripts) not installed: the hardening is not checked"
fi
exit $((failures > 0))
