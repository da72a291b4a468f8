#include "emu/dos/fat/FatFormat.h"

#include <algorithm>
#include <fstream>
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
    const uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::copy(std::begin(jump), std::end(jump), disk.begin());
    const std::string maker = "VT3     ";
    std::copy(maker.begin(), maker.end(), disk.begin() + 3);
    PutWord(disk, 11, 512);
    disk[13] = f->sectorsPerCluster;
    PutWord(disk, 14, 1);  // the boot sector alone is reserved
    disk[16] = 2;
    PutWord(disk, 17, f->rootEntries);
    PutWord(disk, 19, f->totalSectors);
    disk[21] = f->media;
    PutWord(disk, 22, f->sectorsPerFat);
    PutWord(disk, 24, f->sectorsPerTrack);
    PutWord(disk, 26, 2);  // heads
    disk[38] = 0x29;       // the extended block: serial number, label, type
    PutWord(disk, 39, 0x0003);
    PutWord(disk, 41, 0x0716);
    std::string name = (label + "           ").substr(0, 11);
    std::copy(name.begin(), name.end(), disk.begin() + 43);
    const std::string type = "FAT12   ";
    std::copy(type.begin(), type.end(), disk.begin() + 54);
    // Started from, the diskette hands over to the next boot device.
    const uint8_t boot[] = {0xCD, 0x18, 0xF4, 0xEB, 0xFD};
    std::copy(std::begin(boot), std::end(boot), disk.begin() + 62);
    disk[510] = 0x55;
    disk[511] = 0xAA;
    for (int copy = 0; copy < 2; ++copy) {
        const size_t at = 512 * (1 + static_cast<size_t>(copy) * f->sectorsPerFat);
        disk[at] = f->media;
        disk[at + 1] = 0xFF;
        disk[at + 2] = 0xFF;
    }
    // The label again, as the root directory's first entry.
    FatDirectoryEntry labelEntry;
    std::copy(name.begin(), name.end(), labelEntry.raw);
    labelEntry.raw[11] = FatAttribute::Label;
    uint16_t time, date;
    DosStampNow(time, date);
    labelEntry.SetStamp(time, date);
    std::copy(std::begin(labelEntry.raw), std::end(labelEntry.raw),
              disk.begin() + 512 * (1 + 2 * static_cast<size_t>(f->sectorsPerFat)));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(disk.data()),
              static_cast<std::streamsize>(disk.size()));
    if (!out.flush()) {
        why = "cannot write " + file.string();
        return false;
    }
    return true;
}
