/*
 * Converts between the packed little-endian bytes of a directory entry and names, numbers and time
 * stamps. The setters change only their own bytes of `raw`, so attributes and the other fields
 * keep their values, and storing the entry is left to the caller.
 */
#include "emu/dos/fat/FatDirectoryEntry.h"

#include <stdlib.h>
#include <time.h>

#include "emu/dos/DosPath.h"

std::optional<std::string> FatDirectoryEntry::Name() const {
    // Long-name pieces carry attribute 0Fh, which includes the label bit, so this test drops them
    // too.
    if (Free() || (raw[11] & FatAttribute::Label)) return std::nullopt;
    std::string base(reinterpret_cast<const char*>(raw), 8),
        ext(reinterpret_cast<const char*>(raw + 8), 3);
    // A first byte of E5h would mark the slot deleted, so such a name is stored with 05h; SetName
    // does the reverse.
    if (static_cast<uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
    base = TrimTrailingBlanks(base);
    ext = TrimTrailingBlanks(ext);
    std::string name = ext.empty() ? base : base + "." + ext;
    // Only names the normaliser could give back are seen: nothing in an
    // entry can name another path.
    if (!IsValidShortName(name)) return std::nullopt;
    return UpperCase(name);
}

uint32_t FatDirectoryEntry::FileSize() const {
    // The top byte is widened before its shift, as 80h and up would overflow a signed int.
    return static_cast<uint32_t>(raw[28] | raw[29] << 8 | raw[30] << 16) |
           static_cast<uint32_t>(raw[31]) << 24;
}

void FatDirectoryEntry::SetName(const std::string& dosName) {
    std::string form = FcbForm(dosName);
    for (size_t i = 0; i < 11; ++i) raw[i] = static_cast<uint8_t>(form[i]);
    if (raw[0] == Deleted) raw[0] = 0x05;
}

// Only the low 16 bits are kept.
void FatDirectoryEntry::SetFirstCluster(uint32_t cluster) {
    raw[26] = static_cast<uint8_t>(cluster);
    raw[27] = static_cast<uint8_t>(cluster >> 8);
}

void FatDirectoryEntry::SetFileSize(uint32_t size) {
    for (int i = 0; i < 4; ++i) raw[28 + i] = static_cast<uint8_t>(size >> (8 * i));
}

void FatDirectoryEntry::SetStamp(uint16_t time, uint16_t date) {
    raw[22] = static_cast<uint8_t>(time);
    raw[23] = static_cast<uint8_t>(time >> 8);
    raw[24] = static_cast<uint8_t>(date);
    raw[25] = static_cast<uint8_t>(date >> 8);
}

void DosStampNow(uint16_t& time, uint16_t& date) {
    time_t now = ::time(nullptr);
    struct tm t;
    // A reproducible build gives its own time.
    if (const char* epoch = getenv("SOURCE_DATE_EPOCH")) {
        now = static_cast<time_t>(strtoll(epoch, nullptr, 10));
        gmtime_r(&now, &t);
    } else {
        localtime_r(&now, &t);
    }
    int year = t.tm_year + 1900;
    if (year < 1980) year = 1980;
    // Seven bits hold the year, 0 to 127 from 1980.
    if (year > 2107) year = 2107;
    // Seconds are halved to fit five bits: 13:45:30 gives 6DAFh.
    time = static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    date = static_cast<uint16_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}
