// Where a FAT12 or FAT16 volume keeps its parts inside a disk image: read
// from the boot sector's parameter block, found at the start of the image
// (a diskette) or through the partition table (a hard disk).
#pragma once

#include <stdint.h>

#include <functional>
#include <optional>
#include <string>

struct FatLayout {
    uint64_t volumeStart = 0;  // byte offset of the volume's boot sector in the image
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t reservedSectors = 0;
    uint32_t fatCount = 0;
    uint32_t rootEntries = 0;
    uint32_t totalSectors = 0;
    uint32_t sectorsPerFat = 0;
    uint8_t media = 0;
    int fatBits = 0;            // 12 or 16
    uint32_t clusterCount = 0;  // data clusters, numbered from 2
    bool partitioned = false;   // found through a partition table

    uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
    uint64_t FatOffset(uint32_t copy) const {
        return volumeStart +
               static_cast<uint64_t>(reservedSectors + copy * sectorsPerFat) * bytesPerSector;
    }
    uint64_t FatBytes() const { return static_cast<uint64_t>(sectorsPerFat) * bytesPerSector; }
    uint64_t RootOffset() const { return FatOffset(fatCount); }
    uint64_t RootBytes() const { return static_cast<uint64_t>(rootEntries) * 32; }
    uint64_t DataOffset() const {
        uint64_t rootSectors = (RootBytes() + bytesPerSector - 1) / bytesPerSector;
        return RootOffset() + rootSectors * bytesPerSector;
    }
    uint64_t ClusterOffset(uint32_t cluster) const {
        return DataOffset() + static_cast<uint64_t>(cluster - 2) * ClusterBytes();
    }
    // A diskette: no partition table and no more than a 2.88 MB disk holds.
    bool Diskette() const {
        return !partitioned && static_cast<uint64_t>(totalSectors) * bytesPerSector <= 2949120;
    }
};

// Reads `count` bytes at `offset` of the image; false when they are not all there.
using ImageReader = std::function<bool(uint64_t offset, uint8_t* buffer, size_t count)>;

// The layout of the image's FAT volume, or nothing with `why` saying what
// is not right. The FAT and the root directory must lie inside the image;
// clusters past its end are the reader's to refuse.
std::optional<FatLayout> ReadFatLayout(const ImageReader& read, uint64_t imageBytes,
                                       std::string& why);
