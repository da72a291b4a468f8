// One 32-byte entry of a FAT directory: its 8.3 name, attributes, first
// cluster, size and time stamp.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

namespace FatAttribute {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t System = 0x04;
constexpr uint8_t Label = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
}  // namespace FatAttribute

struct FatDirectoryEntry {
    static constexpr size_t Size = 32;
    static constexpr uint8_t Deleted = 0xE5;
    uint8_t raw[Size] = {};

    bool EndOfDirectory() const { return raw[0] == 0; }
    bool Free() const { return raw[0] == 0 || raw[0] == Deleted; }
    uint8_t Attributes() const { return raw[11]; }
    bool IsDirectory() const { return raw[11] & FatAttribute::Directory; }
    // The DOS name ("VXRUN.COM"); nothing for a free slot, a volume label,
    // a long-name piece, "." and "..", or a name DOS could not have made.
    std::optional<std::string> Name() const;
    uint32_t FirstCluster() const { return static_cast<uint32_t>(raw[26] | raw[27] << 8); }
    uint32_t FileSize() const;

    void SetName(const std::string& dosName);
    void SetFirstCluster(uint32_t cluster);
    void SetFileSize(uint32_t size);
    // Time and date in DOS's packed form.
    void SetStamp(uint16_t time, uint16_t date);
};

// The packed DOS time and date of now, local time (SOURCE_DATE_EPOCH, when
// set, in universal time).
void DosStampNow(uint16_t& time, uint16_t& date);
