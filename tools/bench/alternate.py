#!/usr/bin/env python3
"""Times whole processes, alternating: each run starts every tool once, in
turn, after a setup that is not timed. Each tool's command is read from a
file of NUL-separated arguments written beforehand, so no shell, expansion or
path work runs inside a timed run; the clock covers only the process, from
its spawn to its exit. Prints one line a tool: its name, the median and the
minimum in seconds, and the median of its CPU time (user and system, all
its threads).

  alternate.py RUNS NAME SETUP ARGV_FILE [NAME SETUP ARGV_FILE]...

SETUP is a shell command run before each run of its tool (and not timed).
"""
import os
import subprocess
import sys
import time


def main():
    runs, triples = int(sys.argv[1]), sys.argv[2:]
    tools = []
    for i in range(0, len(triples), 3):
        with open(triples[i + 2], "rb") as f:
            argv = [a.decode() for a in f.read().split(b"\0") if a]
        tools.append((triples[i], triples[i + 1], argv))
    times = {tool[0]: [] for tool in tools}
    cpu = {tool[0]: [] for tool in tools}
    null = os.open(os.devnull, os.O_RDWR)
    for run in range(runs):
        # Who goes first changes from run to run.
        order = tools[run % len(tools):] + tools[:run % len(tools)]
        for name, setup, argv in order:
            subprocess.run(["sh", "-c", setup], check=True)
            start = time.perf_counter()
            pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
                (os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1),
                (os.POSIX_SPAWN_DUP2, null, 2)])
            _, status, usage = os.wait4(pid, 0)
            end = time.perf_counter()
            cpu[name].append(usage.ru_utime + usage.ru_stime)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit("failed: " + " ".join(argv))
            times[name].append(end - start)
    for name, _, _ in tools:
        t, c = sorted(times[name]), sorted(cpu[name])
        print(name, "%.6f" % t[(len(t) - 1) // 2], "%.6f" % t[0], "%.6f" % c[(len(c) - 1) // 2])


main()
