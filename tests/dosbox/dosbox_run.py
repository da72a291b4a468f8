"""Runs VT3.COM under DOSBox without a display and collects what it left.

The drives are host directories (or floppy images) mounted in a generated
configuration; KEYS.COM types the scripted keys and dumps the screen each
time the program takes a key or starts a command; SNAP.COM dumps the screen
when the program has ended. DOSBox's own exit status is always 0, so all
results are read from the files the DOS side wrote.
"""
import os
import struct
import subprocess
import time

# BIOS scan codes of the US layout for the printable characters.
_ROWS = {
    "1234567890-=": 0x02, "qwertyuiop[]": 0x10, "asdfghjkl;'`": 0x1E,
    "zxcvbnm,./": 0x2C,
}
_SHIFTED = {
    "!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7",
    "*": "8", "(": "9", ")": "0", "_": "-", "+": "=", "{": "[", "}": "]",
    ":": ";", '"': "'", "~": "`", "<": ",", ">": ".", "?": "/", "|": "\\",
}
_SCAN = {}
for row, first in _ROWS.items():
    for i, ch in enumerate(row):
        _SCAN[ch] = first + i
_SCAN["\\"] = 0x2B
_SCAN[" "] = 0x39

_NAMED = {
    "Enter": 0x1C0D, "Esc": 0x011B, "Tab": 0x0F09, "Backspace": 0x0E08,
    "Up": 0x4800, "Down": 0x5000, "Left": 0x4B00, "Right": 0x4D00,
    "Home": 0x4700, "End": 0x4F00, "PgUp": 0x4900, "PgDn": 0x5100,
    "Ins": 0x5200, "Del": 0x5300, "F11": 0x8500, "F12": 0x8600,
}
for i in range(10):
    _NAMED["F%d" % (i + 1)] = (0x3B + i) << 8


def char_word(ch):
    base = ch.lower() if ch.isalpha() else _SHIFTED.get(ch, ch)
    if base not in _SCAN:
        raise ValueError("no key for %r" % ch)
    return _SCAN[base] << 8 | ord(ch)


def key_words(script):
    """The BIOS key words for a key script in the host's --keys notation."""
    words = []
    i = 0
    while i < len(script):
        if script[i] == "<":
            end = script.index(">", i + 2 if script.startswith("<<>", i) else i)
            name = script[i + 1:end]
            i = end + 1
            if name == "<":
                words.append(char_word("<"))
            elif name in _NAMED:
                words.append(_NAMED[name])
            elif name.startswith("Ctrl+") and len(name) == 6:
                letter = name[5].lower()
                words.append(_SCAN[letter] << 8 | (ord(letter) - 96))
            elif name.startswith("Alt+") and len(name) == 5:
                words.append(_SCAN[name[4].lower()] << 8)
            else:
                raise ValueError("unknown key <%s>" % name)
        else:
            words.append(char_word(script[i]))
            i += 1
    return words


def _dos_path(path):
    if any(c in path for c in " |"):
        raise ValueError("DOSBox cannot mount %r" % path)
    return path


def run(work, tools, com, drives, start, keys, machine="svga_s3", timeout=60, colour=False,
        environment=None):
    """Runs `com` (VT3.COM) from `start` (such as A:\\) and returns the
    directory of its screens. `drives` maps a letter to a dict with `dir`
    (a directory), or `image` (a floppy image), and optionally `size`
    ("bps,spc,total,free" for the free-space answer) and `floppy` (True: a
    directory mounted as a diskette drive). With `colour` the screens are
    read from B800h even in a monochrome BIOS mode. `environment` maps
    variables to the values the program's environment gets ("" removes one)."""
    out = os.path.join(work, "dosbox-screens")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "KEYS.BIN"), "wb") as f:
        for w in key_words(keys):
            f.write(struct.pack("<H", w))
    lines = ["@echo off"]
    for letter, d in sorted(drives.items()):
        if "image" in d:
            lines.append("imgmount %s %s -t floppy" % (letter, _dos_path(d["image"])))
            continue
        opts = ""
        if d.get("floppy"):
            opts += " -t floppy"
        if "size" in d:
            opts += " -size " + d["size"]
        lines.append("mount %s %s%s" % (letter, _dos_path(d["dir"]), opts))
    lines.append("mount y %s" % _dos_path(out))
    lines.append("mount t %s" % _dos_path(tools))
    lines.append("t:\\keys.com y:\\keys.bin /s" + (" /c" if colour else ""))
    drive, _, directory = start.partition(":")
    lines.append(drive + ":")
    lines.append("cd " + (directory or "\\"))
    for name, value in sorted((environment or {}).items()):
        lines.append("set %s=%s" % (name, value))
    lines.append(com)
    lines.append("t:\\snap.com y:\\end.bin")
    lines.append("exit")
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[sdl]\nusescancodes=false\n"
                "[dosbox]\nmachine=%s\nmemsize=16\n"
                "[cpu]\ncore=normal\ncycles=max\n"
                "[mixer]\nnosound=true\n"
                "[render]\nframeskip=10\n"
                "[autoexec]\n%s\n" % (machine, "\n".join(lines)))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    started = time.time()
    with open(os.path.join(work, "dosbox.log"), "w") as log:
        try:
            subprocess.run(["dosbox", "-conf", conf, "-noconsole", "-exit"], env=env,
                           stdout=log, stderr=subprocess.STDOUT, timeout=timeout,
                           check=False)
        except subprocess.TimeoutExpired:
            pass
    return out, time.time() - started


def screens(out):
    """The snapshots of a run as (kind, text, 4000 bytes): 'key', 'command'
    with its command line, and 'end' when the program has ended."""
    result = []
    index = os.path.join(out, "INDEX.TXT")
    if os.path.exists(index):
        with open(index, "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                number, _, rest = line.partition(" ")
                kind, _, text = rest.partition(" ")
                if kind == "command" and text.startswith("/C "):
                    text = text[3:]
                with open(os.path.join(out, "S%s.BIN" % number), "rb") as s:
                    result.append((kind, text.rstrip("\r"), s.read()))
    end = os.path.join(out, "END.BIN")
    if os.path.exists(end):
        with open(end, "rb") as s:
            result.append(("end", "", s.read()))
    return result
