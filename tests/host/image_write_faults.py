"""One I/O error, and two in a row, at each write vt3 makes to a :rw disk
image while it installs the demonstration onto it (a FAT12 diskette, a FAT16
disk), injected by strace. One error is tried again and
leaves the image as sound as no error does; two stop the run with status 1
and the failure named, and fsck.fat then finds at most lost clusters, the two
copies of the table differing only in the bytes named.

Usage: image_write_faults.py VT3 DEMO_DISK
Exit status 0 when every case holds, 1 with a report, 77 when strace, mtools
or dosfstools is missing.
"""
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

TOOLS = ("strace", "mformat", "mcopy", "mkfs.fat", "fsck.fat")


def make_images(work):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    fat12 = os.path.join(work, "fat12.img")
    subprocess.run(["mformat", "-C", "-f", "1440", "-i", fat12, "::"], check=True, env=env)
    fat16 = os.path.join(work, "fat16.img")
    subprocess.run(["mkfs.fat", "-F", "16", "-C", fat16, "16384"], check=True,
                   capture_output=True)
    return {"FAT12": fat12, "FAT16": fat16}


def run(vt3, demo, image, inject=None):
    argv = ["strace", "-f", "-qq", "-o", image + ".strace", "-e", "trace=pwrite64"]
    if inject:
        argv += ["-e", "inject=pwrite64:error=EIO:when=" + inject]
    argv += [vt3, "--drive", "A=" + demo, "--floppy", "A=ready", "--drive", "C=" + image + ":rw",
             "--start", "A:\\", "--keys", "xYYC<Enter>", "--headless", "--dos-runner", "none"]
    done = subprocess.run(argv, capture_output=True, text=True, timeout=60)
    with open(image + ".strace") as f:
        writes = sum(1 for line in f if "pwrite64(" in line)
    return done.returncode, done.stderr, writes


def tables(image):
    """The two copies of the table and where the first begins."""
    with open(image, "rb") as f:
        disk = f.read()
    sector = struct.unpack_from("<H", disk, 11)[0]
    reserved = struct.unpack_from("<H", disk, 14)[0]
    size = struct.unpack_from("<H", disk, 22)[0] * sector
    first = reserved * sector
    return disk[first:first + size], disk[first + size:first + 2 * size], first, size


def complaints(image):
    report = subprocess.run(["fsck.fat", "-n", image], capture_output=True, text=True).stdout
    left = []
    for line in report.splitlines():
        if (not line or line.startswith("fsck.fat ") or " files, " in line
                or line == "Leaving filesystem unchanged."
                or (line.startswith("Reclaimed ") and "unused cluster" in line)
                or line in ("FATs differ but appear to be intact.", "  Using first FAT.")):
            continue
        # fsck.fat -n asks nothing, but says what it would reclaim over two lines.
        if re.match(r"^\s*(Perform changes|\d+\) )", line):
            continue
        left.append(line)
    return left


def one_case(vt3, demo, clean, kind, n, twice):
    work = tempfile.mkdtemp(prefix="fault-")
    try:
        image = os.path.join(work, "C.img")
        shutil.copy(clean, image)
        status, said, _ = run(vt3, demo, image, "%d..%d" % (n, n + 1) if twice else str(n))
        problems = []
        where = "%s, %s EIO at write %d" % (kind, "two" if twice else "one", n)
        named = re.search(r"^vt3: Drive C could not be written: %s: bytes (\d+) to (\d+) "
                          r"\((.*)\), where vt3 stopped the run: Input/output error\.$"
                          % re.escape(image), said, re.M)
        if twice:
            if status != 1 or not named:
                problems.append("%s: status %d, the failure not named:\n%s" % (where, status, said))
        elif status != 0 or "could not be written" in said:
            problems.append("%s: status %d, not 0 after one retry:\n%s" % (where, status, said))
        left = complaints(image)
        lost_only = not left
        if not twice:
            report = subprocess.run(["fsck.fat", "-n", image], capture_output=True,
                                    text=True).stdout
            if "Reclaimed" in report or "differ" in report:
                problems.append("%s: the retried image is not clean:\n%s" % (where, report))
        elif left:
            problems.append("%s: fsck.fat finds more than lost clusters:\n%s"
                            % (where, "\n".join(left)))
        first, second, start, size = tables(image)
        differ = [i for i in range(len(first)) if first[i] != second[i]]
        if differ:
            low, high = (int(named.group(1)), int(named.group(2))) if named else (-1, -1)
            # Only the second copy's write can have failed with the first written.
            inside = all(start + size + i >= low and start + size + i <= high for i in differ)
            if not inside:
                problems.append("%s: the copies differ outside the bytes named: %d..%d"
                                % (where, differ[0], differ[-1]))
        return problems, bool(differ), lost_only
    finally:
        shutil.rmtree(work)


def main():
    vt3, demo = sys.argv[1], sys.argv[2]
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return 77
    work = tempfile.mkdtemp(prefix="image-write-faults-")
    failures = []
    try:
        for kind, clean in make_images(work).items():
            probe = os.path.join(work, "probe.img")
            shutil.copy(clean, probe)
            status, said, writes = run(vt3, demo, probe)
            if status != 0 or writes < 10:
                failures.append("%s: the plain run: status %d, %d writes:\n%s"
                                % (kind, status, writes, said))
                continue
            stopped = apart = 0
            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                jobs = [pool.submit(one_case, vt3, demo, clean, kind, n, twice)
                        for n in range(1, writes + 1) for twice in (False, True)]
                for job in jobs:
                    problems, differ, _ = job.result()
                    failures += problems
                    apart += differ
            stopped = writes
            print("%s: %d writes; one EIO at each: all retried; two at each: %d runs stopped, "
                  "%d with the copies apart in the bytes named" % (kind, writes, stopped, apart))
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print("FAIL:", failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
