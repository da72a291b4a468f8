/*
 * Opens a host file as a FAT volume and moves bytes between it and the callers. Open reads the
 * layout and loads the first FAT copy into table_; from then on chains are followed and changed in
 * memory, and FlushTable carries the changes to the copies on disk. Directories are not kept:
 * ReadDirectory fetches them anew, and Locate walks a path by reading one directory per part. Code
 * that changes the table must call FlushTable afterwards, or the image file does not see the
 * change.
 */
#include "emu/dos/fat/FatImage.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "emu/dos/DosPath.h"

namespace {

// DOS keeps a directory to 65,536 entries; a longer chain is not read on.
constexpr size_t MaxDirectorySlots = 65536;

// pread may deliver fewer bytes than asked for, so the loop goes on from where the last call
// stopped. It takes its own offset and leaves the descriptor's position alone.
bool ReadFully(int fd, uint64_t offset, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // 0 means the end of the file; going on would loop forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The counterpart of ReadFully. When it fails partway, the bytes already written stay in the file.
bool WriteFully(int fd, uint64_t offset, const uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Until the FatImage exists, `fd` belongs to this function, so each early return after the open
// closes it.
std::shared_ptr<FatImage> FatImage::Open(const std::filesystem::path& file, bool writable,
                                         std::string& why) {
    int fd = ::open(file.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return nullptr;
    }
    const uint64_t bytes = static_cast<uint64_t>(st.st_size);
    // Compares `count` with what is left after `offset`, so no sum can wrap. With 1,000 bytes,
    // offset 990 and count 20 leave 10 and are refused.
    auto read = [&](uint64_t offset, uint8_t* buffer, size_t count) {
        return offset <= bytes && count <= bytes - offset && ReadFully(fd, offset, buffer, count);
    };
    auto layout = ReadFatLayout(read, bytes, why);
    if (!layout) {
        ::close(fd);
        why = "not a FAT12 or FAT16 disk image: " + why;
        return nullptr;
    }
    // Only copy 0 is read; the other copies are written by FlushTable but not consulted.
    std::vector<uint8_t> fat(layout->FatBytes());
    if (!read(layout->FatOffset(0), fat.data(), fat.size())) {
        ::close(fd);
        why = "not a FAT12 or FAT16 disk image: its FAT lies past the end of the file";
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. From here on the destructor closes
    // `fd`.
    std::shared_ptr<FatImage> image(new FatImage(fd, bytes, writable, *layout, std::move(fat)));
    image->file_ = file;
    // The shift binds tighter than the XOR: inode 5 on device 1 gives 0x10000000005. Opening the
    // same file twice gives the same value.
    image->identity_ = static_cast<uint64_t>(st.st_ino) ^ static_cast<uint64_t>(st.st_dev) << 40;
    return image;
}

// Takes over `fd`. Open fills in file_ and identity_ after this returns.
FatImage::FatImage(int fd, uint64_t bytes, bool writable, FatLayout layout,
                   std::vector<uint8_t> fat)
    : fd_(fd),
      fileBytes_(bytes),
      writable_(writable),
      layout_(layout),
      table_(layout, std::move(fat)) {}

FatImage::~FatImage() {
    ::close(fd_);
}

// fileBytes_ is the size found at opening. A range outside it and a failed host read give the same
// DOS error.
uint16_t FatImage::ReadBytes(uint64_t offset, uint8_t* buffer, size_t count) {
    if (offset > fileBytes_ || count > fileBytes_ - offset) return DosError::SectorNotFound;
    return ReadFully(fd_, offset, buffer, count) ? 0 : DosError::SectorNotFound;
}

uint16_t FatImage::WriteBytes(uint64_t offset, const uint8_t* buffer, size_t count) {
    if (!writable_) return DosError::WriteProtected;
    // The image file never grows: what lies past its end is not on the disk.
    if (offset > fileBytes_ || count > fileBytes_ - offset) return DosError::SectorNotFound;
    return WriteFully(fd_, offset, buffer, count) ? 0 : DosError::SectorNotFound;
}

// The changed range is half open and counted from the start of the table, so it fits each copy:
// from 3 to 6 writes three bytes at FatOffset(copy) + 3.
uint16_t FatImage::FlushTable() {
    uint32_t from, to;
    if (!table_.TakeChanges(from, to)) return 0;
    for (uint32_t copy = 0; copy < layout_.fatCount; ++copy)
        if (uint16_t e =
                WriteBytes(layout_.FatOffset(copy) + from, table_.Bytes().data() + from, to - from))
            return e;
    return 0;
}

// Changes the table in memory only; the caller flushes. Returning 0 does not mean a cluster was
// found, so callers must test `cluster` as well.
uint16_t FatImage::AppendCluster(uint32_t previous, uint32_t& cluster, bool clear) {
    if (!writable_) return DosError::WriteProtected;
    cluster = table_.FindFree();
    if (cluster == 0) return 0;
    // Zeros go to disk before the table is touched, so a failed write leaves the cluster free. In
    // a directory a zero first byte marks the end, and old contents would otherwise read as
    // entries.
    if (clear) {
        std::vector<uint8_t> zeros(layout_.ClusterBytes());
        if (uint16_t e = WriteBytes(layout_.ClusterOffset(cluster), zeros.data(), zeros.size())) {
            cluster = 0;
            return e;
        }
    }
    // Appending cluster 12 after 7 puts the end mark in entry 12 and 12 in entry 7.
    table_.Set(cluster, table_.EndMark());
    if (previous) table_.Set(previous, cluster);
    return 0;
}

// Returns a copy; changing it does not change `bytes`. `i` must be below Slots().
FatDirectoryEntry FatImage::Directory::Slot(size_t i) const {
    FatDirectoryEntry entry;
    std::memcpy(entry.raw, bytes.data() + i * FatDirectoryEntry::Size, FatDirectoryEntry::Size);
    return entry;
}

uint16_t FatImage::ReadDirectory(uint32_t cluster, Directory& directory) {
    directory = Directory{};
    directory.cluster = cluster;
    if (cluster == 0) {
        directory.bytes.resize(layout_.RootBytes());
        return ReadBytes(layout_.RootOffset(), directory.bytes.data(), directory.bytes.size());
    }
    // With 32-byte entries and 2,048-byte clusters the limit is 2,097,152 / 2,048 = 1,024
    // clusters. The bound also ends a chain that loops.
    const uint32_t clusterBytes = layout_.ClusterBytes();
    const uint32_t limit =
        static_cast<uint32_t>(MaxDirectorySlots * FatDirectoryEntry::Size / clusterBytes);
    if (uint16_t e = table_.Chain(cluster, directory.clusters, std::max<uint32_t>(limit, 1)))
        return e;
    directory.bytes.resize(directory.clusters.size() * static_cast<size_t>(clusterBytes));
    // Clusters may lie anywhere on the disk but are laid end to end here, so a slot's place in
    // `bytes` depends on its index alone.
    for (size_t i = 0; i < directory.clusters.size(); ++i)
        if (uint16_t e = ReadBytes(layout_.ClusterOffset(directory.clusters[i]),
                                   directory.bytes.data() + i * clusterBytes, clusterBytes))
            return e;
    return 0;
}

// Turns a slot index back into an image offset. With 2,048-byte clusters slot 70 is at byte 2,240,
// which is 192 bytes into clusters[1]. `directory` must come from ReadDirectory.
uint64_t FatImage::SlotOffset(const Directory& directory, size_t slot) const {
    const uint64_t at = slot * FatDirectoryEntry::Size;
    if (directory.cluster == 0) return layout_.RootOffset() + at;
    const uint32_t clusterBytes = layout_.ClusterBytes();
    return layout_.ClusterOffset(directory.clusters[at / clusterBytes]) + at % clusterBytes;
}

uint16_t FatImage::Locate(const std::string& path, Located& where) {
    where = Located{};
    const auto parts = SplitPath(path);
    if (parts.empty()) {
        where.root = true;
        return 0;
    }
    uint32_t cluster = 0;
    Directory directory;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (uint16_t e = ReadDirectory(cluster, directory)) return e;
        bool found = false;
        // Name() can be empty, and an empty optional equals no path part, so such slots are passed
        // over.
        for (size_t s = 0; s < directory.Slots(); ++s) {
            FatDirectoryEntry entry = directory.Slot(s);
            // Slots after the end mark were never used, and their bytes mean nothing.
            if (entry.EndOfDirectory()) break;
            if (entry.Name() != parts[i]) continue;
            where.slotOffset = SlotOffset(directory, s);
            where.entry = entry;
            found = true;
            break;
        }
        // For parts A, B, C a missing B is PathNotFound and a missing C is FileNotFound. DoOpen
        // and DoPutInPlace create a new entry only on the latter.
        if (!found) return last ? DosError::FileNotFound : DosError::PathNotFound;
        if (last) return 0;
        if (!where.entry.IsDirectory()) return DosError::PathNotFound;
        cluster = where.entry.FirstCluster();
        // A directory's chain starts at a data cluster; 0 would be the root
        // again, a directory that points into itself.
        if (!table_.InRange(cluster)) return DosError::GeneralFailure;
    }
    return 0;
}

// Here the last part must itself be a directory, so its absence is a missing path, not a missing
// file.
uint16_t FatImage::DirectoryCluster(const std::string& path, uint32_t& cluster) {
    Located where;
    if (uint16_t e = Locate(path, where))
        return e == DosError::FileNotFound ? DosError::PathNotFound : e;
    if (where.root) {
        cluster = 0;
        return 0;
    }
    if (!where.entry.IsDirectory()) return DosError::PathNotFound;
    cluster = where.entry.FirstCluster();
    return table_.InRange(cluster) ? 0 : DosError::GeneralFailure;
}

uint16_t FatImage::ReadEntry(uint64_t slotOffset, FatDirectoryEntry& entry) {
    return ReadBytes(slotOffset, entry.raw, FatDirectoryEntry::Size);
}

uint16_t FatImage::WriteEntry(uint64_t slotOffset, const FatDirectoryEntry& entry) {
    return WriteBytes(slotOffset, entry.raw, FatDirectoryEntry::Size);
}

// Uses the first free slot and writes the entry straight to disk, handing back its offset for
// later updates.
uint16_t FatImage::AddEntry(uint32_t directoryCluster, const FatDirectoryEntry& entry,
                            uint64_t& slotOffset) {
    if (!writable_) return DosError::WriteProtected;
    Directory directory;
    if (uint16_t e = ReadDirectory(directoryCluster, directory)) return e;
    for (size_t s = 0; s < directory.Slots(); ++s)
        if (directory.Slot(s).Free()) {
            slotOffset = SlotOffset(directory, s);
            return WriteEntry(slotOffset, entry);
        }
    // A full root directory cannot grow; DOS refuses the new name.
    if (directoryCluster == 0 || directory.Slots() >= MaxDirectorySlots)
        return DosError::AccessDenied;
    uint32_t added;
    // The new cluster is cleared, so the slots after the first one read as the end of the
    // directory.
    if (uint16_t e = AppendCluster(directory.clusters.back(), added, true)) return e;
    if (added == 0) return DosError::AccessDenied;
    // The longer chain is on disk before the entry is written into its new cluster.
    if (uint16_t e = FlushTable()) return e;
    slotOffset = layout_.ClusterOffset(added);
    return WriteEntry(slotOffset, entry);
}
