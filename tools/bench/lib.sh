# What the benchmark scripts share; each sources it first:
#
#   . "$(dirname "$0")/lib.sh"
#
# POSIX sh, so that sh and bash scripts alike can use it. On sourcing,
# `here` is the repository, whatever the current directory.

here=$(cd "$(dirname "$0")/../.." && pwd)

# The script's usage: its header comment (the lines after #! up to the first
# that is not a comment) without the comment marks; then exits with STATUS
# (default 2, and the text on standard error).
usage() {
    set -- "${1:-2}"
    if [ "$1" -eq 0 ]; then exec 3>&1; else exec 3>&2; fi
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0" >&3
    exit "$1"
}

# bench_options LETTERS ARGUMENTS...: getopts over LETTERS (as getopts takes them).
# Each letter goes first to the script's own function `option LETTER VALUE`
# (a script with options of its own defines it after sourcing this file),
# which returns non-zero for a letter it leaves alone. The options the
# scripts have in common then set their variables: -r RUNS (`runs`, a
# positive whole number), -b BUILD_DIR (`build`), -a OTHER_BUILD (`other`,
# another build to time beside the first: see native_build), -w WEB_BUILD
# (`web`), -k (`keep`=1). -h prints the usage; a letter not in LETTERS or an argument that
# is not an option prints it and exits with status 2. The script sets its
# defaults before the call.
option() { return 1; }
bench_options() {
    letters=$1
    shift
    OPTIND=1
    while getopts "h$letters" opt; do
        case $opt in
            h) usage 0 ;;
            \?) usage ;;
        esac
        option "$opt" "${OPTARG-}" && continue
        case $opt in
            r) runs=$OPTARG ;;
            b) build=$OPTARG ;;
            a) other=$OPTARG ;;
            w) web=$OPTARG ;;
            k) keep=1 ;;
            *) echo "no option handles -$opt" >&2; exit 2 ;;
        esac
    done
    shift $((OPTIND - 1))
    [ $# -eq 0 ] || usage
    case ${runs-1} in
        '' | *[!0-9]* | 0) echo "-r takes a number of runs above 0" >&2; usage ;;
    esac
}

# absolute_dir DIR: DIR as a full path, from the current directory where it
# exists there and from the repository otherwise (-b build works from both).
absolute_dir() {
    (cd "$1" 2>/dev/null && pwd) || echo "$here/$1"
}

# native_build: `build` made a full path, and from it `vt3` and its
# demonstration disk `demo`; stops when they have not been built. Where -a
# gave `other`, it becomes the path of that build's vt3.
native_build() {
    build=$(absolute_dir "$build")
    vt3=$build/src/host/vt3
    demo=$build/src/host/demo
    [ -x "$vt3" ] && [ -d "$demo" ] || { echo "build vt3 first (make build)" >&2; exit 1; }
    if [ -n "${other:-}" ]; then
        other=$(absolute_dir "$other")/src/host/vt3
        [ -x "$other" ] || { echo "no vt3 in the build given to -a" >&2; exit 1; }
    fi
}

# need TOOL...: stops with a message naming the first tool not installed.
need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 1; }
    done
}

# now_us: the time in microseconds, for timing a whole process.
now_us() {
    date +%s%6N
}

# ratio A B: A / B to two decimals.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# median: the median of the numbers on standard input, one a line (of an
# even count, the upper of the middle two).
median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
