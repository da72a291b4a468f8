#!/usr/bin/env python3
"""The samples of the README and the guides are what the program shows.
The pictures of the demonstration ("What it looks like" in the guide SAMPLES)
are each, as lines in a row, on one of the screens of a headless installation
with the answers the README gives; the sample of the copying shows VT3.COM,
which the demonstration disk carries only where the real-mode build is
available, and is passed over without it. The refusals the README quotes
are what vt3 prints for them, as an 80-column terminal breaks them.
Usage: readme_samples.py VT3 README SAMPLES DEMO_DISK"""
import os
import re
import subprocess
import sys
import tempfile


def samples(readme, heading="## What it looks like"):
    """The indented blocks of the section, without their indent."""
    section = readme.split(heading, 1)[1].split("\n## ", 1)[0]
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


def wrapped(text, width=80, indent="     "):
    """`text` broken at blanks as vt3 breaks its lines on a terminal."""
    out, line = [], ""
    for word in text.split(" "):
        joined = word if not line else line + " " + word
        if line and word and len((indent if out else "") + joined) > width:
            out.append((indent if out else "") + line)
            line = word
        else:
            line = joined
    return "\n".join(out + [(indent if out else "") + line])


def refusals(vt3, readme, work):
    """The README's quoted refusals against what vt3 prints for them."""
    failures = []
    blocks = samples(readme, "## Installing and playing a real game disk")
    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    runs = [([vt3], "vt3: no game here:", {}),
            ([vt3, "--demo", "--headless", "--dos-runner", "dosboxx"], "vt3: --dos-runner:",
             {"PATH": "/usr/bin:/bin"})]
    for argv, start, env in runs:
        done = subprocess.run(argv, cwd=empty, env=dict(os.environ, XDG_CACHE_HOME=work, **env),
                              capture_output=True, text=True, timeout=60)
        printed = done.stderr.replace(empty, "/home/me").rstrip("\n").split("\n")
        shown = "\n".join([wrapped(printed[0])] + printed[1:])
        quoted = [b for b in blocks if b.startswith(start)]
        if done.returncode != 2:
            failures.append("%s ended with %d, not 2" % (" ".join(argv[1:]), done.returncode))
        if not quoted or quoted[0] != shown:
            failures.append("the README quotes %r, vt3 prints:\n%s" % (quoted, shown))
    return failures


def main():
    vt3, readme_path, samples_path, demo = sys.argv[1:5]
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
        failures += refusals(vt3, readme, work)
    found = samples(open(samples_path, encoding="utf-8").read())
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
        print("the %d samples are on the program's screens, the README's refusals as printed"
              % len(found))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
