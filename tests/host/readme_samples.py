#!/usr/bin/env python3
"""The README's pictures of the demonstration ("What it looks like") are
what the program shows: each sample, as lines in a row, is on one of the
screens of a headless installation with the answers the README gives.
The sample of the copying shows VT3.COM, which the demonstration disk
carries only where the real-mode build is available; without it that
sample is passed over.
Usage: readme_samples.py VT3 README DEMO_DISK"""
import os
import re
import subprocess
import sys
import tempfile


def samples(readme):
    """The indented blocks of the section, without their indent."""
    section = readme.split("## What it looks like", 1)[1].split("\n## ", 1)[0]
    blocks, block = [], []
    for line in section.split("\n") + ["end"]:
        if line.startswith("    ") or (line == "" and block):
            block.append(line[4:])
        elif block:
            while block and block[-1] == "":
                block.pop()
            while block and block[0] == "":
                block.pop(0)
            blocks.append("\n".join(block))
            block = []
    return blocks


def main():
    vt3, readme_path, demo = sys.argv[1:4]
    launcher = os.path.exists(os.path.join(demo, "VT3.COM"))
    readme = open(readme_path, encoding="utf-8").read()
    # The README's words, however its lines are wrapped.
    said = "any key at the title's \"Press any key to continue\", then `Y`, `Y`, `C` and Enter"
    answers = re.search(r"\s+".join(map(re.escape, said.split())), readme)
    failures = []
    if not answers:
        failures.append("the README gives no answers for the demonstration as tested here")
    with tempfile.TemporaryDirectory() as work:
        shots = os.path.join(work, "shots")
        done = subprocess.run([vt3, "--demo", "--headless", "--dos-runner", "none", "--keys",
                               "xYYC<Enter>", "--screens", shots],
                              env=dict(os.environ, XDG_CACHE_HOME=work), capture_output=True, text=True,
                              timeout=120)
        if done.returncode != 0:
            print("FAIL: the demonstration ended with %d:\n%s" % (done.returncode, done.stderr))
            return 1
        screens = []
        for name in sorted(os.listdir(shots)):
            if name.endswith(".txt") and name != "index.txt":
                with open(os.path.join(shots, name), encoding="utf-8") as f:
                    screens.append("\n".join(line.rstrip() for line in f.read().split("\n")))
    found = samples(readme)
    if len(found) < 4:
        failures.append("only %d samples in the README" % len(found))
    for sample in found:
        if "A:VT3.COM" in sample and not launcher:
            print("no VT3.COM on the demonstration disk: the copying sample is passed over")
            continue
        if not any(sample in screen for screen in screens):
            failures.append("on no screen:\n" + sample)
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("the README's %d samples are on the program's screens" % len(found))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
