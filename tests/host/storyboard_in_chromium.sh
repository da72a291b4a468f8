#!/bin/sh
# The storyboard page of a whole demonstration installation, opened in a real
# browser (headless Chromium): its rendered document holds the installer's
# questions, a rejected drive's tones and the copy commands, the address
# picks the current screen, and a screenshot of the page is a picture of
# some size.
# Usage: storyboard_in_chromium.sh VT3
set -u
VT3=$1
browser=$(command -v chromium || command -v chromium-browser) || { echo "chromium not installed"; exit 77; }

. "$(dirname "$0")/lib.sh"

XDG_CACHE_HOME=$work "$VT3" --demo --headless --dos-runner none --keys 'xYYGC<Enter>' --screens "$work/shots" > /dev/null ||
    fail "the demonstration run failed"
[ -s "$work/shots/index.html" ] || { echo "FAIL: no index.html"; exit 1; }

chrome() {
    timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --hide-scrollbars \
        --user-data-dir="$work/profile" "$@" 2> "$work/chromium.log"
}

chrome --dump-dom "file://$work/shots/index.html#s005" > "$work/dom.html" || fail "chromium --dump-dom failed"
sed -e 's/<[^>]*>//g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&quot;/"/g' -e 's/&amp;/\&/g' \
    "$work/dom.html" > "$work/text"
for want in \
    "Do you wish to proceed with the installation? (Y/N)" \
    "Your computer has a VGA graphics card." \
    "Is this correct? (Y/N)" \
    "On which drive should I install the software? (A-F)" \
    "Which directory name do you choose? [VT3]" \
    "command handed over: COPY A:*.EXE" \
    "command handed over: COPY A:*.SCR" \
    "A:VXSND.EXE" \
    "1 file(s) copied" \
    "Installation complete." \
    "tone of 500 Hz for 200 delay units" \
    "the end of the run"; do
    grep -qF -- "$want" "$work/text" || fail "the rendered page lacks \"$want\""
done
grep -q 'class="shot current" id="s005"' "$work/dom.html" || fail "#s005 is not the current screen"

chrome --window-size=1000,1400 --screenshot="$work/page.png" "file://$work/shots/index.html" ||
    fail "chromium --screenshot failed"
if [ -s "$work/page.png" ]; then
    signature=$(head -c 8 "$work/page.png" | od -An -tx1 | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || fail "the screenshot is not a PNG ($signature)"
    width=$(od -An -j16 -N4 -tu1 "$work/page.png" | awk '{print $3 * 256 + $4}')
    [ "$width" = 1000 ] || fail "the screenshot is $width pixels wide"
    # A page of an empty colour packs into a few kilobytes; the screens do not.
    size=$(wc -c < "$work/page.png")
    [ "$size" -gt 40000 ] || fail "the screenshot holds only $size bytes"
else
    fail "no screenshot"
    cat "$work/chromium.log"
fi
[ $failures -eq 0 ] && echo "storyboard rendered in $($browser --version 2>/dev/null)"
exit $((failures > 0))
