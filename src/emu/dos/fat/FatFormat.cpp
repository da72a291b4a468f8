#include "emu/dos/fat/FatFormat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "emu/dos/fat/FatDirectoryEntry.h"

namespace {

struct DisketteFormat {
    int kilobytes;
    uint8_t sectorsPerCluster;
    uint16_t rootEntries, totalSectors;
    uint8_t media;
    uint16_t sectorsPerFat, sectorsPerTrack;
};

constexpr DisketteFormat Formats[] = {
    {360, 2, 112, 720, 0xFD, 2, 9},    {720, 2, 112, 1440, 0xF9, 3, 9},
    {1200, 1, 224, 2400, 0xF9, 7, 15}, {1440, 1, 224, 2880, 0xF0, 9, 18},
    {2880, 2, 240, 5760, 0xF0, 9, 36},
};

void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t value) {
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLong(std::vector<uint8_t>& b, size_t at, uint32_t value) {
    PutWord(b, at, value & 0xFFFF);
    PutWord(b, at + 2, value >> 16);
}

// The parameter block a volume's boot sector holds.
struct VolumeFormat {
    uint8_t sectorsPerCluster;
    uint16_t rootEntries;
    uint32_t totalSectors;
    uint8_t media;
    uint16_t sectorsPerFat, sectorsPerTrack, heads;
    uint32_t hiddenSectors;  // the sectors before the volume on its disk
    uint8_t driveNumber;     // 00h a diskette, 80h the first hard disk
};

// Writes the volume's boot sector, its two empty FATs and the label as the
// root directory's first entry into `disk` from `at`.
void WriteVolume(std::vector<uint8_t>& disk, size_t at, const VolumeFormat& f,
                 const std::string& label, const std::string& type) {
    uint8_t* boot = disk.data() + at;
    const uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::copy(std::begin(jump), std::end(jump), boot);
    const std::string maker = "VT3     ";
    std::copy(maker.begin(), maker.end(), boot + 3);
    PutWord(disk, at + 11, 512);
    boot[13] = f.sectorsPerCluster;
    PutWord(disk, at + 14, 1);  // the boot sector alone is reserved
    boot[16] = 2;
    PutWord(disk, at + 17, f.rootEntries);
    if (f.totalSectors < 0x10000)
        PutWord(disk, at + 19, f.totalSectors);
    else
        PutLong(disk, at + 32, f.totalSectors);
    boot[21] = f.media;
    PutWord(disk, at + 22, f.sectorsPerFat);
    PutWord(disk, at + 24, f.sectorsPerTrack);
    PutWord(disk, at + 26, f.heads);
    PutLong(disk, at + 28, f.hiddenSectors);
    boot[36] = f.driveNumber;
    boot[38] = 0x29;  // the extended block: serial number, label, type
    PutWord(disk, at + 39, 0x0003);
    PutWord(disk, at + 41, 0x0716);
    const std::string name = (label + "           ").substr(0, 11);
    std::copy(name.begin(), name.end(), boot + 43);
    std::copy(type.begin(), type.end(), boot + 54);
    // Started from, the volume hands over to the next boot device.
    const uint8_t code[] = {0xCD, 0x18, 0xF4, 0xEB, 0xFD};
    std::copy(std::begin(code), std::end(code), boot + 62);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    for (int copy = 0; copy < 2; ++copy) {
        uint8_t* fat = boot + 512 * (1 + static_cast<size_t>(copy) * f.sectorsPerFat);
        fat[0] = f.media;
        fat[1] = 0xFF;
        fat[2] = 0xFF;
        if (type == "FAT16   ") fat[3] = 0xFF;
    }
    FatDirectoryEntry labelEntry;
    std::copy(name.begin(), name.end(), labelEntry.raw);
    labelEntry.raw[11] = FatAttribute::Label;
    uint16_t time, date;
    DosStampNow(time, date);
    labelEntry.SetStamp(time, date);
    std::copy(std::begin(labelEntry.raw), std::end(labelEntry.raw),
              boot + 512 * (1 + 2 * static_cast<size_t>(f.sectorsPerFat)));
}

// Through stdio, which the web module has anyway (streams would double its size).
bool WriteImage(const std::filesystem::path& file, const std::vector<uint8_t>& disk,
                std::string& why) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    const bool written = out && std::fwrite(disk.data(), 1, disk.size(), out) == disk.size();
    if (!out || std::fclose(out) != 0 || !written) {
        why = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

bool FormatDisketteImage(const std::filesystem::path& file, int kilobytes, const std::string& label,
                         std::string& why) {
    const DisketteFormat* f = nullptr;
    for (const DisketteFormat& each : Formats)
        if (each.kilobytes == kilobytes) f = &each;
    if (!f) {
        why = "no standard diskette holds " + std::to_string(kilobytes) + " KB";
        return false;
    }
    std::vector<uint8_t> disk(static_cast<size_t>(f->totalSectors) * 512);
    WriteVolume(disk, 0,
                VolumeFormat{f->sectorsPerCluster, f->rootEntries, f->totalSectors, f->media,
                             f->sectorsPerFat, f->sectorsPerTrack, 2, 0, 0x00},
                label, "FAT12   ");
    return WriteImage(file, disk, why);
}

bool FormatHardDiskImage(const std::filesystem::path& file, int megabytes, const std::string& label,
                         std::string& why) {
    if (megabytes < 8 || megabytes > 128) {
        why = "a hard-disk image of " + std::to_string(megabytes) + " MB is not made (8 to 128 MB)";
        return false;
    }
    // 16 heads and 63 sectors a track, whole cylinders; the partition
    // starts on the second head as DOS's FDISK puts it.
    constexpr uint32_t Heads = 16, Sectors = 63, First = Sectors;
    const uint32_t cylinders =
        static_cast<uint32_t>(megabytes) * 1024 * 1024 / 512 / (Heads * Sectors);
    const uint32_t diskSectors = cylinders * Heads * Sectors;
    const uint32_t volumeSectors = diskSectors - First;
    // The smallest cluster of 512 bytes and up that keeps FAT16 within its
    // 65,524 clusters.
    uint8_t perCluster = 1;
    while (volumeSectors / perCluster > 65524) perCluster = static_cast<uint8_t>(perCluster * 2);
    constexpr uint16_t RootEntries = 512;
    const uint32_t clusters = volumeSectors / perCluster;
    const uint16_t perFat = static_cast<uint16_t>(((clusters + 2) * 2 + 511) / 512);
    std::vector<uint8_t> disk(static_cast<size_t>(diskSectors) * 512);
    // The partition table: one active FAT16 primary partition, its ends in
    // cylinder/head/sector as well as in sectors from the start.
    uint8_t* entry = disk.data() + 446;
    const uint32_t last = cylinders - 1;
    entry[0] = 0x80;
    entry[1] = 1;  // head 1, sector 1, cylinder 0
    entry[2] = 1;
    entry[3] = 0;
    entry[4] = volumeSectors < 0x10000 ? 0x04 : 0x06;
    entry[5] = Heads - 1;
    entry[6] = static_cast<uint8_t>(Sectors | ((last >> 2) & 0xC0));
    entry[7] = static_cast<uint8_t>(last);
    PutLong(disk, 446 + 8, First);
    PutLong(disk, 446 + 12, volumeSectors);
    disk[510] = 0x55;
    disk[511] = 0xAA;
    WriteVolume(disk, static_cast<size_t>(First) * 512,
                VolumeFormat{perCluster, RootEntries, volumeSectors, 0xF8, perFat, Sectors, Heads,
                             First, 0x80},
                label, "FAT16   ");
    return WriteImage(file, disk, why);
}
