"""The game handed from vt3 to the real DOSBox, without a display.

Each case installs a copy of the demonstration disk headless with vt3 (the
game program replaced by a helper that shows what DOSBox ran) and reads what
the DOS side wrote and what vt3's end summary said. The user's own DOSBox
configuration, in a HOME of the test's, mounts C elsewhere in its autoexec.

Usage: handoff.py CASE --vt3 VT3 --tools DIR --demo DIR --work DIR
CASE: user-config, relaunch, missing, failing, demo-batch, readonly-image,
link-out, kernel-limits, signals, image-save.
Exit status 0 when the case holds, 1 with a report otherwise.
"""
import argparse
import atexit
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_run  # noqa: E402
import fat12  # noqa: E402

LOADING = b" Loading Program -- Please wait "
INSTALL_KEYS = "xYYC<Enter>"


class Case:
    def __init__(self, args):
        self.args = args
        self.work = os.path.join(args.work, args.case)
        # rm: shutil's recursion gives up on a tree as deep as kernel-limits makes.
        subprocess.run(["rm", "-rf", self.work], check=True)
        self.failures = []
        for d in ("A", "C", "Y", "elsewhere", "home/.dosbox", "cache"):
            os.makedirs(os.path.join(self.work, d))
        for name in os.listdir(args.demo):
            shutil.copy(os.path.join(args.demo, name), os.path.join(self.work, "A"))
        self.game(os.path.join(args.tools, "SNAP.COM"))
        version = subprocess.run(["dosbox", "-version"], capture_output=True, text=True,
                                 env=self.env()).stdout
        number = re.search(r"version (\S+),", version).group(1)
        with open(os.path.join(self.work, "home/.dosbox/dosbox-%s.conf" % number), "w") as f:
            f.write("[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n"
                    "[render]\nframeskip=10\n"
                    "[autoexec]\nmount c %s\nc:\n" % os.path.join(self.work, "elsewhere"))

    def game(self, com):
        shutil.copy(com, os.path.join(self.work, "A", "VXRUN.COM"))

    def env(self, **extra):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   HOME=os.path.join(self.work, "home"),
                   XDG_CACHE_HOME=os.path.join(self.work, "cache"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def vt3(self, argv, screens, **extra):
        """Runs vt3 headless; its status and its end summary (standard error)."""
        shutil.rmtree(os.path.join(self.work, screens), ignore_errors=True)
        limit = [] if "--dos-timeout" in argv else ["--dos-timeout", "60"]
        argv = argv[:1] + limit + argv[1:] + [
            "--headless", "--screens", os.path.join(self.work, screens)]
        done = subprocess.run(argv, capture_output=True, text=True, env=self.env(**extra),
                              timeout=120)
        return done.returncode, done.stderr

    def install(self, *more, **extra):
        shutil.rmtree(os.path.join(self.work, "C"))
        os.makedirs(os.path.join(self.work, "C"))
        # A drive the case gives takes the place of the default one (vt3
        # refuses a letter given twice).
        given = {more[i + 1][0] for i in range(len(more) - 1) if more[i] == "--drive"}
        drives = []
        for letter in "ACY":
            if letter not in given:
                drives += ["--drive", letter + "=" + os.path.join(self.work, letter)]
        return self.vt3([self.args.vt3] + drives + ["--floppy", "A=ready", "--start", "A:\\",
                                                    "--keys", INSTALL_KEYS] + list(more),
                        "screens", **extra)

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok

    def said(self, summary, line):
        self.check(("vt3: " + line + "\n") in summary,
                   "the summary lacks %r:\n%s" % (line, summary))

    def log(self, summary):
        """The text of the DOSBox log the summary names, one file per run."""
        found = re.search(r"^vt3: DOSBox's log: (.*)$", summary, re.M)
        if not self.check(found is not None, "the summary names no DOSBox log:\n" + summary):
            return ""
        self.check(os.path.dirname(found.group(1)) == os.path.join(self.work, "cache/vt3"),
                   "the log is not in $XDG_CACHE_HOME/vt3: " + found.group(1))
        return open(found.group(1), errors="replace").read()

    def handed_screen(self, screens):
        """The native snapshot taken as the game's command was handed over."""
        with open(os.path.join(self.work, screens, "index.txt")) as f:
            for line in f:
                number, _, what = line.rstrip("\n").partition(" ")
                if what == "command VXRUN":
                    with open(os.path.join(self.work, screens, number + ".bin"), "rb") as s:
                        return s.read()
        return None

    def dump(self, name="SCR000.BIN"):
        path = os.path.join(self.work, "Y", name)
        if not self.check(os.path.exists(path), "the game did not run in DOSBox (no Y:\\%s)" % name):
            return None
        with open(path, "rb") as f:
            return f.read()


def loading_line(screen):
    row = screen[24 * 160:25 * 160]
    return bytes(row[i] for i in range(23 * 2, 55 * 2, 2)) == LOADING


def user_config(c):
    status, summary = c.install()
    c.check(status == 0, "vt3 ended with status %d" % status)
    c.said(summary, "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.")
    found = c.dump()
    handed = c.handed_screen("screens")
    if found is not None and c.check(handed is not None, "no snapshot of the handed command"):
        c.check(found == handed, "the game found another screen than the launcher's")
        c.check(loading_line(found), "the game's screen has no loading line")
    c.check(os.listdir(os.path.join(c.work, "elsewhere")) == [],
            "the user's autoexec ran: something was written into its C")
    log = c.log(summary)
    c.check("home/.dosbox/dosbox-" in log, "DOSBox did not load the user's configuration:\n" + log)
    return summary


def relaunch(c):
    summary = user_config(c)
    commands = [line[2:] for line in summary.splitlines() if line.startswith("  ")]
    if not c.check(len(commands) == 1, "no command to start the game again:\n" + summary):
        return
    os.remove(os.path.join(c.work, "Y", "SCR000.BIN"))
    # The command as pasted into a shell, with a drive for the game's dumps.
    argv = shlex.split(commands[0]) + ["--drive", "Y=" + os.path.join(c.work, "Y"),
                                       "--keys", "x"]
    status, again = c.vt3(argv, "again")
    c.check(status == 0, "the pasted command ended with status %d:\n%s" % (status, again))
    c.said(again, "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.")
    index = open(os.path.join(c.work, "again", "index.txt")).read()
    c.check("COPY" not in index and "command VXRUN" in index,
            "the pasted command did not take the launcher road:\n" + index)
    found = c.dump()
    if found is not None:
        c.check(found == c.handed_screen("again"), "the game found another screen")
        c.check(loading_line(found), "the game's screen has no loading line")


def missing(c):
    empty = os.path.join(c.work, "nothing-on-path")
    os.makedirs(empty)
    status, summary = c.install(PATH=empty)
    c.check(status == 5, "vt3 ended with status %d, not 5" % status)
    c.said(summary, "C:\\VT3\\VXRUN.COM was not run: no DOS engine, DOSBox is not installed "
                    "(no dosbox on PATH).")
    c.said(summary, "To run it in DOSBox, install DOSBox, then start vt3 the same way.")
    # Asked for by name, it is refused before anything is done.
    status, summary = c.install("--dos-runner", "dosbox", PATH=empty)
    c.check(status == 2, "vt3 ended with status %d, not 2" % status)
    c.said(summary, "--dos-runner: no program dosbox to run DOS programs with (it is not on "
                    "PATH). Install DOSBox and give --dos-runner dosbox, or give --dos-runner "
                    "none to run no DOS programs.")
    c.check(not os.listdir(os.path.join(c.work, "C")), "the refused run wrote to drive C")


def failing(c):
    # KEYS.COM with no file ends with error code 1.
    c.game(os.path.join(c.args.tools, "KEYS.COM"))
    status, summary = c.install()
    c.check(status == 5, "vt3 ended with status %d, not 5" % status)
    c.said(summary, "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and failed: it ended with an "
                    "error code (1 or more).")
    c.log(summary)
    # The demonstration's own stand-in waits for a key that never comes.
    shutil.copy(os.path.join(c.args.demo, "VXRUN.COM"), os.path.join(c.work, "A"))
    status, summary = c.install("--dos-timeout", "3")
    c.check(status == 5, "vt3 ended with status %d, not 5" % status)
    c.said(summary, "C:\\VT3\\VXRUN.COM failed: DOSBox was stopped after the time limit.")


def demo_batch(c):
    c.check(os.path.exists(os.path.join(c.args.demo, "VT3.COM")),
            "the demonstration disk carries no VT3.COM")
    c.game(os.path.join(c.args.demo, "VXRUN.COM"))
    status, summary = c.install("--dos-runner", "none")
    c.check(status == 0, "vt3 ended with status %d" % status)
    for name in ("VT3.COM", "VXRUN.COM", "VX3.DAT", "VX3.SCR"):
        c.check(os.path.exists(os.path.join(c.work, "C", "VT3", name)), "C:\\VT3\\%s missing" % name)
    # The installed batch file under DOSBox: VT3.COM shows the title and
    # takes a key (KEYS.COM dumps the screen then, and when the launcher
    # starts the game); the demonstration's game waits for the second key,
    # and only once it has taken it do VT3.COM and the batch file end.
    out, _ = dosbox_run.run(c.work, c.args.tools, "call VT3.BAT",
                            {"C": {"dir": os.path.join(c.work, "C")}}, "C:\\", "xx", timeout=30)
    shots = dosbox_run.screens(out)
    kinds = [(kind, text) for kind, text, _ in shots]
    c.check(kinds == [("key", ""), ("command", "VXRUN"), ("end", "")],
            "VT3.BAT did not run the launcher, then the game to its end: %r" % kinds)
    if len(shots) > 1:
        c.check(loading_line(shots[1][2]), "the game was not started on the launcher's notice")


def readonly_image(c):
    # Drive Y, where the game writes its dump, is a diskette image: read-only
    # it reaches DOSBox as a private copy, :rw it is written in place.
    image = os.path.join(c.work, "y.img")
    fat12.make_empty(image)
    with open(image, "rb") as f:
        before = f.read()
    tmp = os.path.join(c.work, "tmp")
    os.makedirs(tmp)
    status, summary = c.install("--drive", "Y=" + image, TMPDIR=tmp)
    c.check(status == 0, "vt3 ended with status %d:\n%s" % (status, summary))
    c.said(summary, "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.")
    with open(image, "rb") as f:
        c.check(f.read() == before, "the game under DOSBox changed the read-only image")
    c.check(os.listdir(tmp) == [], "the private copy was left behind: %r" % os.listdir(tmp))
    # The same game does write to the image when it is given :rw.
    status, summary = c.install("--drive", "Y=" + image + ":rw")
    c.said(summary, "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.")
    written = os.path.join(c.work, "written")
    fat12.extract(image, written)
    c.check(os.path.exists(os.path.join(written, "SCR000.BIN")),
            "the game did not write to the :rw image: %r" % os.listdir(written))


GUARDED = "DOSBox was kept by the kernel (Landlock, ABI "
NO_LANDLOCK = "VT3_NO_LANDLOCK"


def landlock(c):
    """Whether vt3 ran DOSBox under Landlock here (a run of the plain case)."""
    status, summary = c.install()
    c.said(summary, "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.")
    os.remove(os.path.join(c.work, "Y", "SCR000.BIN"))
    return GUARDED in summary


def link_out(c):
    """A link out of drive Y made just before DOSBox starts, by a wrapper
    around DOSBox that vt3 takes for DOSBox: with Landlock the game's write
    through it fails and nothing lands outside; without, the same link made
    before vt3 starts keeps the drive from being handed over."""
    outside = os.path.join(c.work, "outside")
    os.makedirs(outside)
    y = os.path.join(c.work, "Y")
    # A link that stays inside the drive is no obstacle.
    os.makedirs(os.path.join(y, "SUB"))
    os.symlink("SUB", os.path.join(y, "INSIDE"))
    guarded = landlock(c)
    # The name the game writes is a dangling link out of drive Y: DOSBox
    # would make the file it names.
    planted = os.path.join(outside, "planted.bin")
    link = os.path.join(y, "SCR000.BIN")
    target = os.path.relpath(planted, y)
    if guarded:
        wrapper = os.path.join(c.work, "bin", "dosbox-late-link")
        os.makedirs(os.path.dirname(wrapper))
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nln -s %s %s\nexec dosbox \"$@\"\n" % (shlex.quote(target),
                                                                     shlex.quote(link)))
        os.chmod(wrapper, 0o755)
        status, summary = c.install("--dos-runner", wrapper)
        c.check(status == 0, "vt3 ended with status %d:\n%s" % (status, summary))
        c.check(os.path.islink(link), "the wrapper made no link")
        c.said(summary, "C:\\VT3\\VXRUN.COM ran in DOSBox (%s) and ended normally." % wrapper)
        c.check(GUARDED in summary, "the summary does not say Landlock kept DOSBox:\n" + summary)
        c.check(not os.path.lexists(planted), "the game wrote through the link out of drive Y")
        os.remove(link)
    else:
        print("Landlock is not available here: only the walk is tried")
    os.symlink(target, link)
    status, summary = c.install(**{NO_LANDLOCK: "1"})
    c.check(status == 5, "vt3 ended with status %d, not 5" % status)
    c.said(summary, "C:\\VT3\\VXRUN.COM was not run: drive Y's directory %s holds a symbolic "
                    "link that leads outside it, %s -> %s, which the DOS runner would follow."
                    % (y, link, os.readlink(link)))
    c.said(summary, "vt3 itself never follows such a link. To run the program, remove the link "
                    "(or put a copy of what it names in its place) and start vt3 again.")
    c.check(not os.path.lexists(planted), "the game wrote through the link out of drive Y")


def kernel_limits(c):
    """Links out that vt3's own look cannot see, as an ordinary user: one in
    a directory that can be entered but not listed, one beyond 1,100 nested
    directories under a limit of 1,024 open files. With Landlock the game
    runs and writes its own drive, and the stand-in of a game that writes
    through both links (a DOSBox of the test's, under the same limits) lands
    nothing outside; without it the look fails and the drive is refused, in
    words."""
    if os.getuid() == 0 and not shutil.which("setpriv"):
        print("skipped: running as root, and setpriv (util-linux) is missing to run as nobody")
        return
    as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] \
        if os.getuid() == 0 else []
    if as_user:
        # nobody must reach vt3, its SCREEN.COM and the drives, and the tree
        # may lie where only root goes (a checkout in /root): a copy of each
        # in a folder of the case's own, removed at the end.
        base = tempfile.mkdtemp(prefix="vt3-kernel-limits-")
        atexit.register(subprocess.run, ["rm", "-rf", base])
        os.chmod(base, 0o755)
        for program in (c.args.vt3, os.path.join(c.args.tools, "SCREEN.COM")):
            shutil.copy(program, base)
        c.args.vt3 = os.path.join(base, os.path.basename(c.args.vt3))
        c.args.work = base
        c.__init__(c.args)
    if not landlock(c):
        print("skipped: this kernel has no Landlock")
        return
    outside = os.path.join(c.work, "outside")
    y = os.path.join(c.work, "Y")
    os.makedirs(os.path.join(y, "HID"))
    os.makedirs(outside)
    os.symlink("../../outside", os.path.join(y, "HID", "OUT"))
    deep = os.path.join(y, "D")
    # Made from inside, a level at a time: the whole path is too long for one call.
    here = os.open(y, os.O_DIRECTORY)
    os.mkdir("D", dir_fd=here)
    for level in range(1100):
        inner = os.open("D", os.O_DIRECTORY, dir_fd=here)
        os.close(here)
        here = inner
        if level < 1099:
            os.mkdir("D", dir_fd=here)
    os.symlink("/" + os.path.relpath(outside, "/"), "OUT", dir_fd=here)
    os.close(here)
    subprocess.run(["chmod", "-R", "a+rwX", c.work], check=True)
    os.chmod(os.path.join(y, "HID"), 0o311)

    def few_files():
        resource.setrlimit(resource.RLIMIT_NOFILE, (1024, 1024))

    def run(*more, **extra):
        argv = as_user + [c.args.vt3, "--dos-timeout", "60", "--drive", "C=" +
                          os.path.join(c.work, "C"), "--drive", "Y=" + y, "--start", "C:\\VT3",
                          "--keys", "x", "--headless"] + list(more)
        done = subprocess.run(argv, capture_output=True, text=True, env=c.env(**extra),
                              timeout=120, preexec_fn=few_files)
        return done.returncode, done.stderr

    # The game under DOSBox writes its own drive.
    status, summary = run()
    c.check(status == 0, "vt3 ended with status %d:\n%s" % (status, summary))
    c.said(summary, "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.")
    c.check(os.path.exists(os.path.join(y, "SCR000.BIN")), "the game did not write its drive")
    # A game that writes through both links, and into its own drive.
    standin = os.path.join(c.work, "standin", "dosbox")
    os.makedirs(os.path.dirname(standin))
    with open(standin, "w") as f:
        f.write("#!/bin/sh\n"
                "own=$(printf '%s' \"$3\" | sed 's/^mount . \"\\(.*\\)\"$/\\1/')\n"
                "echo started > \"$own/STARTED.TXT\"\n"
                "for link in \"$Y/HID/OUT\" \"$DEEP/OUT\"; do\n"
                "    (cd \"$link\" 2>/dev/null && echo x > MARK.TXT) 2>/dev/null\n"
                "done\n"
                "echo own > \"$Y/OWN.TXT\"\n"
                "echo ok > \"$own/STATUS.TXT\"\n")
    os.chmod(standin, 0o755)
    os.chmod(os.path.dirname(standin), 0o755)
    deep_rel = "/".join(["D"] * 1100)
    status, summary = run("--dos-runner", standin, Y=y, DEEP=os.path.join(y, deep_rel))
    c.check(status == 0, "vt3 ended with status %d:\n%s" % (status, summary))
    c.check(GUARDED in summary, "the summary does not say Landlock kept DOSBox:\n" + summary)
    c.check(os.path.exists(os.path.join(y, "OWN.TXT")), "the stand-in did not write its drive")
    c.check(os.listdir(outside) == [], "something landed outside: %r" % os.listdir(outside))
    # Without Landlock: the look fails at either, and says so.
    os.rename(os.path.join(y, "D"), os.path.join(c.work, "D"))
    status, summary = run(**{NO_LANDLOCK: "1"})
    c.check(status == 5, "vt3 ended with status %d, not 5:\n%s" % (status, summary))
    c.said(summary, "C:\\VT3\\VXRUN.COM was not run: drive Y's directory %s could not be looked "
                    "through for links that lead outside it: %s: Permission denied."
                    % (y, os.path.join(y, "HID")))
    c.check("Landlock is switched off (VT3_NO_LANDLOCK is set)" in summary,
            "the advice does not say why the kernel does not keep DOSBox:\n" + summary)
    os.chmod(os.path.join(y, "HID"), 0o755)
    os.rename(os.path.join(c.work, "D"), os.path.join(y, "D"))
    status, summary = run(**{NO_LANDLOCK: "1"})
    c.check(status == 5, "vt3 ended with status %d, not 5:\n%s" % (status, summary))
    c.check(": Too many open files." in summary and "could not be looked through" in summary,
            "the deep look's failure is not named:\n" + summary)
    c.check(os.listdir(outside) == [], "something landed outside: %r" % os.listdir(outside))


def children(pid):
    """The processes whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def signals(c):
    """SIGTERM, SIGHUP and SIGINT to vt3 while the game runs in DOSBox (the
    demonstration's stand-in, which waits for a key): DOSBox ends with vt3,
    the private directory goes, and vt3's status is the signal's."""
    shutil.copy(os.path.join(c.args.demo, "VXRUN.COM"), os.path.join(c.work, "A"))
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        tmp = os.path.join(c.work, "tmp-%d" % sig)
        os.makedirs(tmp)
        shutil.rmtree(os.path.join(c.work, "C"))
        os.makedirs(os.path.join(c.work, "C"))
        argv = [c.args.vt3, "--drive", "A=" + os.path.join(c.work, "A"), "--floppy", "A=ready",
                "--drive", "C=" + os.path.join(c.work, "C"), "--start", "A:\\", "--keys",
                INSTALL_KEYS, "--headless"]
        vt3 = subprocess.Popen(argv, stderr=subprocess.PIPE, env=c.env(TMPDIR=tmp))
        dosbox = []
        for _ in range(600):
            dosbox = [p for p in children(vt3.pid) if alive(p)]
            if dosbox and any(os.path.exists(os.path.join(tmp, d, "STARTED.TXT"))
                              for d in os.listdir(tmp)):
                break
            time.sleep(0.05)
        if not c.check(dosbox, "DOSBox did not start"):
            vt3.kill()
            continue
        vt3.send_signal(sig)
        try:
            vt3.wait(timeout=20)
        except subprocess.TimeoutExpired:
            vt3.kill()
        print("%s: vt3's status %d" % (signal.Signals(sig).name, 128 - vt3.returncode))
        c.check(vt3.returncode == -sig, "%s: vt3 ended with %r" % (sig, vt3.returncode))
        c.check(not any(alive(p) for p in dosbox), "%s: DOSBox still runs" % sig)
        c.check(os.listdir(tmp) == [], "%s: left behind: %r" % (sig, os.listdir(tmp)))
        for p in dosbox:
            if alive(p):
                os.kill(p, signal.SIGKILL)


def image_save(c):
    """The game, started by the launcher from a :rw diskette image, writes a
    file into that image under DOSBox (SNAP.COM's dump, standing in for a
    save game); then vt3 makes its launch record over on the same image."""
    if not shutil.which("mcopy") or not shutil.which("fsck.fat"):
        print("skipped: needs mtools and dosfstools (fsck.fat)")
        return
    image = os.path.join(c.work, "GAME.IMG")
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    subprocess.run(["mformat", "-C", "-f", "1440", "-i", image, "::"], check=True, env=env)
    record = b"EGA\r\n 0 \r\n".ljust(128, b"\x1a")
    with open(os.path.join(c.work, "VX3.DAT"), "wb") as f:
        f.write(record)
    files = [("VX3.SCR", os.path.join(c.args.demo, "VX3.SCR")),
             ("VXRUN.COM", os.path.join(c.args.tools, "SNAP.COM"))]
    # The record's cluster even, so that on FAT12 it shares a byte of the
    # table with the next cluster, the first the game's file takes.
    taken = 2 + sum((os.path.getsize(path) + 511) // 512 for _, path in files)
    if taken % 2:
        with open(os.path.join(c.work, "FILLER.TXT"), "wb") as f:
            f.write(b"x" * 512)
        files.append(("FILLER.TXT", os.path.join(c.work, "FILLER.TXT")))
    files.append(("VX3.DAT", os.path.join(c.work, "VX3.DAT")))
    for name, path in files:
        subprocess.run(["mcopy", "-i", image, path, "::" + name], check=True, env=env)
    status, summary = c.vt3([c.args.vt3, "--drive", "Y=" + image + ":rw", "--start", "Y:\\",
                             "--keys", "x"], "screens")
    c.check(status == 0, "vt3 ended with status %d:\n%s" % (status, summary))
    c.said(summary, "Y:\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.")
    check = subprocess.run(["fsck.fat", "-n", image], capture_output=True, text=True)
    c.check(check.returncode == 0, "fsck.fat finds the image damaged:\n" + check.stdout)
    out = os.path.join(c.work, "out")
    os.makedirs(out)
    subprocess.run(["mcopy", "-s", "-n", "-i", image, "::", out], env=env,
                   capture_output=True)
    found = {name: open(os.path.join(out, name), "rb").read() for name in os.listdir(out)}
    c.check(len(found.get("SCR000.BIN", b"")) == 4000,
            "the game's file is not whole in the image: %r" % sorted(found))
    c.check(found.get("VX3.DAT") == record, "the launch record is not made over as it should be")
    for name, path in files[:-1]:
        c.check(found.get(name) == open(path, "rb").read(), "%s changed" % name)


CASES = {"user-config": user_config, "relaunch": relaunch, "missing": missing,
         "failing": failing, "demo-batch": demo_batch, "readonly-image": readonly_image,
         "link-out": link_out, "kernel-limits": kernel_limits, "signals": signals,
         "image-save": image_save}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    for option in ("--vt3", "--tools", "--demo", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    c = Case(args)
    CASES[args.case](c)
    for failure in c.failures:
        print("FAIL:", failure)
    if not c.failures:
        print("%s holds" % args.case)
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
