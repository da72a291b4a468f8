#!/bin/sh
# The set-up step, tools/packages.sh, on a small package list, with stand-ins
# for dpkg-query, apt-get, apt-config, id and sudo alone on its PATH: the
# packages it finds missing, the line it prints, what it runs (nothing when
# nothing is missing), and when it refuses with an error instead.
# Usage: packages_test.sh SOURCE_DIR
set -u
SRC=$1
. "$SRC/tests/host/lib.sh"

mkdir -p "$work/tools" "$work/lists"
cp "$SRC/tools/packages.sh" "$work/tools/"
# Comments everywhere, one package in two groups, no newline at the end.
printf '%s\n' '# the list' '[build]' 'g++' 'make  # twice' '' '[test]' '# the suite' dosbox tmux make '[web]' \
    > "$work/tools/packages.txt"
printf emscripten >> "$work/tools/packages.txt"

# stand_ins MISSING UID SUDO APT_STATUS: a PATH of the tools the step uses,
# real ones and stand-ins; the stand-ins log what they are asked to run.
stand_ins() {
    bin=$work/bin
    rm -rf "$bin"
    mkdir "$bin"
    for tool in sh dirname find; do ln -s "$(command -v $tool)" "$bin/$tool"; done
    cat > "$bin/dpkg-query" << EOF
#!/bin/sh
for name; do
    case \$name in -*) continue ;; esac
    case " $1 " in *" \$name "*) echo "\$name not-installed" ;; *) echo "\$name installed" ;; esac
done
EOF
    printf '#!/bin/sh\necho "apt-get $*" >> "%s"\nexit %s\n' "$work/ran" "$4" > "$bin/apt-get"
    printf '#!/bin/sh\necho "lists='"'"'%s/'"'"'"\n' "$work/lists" > "$bin/apt-config"
    printf '#!/bin/sh\necho %s\n' "$2" > "$bin/id"
    if [ "$3" = sudo ]; then
        printf '#!/bin/sh\nprintf "sudo " >> "%s"\nexec "$@"\n' "$work/ran" > "$bin/sudo"
    fi
    chmod +x "$bin"/*
}

# lists fresh|old|none: the package lists apt-get update last fetched.
lists() {
    rm -f "$work/lists"/*
    case $1 in
    fresh) touch "$work/lists/mirror_dists_bookworm_main_binary-amd64_Packages" ;;
    old) touch -d '2 days ago' "$work/lists/mirror_dists_bookworm_main_binary-amd64_Packages" ;;
    esac
}

# check WAY STATUS SAID RAN GROUP...: the step run for GROUPs ends with
# STATUS, its output holds SAID (or is empty when SAID is), and the stand-ins
# ran RAN (lines joined by "; ").
check() {
    way=$1 want_status=$2 said=$3 want_ran=$4
    shift 4
    rm -f "$work/ran"
    PATH=$bin sh "$work/tools/packages.sh" "$@" > "$work/out" 2>&1
    status=$?
    ran=$(awk 'NR > 1 { printf "; " } { printf "%s", $0 }' "$work/ran" 2> /dev/null)
    [ $status -eq "$want_status" ] || fail "ended with $status, not $want_status: $(cat "$work/out")"
    if [ -z "$said" ]; then
        [ -s "$work/out" ] && fail "said \"$(cat "$work/out")\""
    else
        grep -qF -- "$said" "$work/out" || fail "did not say \"$said\": $(cat "$work/out")"
    fi
    [ "$ran" = "$want_ran" ] || fail "ran \"$ran\", not \"$want_ran\""
    way=
}

install="apt-get install -y --no-install-recommends"
lists fresh

stand_ins "" 0 sudo 0
check "nothing missing" 0 "" "" build test
stand_ins "dosbox tmux" 0 sudo 0
check "only the groups asked for" 0 "" "" build

check "root installs what is missing, once" 0 "Installing them: $install dosbox tmux" \
    "$install dosbox tmux" build test
stand_ins "make" 0 sudo 0
check "a package of two groups" 0 "which are not installed: make" "$install make" build test
lists old
stand_ins "dosbox" 0 sudo 0
check "old lists fetched again first" 0 "$install dosbox" "apt-get update; $install dosbox" test
lists none
check "no lists fetched first" 0 "$install dosbox" "apt-get update; $install dosbox" test
lists fresh

stand_ins "dosbox" 1000 sudo 0
check "a user installs through sudo" 0 "Installing them: sudo $install dosbox" "sudo $install dosbox" test
stand_ins "dosbox" 1000 no-sudo 0
check "a user without sudo is told the line" 1 "  $install dosbox" "" test
grep -q "not installed: dosbox" "$work/out" || fail "the missing package is not named: $(cat "$work/out")"

stand_ins "dosbox" 0 sudo 0
export VT3_NO_INSTALL=1
check "VT3_NO_INSTALL=1" 1 "  $install dosbox" "" test
grep -q "not installed: dosbox" "$work/out" || fail "the missing package is not named: $(cat "$work/out")"
check "VT3_NO_INSTALL=1 with nothing missing" 0 "" "" build
unset VT3_NO_INSTALL

stand_ins "dosbox" 0 sudo 100
check "a failing apt-get" 1 "apt-get install failed" "$install dosbox" test

stand_ins "dosbox" 0 sudo 0
rm "$bin/dpkg-query" "$bin/apt-get"
check "no dpkg here" 0 "not checked (Debian's names): dosbox tmux make" "" test
check "a group the list lacks" 2 "has no group [tset]" "" build tset

[ $failures -eq 0 ] && echo "the set-up step: all cases passed"
exit $((failures > 0))
