# What the test scripts share, sourced after `set -u`: a work directory
# removed at the end, the failures counted (`way` names the case in hand),
# and a tmux pane `w` on the server `$sock` to read and type into. Each run
# has servers of its own names, so two runs at once never meet.
work=$(mktemp -d)
sock=${sock:-vt3-test-$$}
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
failures=0
way=${way:-}

fail() {
    if [ -n "$way" ]; then echo "FAIL [$way]: $*"; else echo "FAIL: $*"; fi
    failures=$((failures + 1))
}

# The pane's text; `capture_flags` may add capture-pane's own (-J joins
# wrapped lines).
screen() { tmux -L "$sock" capture-pane -p ${capture_flags:-} -t w; }
keys() { tmux -L "$sock" send-keys -t w "$@"; }

# end_server: the server `$sock` ended, and gone. kill-server is answered
# before the server has closed its socket, and a client started meanwhile
# reaches the dying server and is dropped ("server exited unexpectedly"):
# its new session is never made. Gone is when a client cannot connect.
end_server() {
    tmux -L "$sock" kill-server 2>/dev/null
    i=0
    until tmux -L "$sock" has-session 2>&1 | grep -q -e "^no server running" -e "^error connecting to"; do
        [ $i -lt 100 ] || { fail "the tmux server $sock did not end"; return 1; }
        sleep 0.05
        i=$((i + 1))
    done
}

# wait_in VIEW TEXT WHERE: until the command VIEW prints TEXT, for 10 s at
# most; a failure with what VIEW prints when it does not come.
wait_in() {
    i=0
    while [ $i -lt 100 ]; do
        $1 | grep -qF -- "$2" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    fail "no \"$2\" $3:"
    $1
    return 1
}

# wait_for TEXT: until the pane shows TEXT.
wait_for() { wait_in screen "$1" "on the screen"; }

# The pane's text with vt3's summary lines whole again: a line that
# continues one the terminal's width broke (five blanks, then a word) is
# joined to it.
said() {
    screen | awk '
        /^     [^ ]/ && held != "" { sub(/^ +/, ""); held = held " " $0; next }
        { if (started) print held; held = $0; started = 1 }
        END { if (started) print held }'
}

# wait_for_said TEXT: as wait_for, in the summary's whole lines.
wait_for_said() { wait_in said "$1" "in vt3's lines"; }

# fresh_drives WAY: `d`, the case's own folder, holding a copy of the
# demonstration disk ($DISK) as A and an empty C.
fresh_drives() {
    d=$work/$1
    mkdir -p "$d/A" "$d/C"
    cp "$DISK"/* "$d/A/"
}

# dosbox_standin DIR: DIR/dosbox, a stand-in for DOSBox that marks the
# folder vt3 mounts for it (its third argument) as started, and then as
# ended the way the batch file would, doing first what its environment
# asks: STANDIN_SAYS a line to print (its log), STANDIN_SLEEP seconds to
# take, STANDIN=fail an exit with status 3 before the end is marked.
dosbox_standin() {
    mkdir -p "$1"
    cat > "$1/dosbox" << 'EOF'
#!/bin/sh
own=$(printf '%s' "$3" | sed 's/^mount . "\(.*\)"$/\1/')
[ -n "${STANDIN_SAYS:-}" ] && echo "$STANDIN_SAYS"
echo started > "$own/STARTED.TXT"
[ -n "${STANDIN_SLEEP:-}" ] && sleep "$STANDIN_SLEEP"
[ "${STANDIN:-}" = fail ] && exit 3
echo ok > "$own/STATUS.TXT"
EOF
    chmod +x "$1/dosbox"
}
