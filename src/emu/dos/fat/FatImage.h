// A disk image file holding a FAT12 or FAT16 volume: its layout, its table,
// its directories, and byte access that never reaches past the file's end.
// Nothing read from the image names a host file; only the image itself is
// ever opened.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/dos/fat/FatDirectoryEntry.h"
#include "emu/dos/fat/FatLayout.h"
#include "emu/dos/fat/FatTable.h"

class FatImage {
  public:
    // The image in `file`, opened for reading, or for writing as well; null
    // with `why` saying what is not right.
    static std::shared_ptr<FatImage> Open(const std::filesystem::path& file, bool writable,
                                          std::string& why);
    ~FatImage();
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    const FatLayout& Layout() const { return layout_; }
    FatTable& Table() { return table_; }
    bool Writable() const { return writable_; }
    const std::filesystem::path& File() const { return file_; }
    // What tells this image file apart from every other host file.
    uint64_t Identity() const { return identity_; }

    // 0, or a DOS error: outside the file, or (writing) a read-only image.
    uint16_t ReadBytes(uint64_t offset, uint8_t* buffer, size_t count);
    uint16_t WriteBytes(uint64_t offset, const uint8_t* buffer, size_t count);
    // Writes the changed part of the table into every copy.
    uint16_t FlushTable();
    // Takes a free cluster, ends the chain with it (after `previous`, when
    // not 0) and, for a directory, clears it. 0 in `cluster` on a full disk.
    uint16_t AppendCluster(uint32_t previous, uint32_t& cluster, bool clear);

    // A directory read whole: the root (cluster 0) or a cluster chain.
    struct Directory {
        uint32_t cluster = 0;
        std::vector<uint32_t> clusters;  // empty for the root
        std::vector<uint8_t> bytes;
        size_t Slots() const { return bytes.size() / FatDirectoryEntry::Size; }
        FatDirectoryEntry Slot(size_t i) const;
    };
    uint16_t ReadDirectory(uint32_t cluster, Directory& directory);
    uint64_t SlotOffset(const Directory& directory, size_t slot) const;

    // Where a path's entry lives. The root has no entry (`root` true).
    struct Located {
        bool root = false;
        uint64_t slotOffset = 0;
        FatDirectoryEntry entry;
    };
    // 0, 2 (no such name), 3 (a directory on the way is missing) or the
    // error of a damaged directory.
    uint16_t Locate(const std::string& path, Located& where);
    // The first cluster of the directory at `path` (0 for the root).
    uint16_t DirectoryCluster(const std::string& path, uint32_t& cluster);
    uint16_t ReadEntry(uint64_t slotOffset, FatDirectoryEntry& entry);
    uint16_t WriteEntry(uint64_t slotOffset, const FatDirectoryEntry& entry);
    // Puts `entry` into a free slot of the directory, growing a
    // subdirectory by a cluster when it is full.
    uint16_t AddEntry(uint32_t directoryCluster, const FatDirectoryEntry& entry,
                      uint64_t& slotOffset);

  private:
    FatImage(int fd, uint64_t bytes, bool writable, FatLayout layout, std::vector<uint8_t> fat);

    int fd_;
    uint64_t fileBytes_;
    bool writable_;
    FatLayout layout_;
    FatTable table_;
    std::filesystem::path file_;
    uint64_t identity_ = 0;
};
