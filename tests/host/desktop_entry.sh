#!/bin/sh
# The desktop entry as desktop-file-validate reads it, its icon a 48 x 48
# PNG, and the bash completion loaded in bash: the options, a value's words,
# a drive's path after its letter.
# Usage: desktop_entry.sh DESKTOP_DIR ICON
set -u
DIR=$1
ICON=$2
command -v desktop-file-validate > /dev/null 2>&1 || { echo "desktop-file-validate not installed"; exit 77; }

. "$(dirname "$0")/lib.sh"

desktop-file-validate "$DIR/vt3.desktop" > "$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
[ -s "$work/validate" ] && fail "desktop-file-validate says: $(cat "$work/validate")"
grep -qx 'Terminal=true' "$DIR/vt3.desktop" || fail "the entry is no terminal program"
size=$(od -An -tu1 -j16 -N8 "$ICON" | tr -s ' ')
[ "$size" = " 0 0 0 48 0 0 0 48" ] || fail "the icon is not 48 x 48: $size"

mkdir -p "$work/C"
touch "$work/C/disk.img"
# complete WORDS...: what the completion offers for the last word.
complete_words() {
    (cd "$work" && bash -c '. "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vt3; printf "%s\n" "${COMPREPLY[@]}"' \
        "$DIR/vt3.bash-completion" vt3 "$@")
}
complete_words --dos | grep -qx -- '--dos-runner' || fail "--dos does not complete to --dos-runner"
[ "$(complete_words --dos-runner do)" = dosbox ] || fail "--dos-runner do does not complete to dosbox"
[ "$(complete_words --drive C=C/d)" = C=C/disk.img ] || fail "--drive C=C/d: $(complete_words --drive C=C/d)"
[ "$(complete_words --adapter her)" = hercules ] || fail "--adapter her does not complete"

[ $failures -eq 0 ] && echo "desktop entry valid, icon 48 x 48, completion loaded in bash"
exit $((failures > 0))
