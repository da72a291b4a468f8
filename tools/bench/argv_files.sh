# Sourced by the drive benchmarks: commands kept as argument files, so that
# no shell expands or splits anything inside a timed run (alternate.py reads
# the same files).

# A command's arguments, one after another, NUL-separated, in a file.
argv_file() {
    local file=$1
    shift
    printf '%s\0' "$@" >"$file"
}
# Runs the command of an argument file, after the words given first (strace,
# time); xargs would split a long list into several runs.
run_argv() {
    python3 -c 'import os, sys
argv = [a.encode() for a in sys.argv[2:]] + [a for a in open(sys.argv[1], "rb").read().split(b"\0") if a]
os.execvp(argv[0], argv)' "$@"
}
