"""Differential scenarios: each runs VT3.COM under DOSBox and, when the host
front end is built, the same program natively on the emulated PC with the
same drives, free-space answers and keys; then it checks the files both
left and the screens both showed.

Usage: scenarios.py NAME --vt3 VT3.COM --tools DIR --work DIR [--host vt3]
Exit status 0 when the scenario holds, 1 with a report otherwise.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402
import fat12  # noqa: E402

SKIPPED = 77  # the exit status CTest counts as a skipped test

# Free-space answers, as bytes per sector, sectors per cluster, total and
# free clusters: a roomy hard disk, a full one, and a diskette-sized drive.
HARD_DISK = (512, 64, 32000, 20000)
FULL_DISK = (512, 4, 32000, 100)
SMALL_DISK = (512, 1, 2880, 2000)


def record(adapter, flag):
    text = adapter.encode() + b"\r\n" + (" %d \r\n" % flag).encode()
    return text + b"\x1a" * (128 - len(text))


def batch(directory):
    text = b"ECHO OFF\r\nCD\\" + directory.encode() + b"\r\nVT3\r\nCD\\"
    return text + b"\x1a" * (128 - len(text))


def title(marker=0xFD):
    cells = bytearray()
    for row in range(25):
        for column in range(80):
            cells += bytes([0x41 + (row + column) % 26, 0x10 + row % 7])
    return bytes([marker]) + struct.pack("<3H", 0xB800, 0, len(cells)) + bytes(cells)


def game_disk(with_title=True, marker=0xFD):
    """The distribution disk: the installer, the game (our screen dumper),
    its data files and the title picture."""
    files = {"VT3.COM": "@vt3", "VXRUN.COM": "@snap", "VX3.EGA": b"tiles" * 50,
             "VX3.SND": b"sound" * 20, "README.DOC": b"Read me.\r\n"}
    if with_title:
        files["VX3.SCR"] = title(marker)
    return files


def installed(directory="VT3", with_title=True, marker=0xFD, flag=0):
    files = {directory + "/" + name: data for name, data in game_disk(with_title, marker).items()}
    files[directory + "/VX3.DAT"] = record("EGA", flag)
    return files


SCENARIOS = {
    # Started in the installed directory: title, notice, the game, the end.
    "launcher": dict(drives={"C": dict(files=installed(), size=HARD_DISK)},
                     start="C:\\VT3", keys="<Enter>",
                     expect={"C/VT3/VX3.DAT": record("EGA", 0)}),
    # From the game disk in A: to drive C with the default directory.
    "install-default": dict(
        drives={"A": dict(files=game_disk(), floppy=True), "C": dict(files={}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYC<Enter>",
        expect={"C/VT3/VX3.DAT": record("EGA", 0), "C/VT3.BAT": batch("VT3"),
                "C/VT3/VXRUN.COM": "@snap", "C/VT3/VX3.SCR": title()}),
    # F11 and F12, which only the enhanced keyboard calls see, answer the
    # title and the yes/no questions as any key but N does.
    "install-function-keys": dict(
        drives={"A": dict(files=game_disk(), floppy=True), "C": dict(files={}, size=HARD_DISK)},
        start="A:\\", keys="<F11><F12><F11>C<Enter>",
        expect={"C/VT3/VX3.DAT": record("EGA", 0), "C/VT3.BAT": batch("VT3")}),
    # A user's TEST and TEST1 in the root: the probe takes another name and
    # leaves both as they were.
    "probe-keeps-test": dict(
        drives={"A": dict(files=game_disk(), floppy=True),
                "C": dict(files={"TEST": b"the user's own\r\n", "TEST1": b""}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYC<Enter>",
        expect={"C/TEST": b"the user's own\r\n", "C/TEST1": b"", "C/VT3.BAT": batch("VT3"),
                "C/VT3/VX3.DAT": record("EGA", 0)}),
    # The directory named autoexec: the user's AUTOEXEC.BAT is kept.
    "batch-keeps-autoexec": dict(
        drives={"A": dict(files=game_disk(), floppy=True),
                "C": dict(files={"AUTOEXEC.BAT": b"@ECHO OFF\r\nPATH C:\\DOS\r\n"},
                          size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYCautoexec<Enter>",
        expect={"C/AUTOEXEC.BAT": b"@ECHO OFF\r\nPATH C:\\DOS\r\n",
                "C/AUTOEXEC/VX3.DAT": record("EGA", 0)}),
    # A VT3.BAT as an earlier installation wrote it is written afresh.
    "batch-refreshed": dict(
        drives={"A": dict(files=game_disk(), floppy=True),
                "C": dict(files={"VT3.BAT": batch("vt3")}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYC<Enter>",
        expect={"C/VT3.BAT": batch("VT3"), "C/VT3/VX3.DAT": record("EGA", 0)}),
    # A typed directory name, in lower case.
    "install-typed": dict(
        drives={"A": dict(files=game_disk(), floppy=True), "C": dict(files={}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYCgames<Enter>",
        expect={"C/GAMES/VX3.DAT": record("EGA", 0), "C/GAMES.BAT": batch("games")}),
    # The directory exists already: the directory-problem screen, any key,
    # the drive question again and another name.
    "directory-exists": dict(
        drives={"A": dict(files=game_disk(), floppy=True),
                "C": dict(files={"VT3/": None}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYC<Enter>xCNEW<Enter>",
        expect={"C/NEW/VX3.DAT": record("EGA", 0), "C/NEW.BAT": batch("NEW")}),
    # Too little free space: the screen, a retry, then ESC.
    "not-enough-space": dict(
        drives={"A": dict(files=game_disk(), floppy=True), "C": dict(files={}, size=FULL_DISK)},
        start="A:\\", keys="<Enter>YYCn<Esc>", expect={}),
    # A diskette-sized drive: the floppy road, no directory, no batch file.
    "floppy-road": dict(
        drives={"A": dict(files=game_disk(), floppy=True), "D": dict(files={}, size=SMALL_DISK)},
        start="A:\\", keys="<Enter>YYd",
        expect={"D/VX3.DAT": record("EGA", 0), "D/VXRUN.COM": "@snap"}),
    # The floppy road onto a real, empty 720 KB diskette in drive A, from the
    # game disk in D. (DOSBox gives every floppy image to BIOS drive 0, so an
    # image mounted as B answers the verify of drive 1 as not ready.) The
    # native run writes into the same image, given as :rw.
    "floppy-image": dict(
        drives={"D": dict(files=game_disk()), "A": dict(files={}, image=True, writable=True)},
        start="D:\\", keys="<Enter>YYa",
        expect={"A/VX3.DAT": record("EGA", 0), "A/VXRUN.COM": "@snap", "A/VX3.SCR": title()}),
    # From the game disk as a diskette image in A (imgmount under DOSBox, a
    # read-only image drive natively, its verify ready without --floppy).
    "image-install": dict(
        drives={"A": dict(files=game_disk(), image=True), "C": dict(files={}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYC<Enter>",
        expect={"C/VT3/VX3.DAT": record("EGA", 0), "C/VT3.BAT": batch("VT3"),
                "C/VT3/VXRUN.COM": "@snap", "C/VT3/VX3.SCR": title(), "C/VT3/VX3.EGA": b"tiles" * 50}),
    # A diskette drive with no disk ready: the not-ready screen, then ESC.
    "drive-not-ready": dict(
        drives={"A": dict(files=game_disk(), floppy=True), "C": dict(files={}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYA<Esc>", expect={}),
    # No title picture: two standard reports, each continued, and an empty
    # VX3.SCR left behind.
    "title-missing": dict(drives={"C": dict(files=installed(with_title=False), size=HARD_DISK)},
                          start="C:\\VT3", keys="cC<Enter>",
                          expect={"C/VT3/VX3.SCR": b"", "C/VT3/VX3.DAT": record("EGA", 0)}),
    # A wrong marker: one report, continued; the picture's cells stay black.
    "title-bad-marker": dict(
        drives={"C": dict(files=installed(marker=0xFE), size=HARD_DISK)},
        start="C:\\VT3", keys="c<Enter>", expect={"C/VT3/VX3.DAT": record("EGA", 0)}),
    # No COMSPEC in the environment: the search ends with the block, both
    # machines start nothing, and the launcher goes on without the game.
    "comspec-missing": dict(drives={"C": dict(files=installed(), size=HARD_DISK)},
                            start="C:\\VT3", keys="<Enter>", environment={"COMSPEC": ""},
                            expect={"C/VT3/VX3.DAT": record("EGA", 0)}, commands=[]),
    # A TEST directory in the target's root, where a create-new fails with
    # 02h under DOSBox and 50h on vt3's kernel: both see it and take TEST1.
    "probe-test-directory": dict(
        drives={"A": dict(files=game_disk(), floppy=True),
                "C": dict(files={"TEST/": None}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYC<Enter>",
        expect={"C/TEST/": None, "C/VT3.BAT": batch("VT3"), "C/VT3/VX3.DAT": record("EGA", 0)}),
    # The TEST directory and a hidden TEST1 on a diskette image in A: the
    # probe passes over both and takes TEST2 (the floppy road).
    "probe-hidden-file": dict(
        drives={"D": dict(files=game_disk()),
                "A": dict(files={"TEST/": None, "TEST1": b""}, hidden={"TEST1"}, image=True,
                          writable=True)},
        start="D:\\", keys="<Enter>YYa",
        expect={"A/TEST/": None, "A/TEST1": b"", "A/VX3.DAT": record("EGA", 0)}),
    # A root that takes new names but lets none go (append-only, chattr +a):
    # the probe file cannot be deleted, and three retries of the disk-problem
    # screen leave that one probe file, not one more each.
    "probe-append-only": dict(
        drives={"A": dict(files=game_disk(), floppy=True),
                "C": dict(files={}, size=HARD_DISK, append_only=True)},
        start="A:\\", keys="<Enter>YYCxyN<Esc>", expect={"C/TEST": b""},
        absent=["C/TEST1"],
        # vt3 names the refusal after the run, with status 1.
        native_status=1, native_says="vt3: Drive C could not be written: "),
    # Stop at the standard report: the program ends with the report shown.
    "report-stop": dict(drives={"C": dict(files=installed(with_title=False), size=HARD_DISK)},
                        start="C:\\VT3", keys="s", expect={"C/VT3/VX3.DAT": record("EGA", 0)},
                        # vt3 names the error screen's stop, with a status of its own.
                        native_status=6, native_says="vt3: The program stopped at its error "),
}

# A directory named after a device, which DOSBox makes (as some DOSes do):
# the check before the batch file meets the device under CON.BAT or COM1.BAT
# and passes over it, so the installation runs to its end with no key typed.
# (DOSBox's COPY sends the game's files to the device, so only the launch
# record arrives.) The emulated DOS makes no such directory, as DOS 5 does;
# its side is the directory-problem screen.
for device in ("CON", "COM1"):
    SCENARIOS["batch-device-" + device.lower()] = dict(
        drives={"A": dict(files=game_disk(), floppy=True), "C": dict(files={}, size=HARD_DISK)},
        start="A:\\", keys="<Enter>YYC%s<Enter>" % device,
        expect={"C/%s/VX3.DAT" % device: record("EGA", 0)},
        absent=["C/%s.BAT" % device], native_refuses_directory=True)

# A title file cut short within its header: two reports, each continued. A
# header value counts only when all its bytes came, so nothing is copied
# over the reports, not even for the length cut after its first byte.
for length in range(1, 7):
    files = installed(with_title=False)
    files["VT3/VX3.SCR"] = title()[:length]
    SCENARIOS["title-short-%d" % length] = dict(
        drives={"C": dict(files=files, size=HARD_DISK)}, start="C:\\VT3", keys="cC<Enter>",
        expect={"C/VT3/VX3.SCR": title()[:length], "C/VT3/VX3.DAT": record("EGA", 0)},
        shows={2: {0: "End of File Error in File #001", 1: "(C)ontinue or (S)top?",
                   2: "End of File Error", 3: "(C)ontinue or (S)top?"}})

# The adapter line of the installer on each machine DOSBox emulates.
for machine in ("svga_s3", "ega", "cga", "hercules", "tandy"):
    SCENARIOS["adapter-" + machine] = dict(
        drives={"A": dict(files=game_disk(), floppy=True)}, start="A:\\", keys="<Enter>YNN",
        machine=machine, expect={}, adapter_line=True,
        # DOSBox's BIOS data area claims an EGA-class adapter on its Hercules
        # machine too, so the program takes a colour adapter and writes to
        # B800h, where that machine has no memory: nothing can be read back.
        colour=machine == "hercules", dosbox_blind=machine == "hercules")


def brief(data):
    text = repr(data)
    return text if len(text) <= 80 else text[:77] + "..."


def set_append_only(root, drives, on):
    """chattr +a (or -a) on the drives marked append_only; False when the
    file system or the machine does not allow it."""
    for letter, drive in drives.items():
        if drive.get("append_only"):
            path = os.path.join(root, letter)
            if not os.path.isdir(path):
                continue
            done = subprocess.run(["chattr", "+a" if on else "-a", path],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if done.returncode != 0:
                return False
    return True


def materialise(root, drives, programs):
    for letter, drive in drives.items():
        base = os.path.join(root, letter)
        os.makedirs(base, exist_ok=True)
        for name, data in drive["files"].items():
            path = os.path.join(base, name)
            if name.endswith("/"):
                os.makedirs(path, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if isinstance(data, str):
                shutil.copyfile(programs[data], path)
            else:
                with open(path, "wb") as f:
                    f.write(data)


def tree(root):
    """Every file and directory under root: relative path -> bytes (None for
    a directory)."""
    found = {}
    for letter in sorted(os.listdir(root)):
        for here, dirs, files in os.walk(os.path.join(root, letter)):
            rel = os.path.relpath(here, root).replace(os.sep, "/")
            for d in dirs:
                found[rel + "/" + d + "/"] = None
            for f in files:
                with open(os.path.join(here, f), "rb") as h:
                    found[rel + "/" + f] = h.read()
    return found


def screen_text(cells):
    rows = []
    for row in range(25):
        line = "".join(chr(c) if 32 <= c < 127 else " " for c in cells[row * 160:row * 160 + 160:2])
        rows.append(line.rstrip())
    while rows and not rows[-1]:
        rows.pop()
    return "\n".join(rows)


def adapter_line(cells):
    for line in screen_text(cells).splitlines():
        if line.startswith("Your computer has"):
            return line
    return None


def _rows(cells):
    return [cells[i:i + 160] for i in range(0, 4000, 160)]


def _find(rows, text):
    marker = text.encode()
    found = [i for i, row in enumerate(rows) if bytes(row[0::2]).startswith(marker)]
    return found[-1] if found else None


def compare_screens(dos, native):
    """None when the screens are the same; "interpreter" when they differ
    only in what the command interpreter printed between "Copying files."
    and "Finished copying files." (DOSBox's shell words its COPY messages
    its own way); otherwise a description."""
    if dos == native:
        return None
    d, n = _rows(dos), _rows(native)
    cd, cn = _find(d, "Copying files."), _find(n, "Copying files.")
    fd, fn = _find(d, "Finished copying files."), _find(n, "Finished copying files.")
    if cd is not None and cn is not None and (fd is None) == (fn is None):
        k = min(cd, cn)
        above_same = d[cd - k:cd + 1] == n[cn - k:cn + 1]
        below_same = True
        if fd is not None:
            k = min(25 - fd, 25 - fn)
            below_same = d[fd:fd + k] == n[fn:fn + k]
        if above_same and below_same:
            return "interpreter"
    return "differs:\n--- DOSBox\n%s\n--- native\n%s" % (screen_text(dos), screen_text(native))


def image_files(drive, programs):
    files = {}
    for name, data in drive["files"].items():
        if isinstance(data, str):
            with open(programs[data], "rb") as f:
                data = f.read()
        files[name] = data
    return files


def native_run(host, root, scenario, screens_dir, images):
    """`images`: the image file of each image drive."""
    # The native side hands no program on: the games of the scenarios run in
    # the DOSBox side only.
    args = [host, "--headless", "--dos-runner", "none", "--screens", screens_dir,
            "--start", scenario["start"],
            "--adapter", "dosbox-" + scenario.get("machine", "svga_s3"), "--keys", scenario["keys"]]
    for name, value in sorted(scenario.get("environment", {}).items()):
        args += ["--env", "%s=%s" % (name, value)]
    for letter, drive in sorted(scenario["drives"].items()):
        if drive.get("image"):
            # The image's own geometry answers the free-space call, and a
            # diskette image in A is a ready disk.
            args += ["--drive", "%s=%s%s" % (letter, images[letter],
                                             ":rw" if drive.get("writable") else "")]
            continue
        args += ["--drive", "%s=%s" % (letter, os.path.join(root, letter))]
        size = drive.get("size")
        if size:
            bps, spc, total, free = size
            args += ["--disk", "%s=%d,%d,%d,%d" % (letter, spc, free, bps, total)]
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    shots = []
    with open(os.path.join(screens_dir, "index.txt")) as f:
        for line in f.read().splitlines():
            number, _, rest = line.partition(" ")
            kind, _, text = rest.partition(" ")
            if kind in ("tone", "bell"):
                continue  # KEYS.COM under DOSBox sees no sounds
            with open(os.path.join(screens_dir, number + ".bin"), "rb") as s:
                shots.append((kind, text if kind == "command" else "", s.read()))
    return result.returncode, result.stdout.decode(errors="replace"), shots


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("name")
    parser.add_argument("--vt3", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--host")
    parser.add_argument("--stack-limit", type=int,
                        help="run a measuring VT3.COM and check the stack depth it reports")
    a = parser.parse_args()
    scenario = SCENARIOS[a.name]
    work = os.path.join(a.work, a.name)
    roots = [os.path.join(work, "dosbox-drives"), os.path.join(work, "native-drives")]
    # An append-only drive is released on every way out, so that the work
    # directory (and the build tree) can be removed.
    for root in roots:
        set_append_only(root, scenario["drives"], False)
    try:
        return run(a, scenario, work, *roots)
    finally:
        for root in roots:
            set_append_only(root, scenario["drives"], False)


def run(a, scenario, work, dos_root, native_root):
    programs = {"@vt3": a.vt3, "@snap": os.path.join(a.tools, "SNAP.COM")}
    shutil.rmtree(work, ignore_errors=True)
    failures = []

    materialise(dos_root, scenario["drives"], programs)
    if not set_append_only(dos_root, scenario["drives"], True):
        print("SKIP: chattr +a is refused here")
        return SKIPPED
    tools = os.path.join(work, "tools")
    os.makedirs(tools)
    for name in ("KEYS.COM", "SNAP.COM"):
        shutil.copyfile(os.path.join(a.tools, name), os.path.join(tools, name))
    mounts = {}
    images = {}
    for letter, drive in scenario["drives"].items():
        m = {"dir": os.path.join(dos_root, letter)}
        if drive.get("image"):
            images[letter] = os.path.join(work, "drive-%s.img" % letter)
            fat12.make(images[letter], image_files(drive, programs), drive.get("hidden", ()))
            mounts[letter.lower()] = {"image": images[letter]}
            continue
        if drive.get("floppy"):
            m["floppy"] = True
        if "size" in drive:
            m["size"] = ",".join(str(n) for n in drive["size"])
        mounts[letter.lower()] = m
    out, seconds = dosbox_run.run(work, tools, "vt3", mounts, scenario["start"], scenario["keys"],
                                  machine=scenario.get("machine", "svga_s3"),
                                  colour=scenario.get("colour", False),
                                  environment=scenario.get("environment"))
    dos_shots = dosbox_run.screens(out)
    print("DOSBox run: %.1f s, %d snapshots" % (seconds, len(dos_shots)))
    if not dos_shots or dos_shots[-1][0] != "end":
        failures.append("VT3.COM did not end under DOSBox (timed out)")
        if dos_shots and dos_shots[-1][0] == "wait":
            failures.append("it was waiting for a key after the script ran out, at:\n"
                            + screen_text(dos_shots[-1][2]))
    if a.stack_limit:
        try:
            with open(os.path.join(out, "STACK.TXT")) as f:
                depth = int(f.read())
            print("stack: %d of %d bytes used" % (depth, a.stack_limit))
            if depth > a.stack_limit:
                failures.append("the stack went %d bytes deep, past its %d bytes"
                                % (depth, a.stack_limit))
        except (OSError, ValueError):
            failures.append("the measuring VT3.COM reported no stack depth")
    # The wait snapshot is only there to show where a run hangs.
    dos_shots = [shot for shot in dos_shots if shot[0] != "wait"]
    for shot, rows in sorted(scenario.get("shows", {}).items()):
        lines = screen_text(dos_shots[shot][2]).splitlines() if shot < len(dos_shots) else []
        for row, text in sorted(rows.items()):
            if row >= len(lines) or lines[row] != text:
                failures.append("DOSBox: snapshot %d row %d is %r, expected %r" % (
                    shot, row, lines[row] if row < len(lines) else None, text))
    if "commands" in scenario:
        started = [text for kind, text, _ in dos_shots if kind == "command"]
        if started != scenario["commands"]:
            failures.append("DOSBox: the commands started were %r, expected %r"
                            % (started, scenario["commands"]))
    for letter, image in images.items():
        fat12.extract(image, os.path.join(dos_root, letter))
    dos_files = tree(dos_root)
    for path, want in scenario["expect"].items():
        if isinstance(want, str):
            with open(programs[want], "rb") as f:
                want = f.read()
        if dos_files.get(path, "missing") != want:
            failures.append("DOSBox: %s is %s, expected %s" % (
                path, brief(dos_files.get(path, "missing")), brief(want)))
    for path in scenario.get("absent", []):
        if path in dos_files:
            failures.append("DOSBox: %s is there, expected none" % path)
    if scenario.get("adapter_line"):
        lines = [adapter_line(cells) for _, _, cells in dos_shots if adapter_line(cells)]
        print("adapter line on %s: %s" % (scenario["machine"], lines[0] if lines else "none"))
        if scenario.get("dosbox_blind"):
            if any(cells != b"\xff" * 4000 for kind, _, cells in dos_shots[1:] if kind == "key"):
                failures.append("DOSBox: B800h was expected to read FFh throughout")
        elif not lines:
            failures.append("DOSBox: no adapter line shown")

    if a.host:
        materialise(native_root, scenario["drives"], programs)
        set_append_only(native_root, scenario["drives"], True)
        screens_dir = os.path.join(work, "native-screens")
        os.makedirs(screens_dir)
        native_images = {}
        for letter in images:
            native_images[letter] = os.path.join(work, "native-%s.img" % letter)
            drive = scenario["drives"][letter]
            fat12.make(native_images[letter], image_files(drive, programs),
                       drive.get("hidden", ()))
        status, output, native_shots = native_run(a.host, native_root, scenario, screens_dir,
                                                  native_images)
        if scenario.get("native_refuses_directory"):
            # The keys run out at the directory-problem screen (status 3).
            last = screen_text(native_shots[-1][2]) if native_shots else ""
            if status != 3 or "Unable to create directory." not in last:
                failures.append("native run: status %d, expected the directory-problem screen "
                                "at the end:\n%s" % (status, last))
            return report(failures)
        for letter, image in native_images.items():
            fat12.extract(image, os.path.join(native_root, letter))
        if status != scenario.get("native_status", 0):
            failures.append("native run ended with status %d: %s" % (status, output.strip()))
        if scenario.get("native_says", "") not in output:
            failures.append("native run did not say %r: %s" % (scenario["native_says"], output))
        native_files = tree(native_root)
        for path in sorted(set(dos_files) | set(native_files)):
            if dos_files.get(path, "missing") != native_files.get(path, "missing"):
                failures.append("file %s differs: DOSBox %s, native %s" % (
                    path, brief(dos_files.get(path, "missing")),
                    brief(native_files.get(path, "missing"))))
        interpreter_only = 0
        for i in range(max(len(dos_shots), len(native_shots))):
            d = dos_shots[i] if i < len(dos_shots) else ("missing", "", b"")
            n = native_shots[i] if i < len(native_shots) else ("missing", "", b"")
            if d[0] != n[0] or d[1] != n[1]:
                failures.append("snapshot %d: DOSBox %s %r, native %s %r" % (i, d[0], d[1], n[0], n[1]))
                break
            if scenario.get("adapter_line"):
                if not scenario.get("dosbox_blind") and adapter_line(d[2]) != adapter_line(n[2]):
                    failures.append("snapshot %d: adapter line %r under DOSBox, %r natively" % (
                        i, adapter_line(d[2]), adapter_line(n[2])))
                continue
            verdict = compare_screens(d[2], n[2])
            if verdict == "interpreter":
                interpreter_only += 1
            elif verdict:
                failures.append("snapshot %d (%s %s) %s" % (i, d[0], d[1], verdict))
                break
        print("native run: %d snapshots; %d differ only in the interpreter's COPY messages"
              % (len(native_shots), interpreter_only))

    return report(failures)


def report(failures):
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
