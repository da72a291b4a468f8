"""A 720 KB FAT12 diskette image, made empty or with files and read back, so
that a scenario can put a real diskette into a DOSBox drive (and the same
image into vt3's) and compare what the program left on it with a host
directory, without any disk tools.

The geometry is the standard one for 720 KB: 512-byte sectors, 2 sectors per
cluster, 1 reserved sector, 2 FATs of 3 sectors, 112 root entries, media
F9h, 9 sectors per track, 2 heads, 1,440 sectors: 713 data clusters.
"""
import os
import struct

SECTOR = 512
SECTORS = 1440
CLUSTER_SECTORS = 2
FAT_SECTORS = 3
ROOT_ENTRIES = 112
MEDIA = 0xF9
ROOT_START = 1 + 2 * FAT_SECTORS
DATA_START = ROOT_START + ROOT_ENTRIES * 32 // SECTOR
CLUSTERS = (SECTORS - DATA_START) // CLUSTER_SECTORS


def _set_fat_entry(image, cluster, value):
    for copy in range(2):
        at = (1 + copy * FAT_SECTORS) * SECTOR + cluster * 3 // 2
        pair = image[at] | image[at + 1] << 8
        if cluster & 1:
            pair = (pair & 0x000F) | value << 4
        else:
            pair = (pair & 0xF000) | value
        image[at], image[at + 1] = pair & 0xFF, pair >> 8


def _entry(base, extension, attribute, first, size):
    return struct.pack("<8s3sB10sHHHI", base.ljust(8).encode(), extension.ljust(3).encode(),
                       attribute, bytes(10), 0, 0x5998, first, size)


def make_empty(path):
    make(path, {})


def make(path, files, hidden=()):
    """The image with `files` (name -> bytes, in the root), each in
    clusters of its own, one after the other; a name ending in "/" is an
    empty directory, and the names in `hidden` are hidden files."""
    image = bytearray(SECTORS * SECTOR)
    boot = struct.pack("<3s8sHBHBHHBHHHII", b"\xeb\x3c\x90", b"VT3TEST ", SECTOR,
                       CLUSTER_SECTORS, 1, 2, ROOT_ENTRIES, SECTORS, MEDIA, FAT_SECTORS,
                       9, 2, 0, 0)
    image[0:len(boot)] = boot
    image[510:512] = b"\x55\xaa"
    for copy in range(2):
        at = (1 + copy * FAT_SECTORS) * SECTOR
        image[at:at + 3] = bytes([MEDIA, 0xFF, 0xFF])
    cluster = 2
    for slot, (name, data) in enumerate(sorted(files.items())):
        directory = name.endswith("/")
        base, _, extension = name.rstrip("/").partition(".")
        if directory:
            # Its one cluster holds "." and "..", whose cluster 0 is the root.
            data = (_entry(".", "", 0x10, cluster, 0) + _entry("..", "", 0x10, 0, 0)).ljust(
                CLUSTER_SECTORS * SECTOR, b"\0")
        count = (len(data) + CLUSTER_SECTORS * SECTOR - 1) // (CLUSTER_SECTORS * SECTOR)
        first = cluster if count else 0
        attribute = 0x10 if directory else 0x22 if name in hidden else 0x20
        at = ROOT_START * SECTOR + 32 * slot
        image[at:at + 32] = _entry(base, extension, attribute, first, 0 if directory else len(data))
        for i in range(count):
            _set_fat_entry(image, cluster, cluster + 1 if i + 1 < count else 0xFFF)
            at = (DATA_START + (cluster - 2) * CLUSTER_SECTORS) * SECTOR
            piece = data[i * CLUSTER_SECTORS * SECTOR:(i + 1) * CLUSTER_SECTORS * SECTOR]
            image[at:at + len(piece)] = piece
            cluster += 1
    with open(path, "wb") as f:
        f.write(image)


def _fat_entry(image, cluster):
    at = SECTOR + cluster * 3 // 2
    pair = image[at] | image[at + 1] << 8
    return pair >> 4 if cluster & 1 else pair & 0xFFF


def _chain(image, first):
    data = bytearray()
    cluster = first
    seen = set()
    while 2 <= cluster < 0xFF8 and cluster not in seen:
        seen.add(cluster)
        at = (DATA_START + (cluster - 2) * CLUSTER_SECTORS) * SECTOR
        data += image[at:at + CLUSTER_SECTORS * SECTOR]
        cluster = _fat_entry(image, cluster)
    return bytes(data)


def _entries(block):
    for at in range(0, len(block) - 31, 32):
        entry = block[at:at + 32]
        if entry[0] == 0:
            return
        attributes = entry[11]
        if entry[0] == 0xE5 or attributes & 0x08:
            continue
        name = entry[0:8].decode("latin-1").rstrip()
        extension = entry[8:11].decode("latin-1").rstrip()
        if name in (".", ".."):
            continue
        first, size = struct.unpack("<HI", entry[26:32])
        yield name + ("." + extension if extension else ""), attributes & 0x10, first, size


def extract(path, destination):
    """Writes every file and directory of the image under destination."""
    with open(path, "rb") as f:
        image = f.read()

    def walk(block, here):
        os.makedirs(here, exist_ok=True)
        for name, is_directory, first, size in _entries(block):
            target = os.path.join(here, name)
            if is_directory:
                walk(_chain(image, first), target)
            else:
                with open(target, "wb") as out:
                    out.write(_chain(image, first)[:size])

    walk(image[ROOT_START * SECTOR:DATA_START * SECTOR], destination)
