/*
 * Turns the raw boot sector fields into a checked FatLayout whose offsets the rest of the FAT code
 * can use. ReadFatLayout tries byte 0 of the image first and turns to the partition table only
 * when that fails. Both attempts go through ParameterBlock, whose checks run in a needed order:
 * field ranges before any division, then the cluster count, then the FAT width that follows from
 * it. On failure `why` carries the reason.
 */
#include "emu/dos/fat/FatLayout.h"

namespace {

uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

// Word already returns 32 bits, so shifting the upper half by 16 loses nothing and cannot overflow
// a signed int.
uint32_t Long(const uint8_t* p) {
    return Word(p) | Word(p + 2) << 16;
}

bool PowerOfTwo(uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// The parameter block of the boot sector at `start`, checked against the
// first byte of the FAT, which repeats the media byte.
std::optional<FatLayout> ParameterBlock(const ImageReader& read, uint64_t imageBytes,
                                        uint64_t start, std::string& why) {
    uint8_t boot[512];
    if (!read(start, boot, sizeof boot)) {
        why = "its boot sector lies past the end of the file";
        return std::nullopt;
    }
    FatLayout l;
    l.volumeStart = start;
    l.bytesPerSector = Word(boot + 11);
    l.sectorsPerCluster = boot[13];
    l.reservedSectors = Word(boot + 14);
    l.fatCount = boot[16];
    l.rootEntries = Word(boot + 17);
    // A zero 16-bit sector count means the volume is counted in the 32-bit field at 32 instead.
    l.totalSectors = Word(boot + 19) ? Word(boot + 19) : Long(boot + 32);
    l.media = boot[21];
    l.sectorsPerFat = Word(boot + 22);
    // PowerOfTwo refuses 0 as well, so the divisions by sector and cluster size below cannot
    // divide by zero.
    if (l.bytesPerSector < 512 || l.bytesPerSector > 4096 || !PowerOfTwo(l.bytesPerSector) ||
        !PowerOfTwo(l.sectorsPerCluster) || l.sectorsPerCluster > 128 || l.reservedSectors == 0 ||
        l.fatCount == 0 || l.fatCount > 4 || l.media < 0xF0 || l.totalSectors == 0) {
        why = "its boot sector holds no FAT parameter block";
        return std::nullopt;
    }
    if (l.rootEntries == 0 || l.sectorsPerFat == 0) {
        why = "it is a FAT32 volume, not FAT12 or FAT16";
        return std::nullopt;
    }
    uint64_t metaSectors = (l.DataOffset() - start) / l.bytesPerSector;
    if (metaSectors >= l.totalSectors) {
        why = "its parameter block leaves no room for data";
        return std::nullopt;
    }
    // A 2880-sector diskette with 1 reserved sector, two FATs of 9 and 224 root entries (14
    // sectors) has 33 sectors before its data, which leaves 2847 clusters of one sector.
    l.clusterCount = static_cast<uint32_t>((l.totalSectors - metaSectors) / l.sectorsPerCluster);
    if (l.clusterCount == 0) {
        why = "its parameter block leaves no room for data";
        return std::nullopt;
    }
    if (l.clusterCount >= 65525) {
        why = "it is a FAT32 volume, not FAT12 or FAT16";
        return std::nullopt;
    }
    // The cluster count alone decides the width, so this comes before the count is cut down to
    // what the FAT can number.
    l.fatBits = l.clusterCount < 4085 ? 12 : 16;
    // A FAT that cannot number every cluster leaves the rest unused.
    uint64_t numbered = l.FatBytes() * 8 / static_cast<uint32_t>(l.fatBits);
    // Entries 0 and 1 stand for no cluster, so three are the least that number one.
    if (numbered < 3) {
        why = "its FAT is too small";
        return std::nullopt;
    }
    if (l.clusterCount + 2 > numbered) l.clusterCount = static_cast<uint32_t>(numbered - 2);
    if (l.RootOffset() + l.RootBytes() > imageBytes) {
        why = "its FAT or root directory lies past the end of the file";
        return std::nullopt;
    }
    uint8_t fatStart[2];
    if (!read(l.FatOffset(0), fatStart, sizeof fatStart) || fatStart[0] != l.media ||
        fatStart[1] != 0xFF) {
        why = "its FAT does not begin with the media byte of its boot sector";
        return std::nullopt;
    }
    return l;
}

}  // namespace

std::optional<FatLayout> ReadFatLayout(const ImageReader& read, uint64_t imageBytes,
                                       std::string& why) {
    if (imageBytes < 512) {
        why = "it is too small to be a disk image";
        return std::nullopt;
    }
    if (auto layout = ParameterBlock(read, imageBytes, 0, why)) return layout;
    // A hard disk: the first FAT12 or FAT16 partition of the table.
    uint8_t mbr[512];
    if (!read(0, mbr, sizeof mbr) || mbr[510] != 0x55 || mbr[511] != 0xAA) return std::nullopt;
    std::string first = why;
    // The first entry with a matching type decides: if its volume fails the checks, later entries
    // are not tried.
    for (int i = 0; i < 4; ++i) {
        const uint8_t* entry = mbr + 446 + 16 * i;
        const uint8_t type = entry[4];
        if (type != 0x01 && type != 0x04 && type != 0x06 && type != 0x0E) continue;
        // The entry gives its start in 512-byte sectors, so sector 63 becomes byte 32256. Widening
        // before the multiplication keeps starts beyond 4 GB intact.
        auto layout =
            ParameterBlock(read, imageBytes, static_cast<uint64_t>(Long(entry + 8)) * 512, why);
        if (!layout) {
            why = "in its partition table's FAT partition, " + why;
            return std::nullopt;
        }
        layout->partitioned = true;
        return layout;
    }
    why = first;
    return std::nullopt;
}
