// A disk image file holding a FAT12 or FAT16 volume: its layout, its table,
// its directories, and byte access that never reaches past the file's end.
// Nothing read from the image names a host file; only the image itself is
// ever opened.
//
// Each directory is read once into an index of its entries by name, which
// every change to the directory keeps current, so that a lookup costs no
// reading. Changes reach the image in an order that a kill at any write
// leaves at most clusters that no entry names: an entry never names a
// cluster before the table has it, and a table frees no cluster before the
// entries naming it are gone.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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
    // The device and inode of the file opened.
    std::pair<uint64_t, uint64_t> HostFile() const { return hostFile_; }

    // Another program has written the image: its table is read again and
    // every directory's index dropped, to be read again when next used.
    uint16_t Reload();

    // 0, or a DOS error: outside the file, or (writing) a read-only image.
    uint16_t ReadBytes(uint64_t offset, uint8_t* buffer, size_t count);
    // A write the host fails is tried once more; failing again, it is told
    // to the failure's listener and the run is stopped (RunStop), as is
    // every later write: nothing more is written to an image in doubt.
    uint16_t WriteBytes(uint64_t offset, const uint8_t* buffer, size_t count);
    // Writes the changed part of the table into every copy, the first copy
    // whole before the second.
    uint16_t FlushTable();
    // Told of the write that failed: errno, and which bytes in words.
    void OnWriteFailure(std::function<void(int, const std::string&)> listener) {
        onWriteFailure_ = std::move(listener);
    }
    // Takes a free cluster, ends the chain with it (after `previous`, when
    // not 0) and, for a directory, clears it. 0 in `cluster` on a full disk.
    uint16_t AppendCluster(uint32_t previous, uint32_t& cluster, bool clear);

    // Where an entry lives: its directory, by first cluster (0 for the
    // root), and its slot there.
    struct Slot {
        uint32_t directory = 0;
        uint32_t index = 0;
    };
    // Where a path's entry lives. The root has no entry (`root` true).
    struct Located {
        bool root = false;
        Slot slot;
        FatDirectoryEntry entry;
    };
    // 0, 2 (no such name), 3 (a directory on the way is missing) or the
    // error of a damaged directory.
    uint16_t Locate(const std::string& path, Located& where);
    // The first cluster of the directory at `path` (0 for the root).
    uint16_t DirectoryCluster(const std::string& path, uint32_t& cluster);
    uint16_t ReadEntry(Slot slot, FatDirectoryEntry& entry);
    uint16_t WriteEntry(Slot slot, const FatDirectoryEntry& entry);
    // Puts `entry` into a free slot of the directory, growing a
    // subdirectory by a cluster when it is full.
    uint16_t AddEntry(uint32_t directoryCluster, const FatDirectoryEntry& entry, Slot& slot);
    // Each entry of the directory up to its end mark, in order.
    uint16_t EachEntry(uint32_t directoryCluster,
                       const std::function<void(const FatDirectoryEntry&)>& visit);
    // A cluster just taken for a new directory: what an index held of it
    // before (a damaged disk's) goes.
    void Forget(uint32_t directoryCluster);

    // For tests: the image file takes `writes` more writes and then none,
    // as if vt3 were killed there.
    void StopWritingAfter(uint64_t writes) { writesLeft_ = writes; }
    uint64_t Writes() const { return writes_; }
    // For tests: the host fails writes (tries included) number `first` to
    // `first + count - 1`, counted from 0, with `error`.
    void FailWrites(uint64_t first, uint64_t count, int error) {
        failFrom_ = first;
        failCount_ = count;
        failError_ = error;
    }

  private:
    struct Directory;
    FatImage(int fd, uint64_t bytes, bool writable, FatLayout layout, std::vector<uint8_t> fat);
    // The directory's index, read when it is not held. The pointer holds
    // until the next call, which may drop every index.
    uint16_t Index(uint32_t cluster, Directory*& directory);
    uint64_t SlotOffset(const Directory& directory, uint32_t slot) const;

    int fd_;
    uint64_t fileBytes_;
    bool writable_;
    FatLayout layout_;
    FatTable table_;
    std::filesystem::path file_;
    uint64_t identity_ = 0;
    std::pair<uint64_t, uint64_t> hostFile_;
    std::unordered_map<uint32_t, std::unique_ptr<Directory>> directories_;
    uint64_t indexedBytes_ = 0;
    uint64_t writes_ = 0;
    std::optional<uint64_t> writesLeft_;
    uint64_t tries_ = 0, failFrom_ = 0, failCount_ = 0;
    int failError_ = 0;
    bool failed_ = false;
    std::string writing_;  // what the write in hand is, for the failure's words
    std::function<void(int, const std::string&)> onWriteFailure_;
    bool HostWrite(uint64_t offset, const uint8_t* buffer, size_t count, int& error);
};
