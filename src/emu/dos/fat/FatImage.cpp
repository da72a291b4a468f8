/*
 * Reads and edits a FAT volume inside a host image file, using positioned reads and writes checked
 * against the file's size. Open reads the layout and one copy of the table; the object then keeps
 * the table and the directory indexes in memory. Path lookups start at the root, cluster 0, and go
 * through Index, which loads a directory when it is not held. An entry change goes to the file
 * first and then into the index, while table changes gather in memory until FlushTable writes them
 * out. Whoever links a cluster must therefore flush the table before writing an entry that depends
 * on it.
 */
#include "emu/dos/fat/FatImage.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "emu/RunOutcome.h"
#include "emu/dos/DosPath.h"

namespace {

// DOS keeps a directory to 65,536 entries; a longer chain is not read on.
constexpr size_t MaxDirectorySlots = 65536;

// pread may return fewer bytes than asked, so the loop goes on from what is done. It takes the
// offset as an argument and leaves the descriptor's own position alone.
bool ReadFully(int fd, uint64_t offset, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the end of the file; going round again on it would loop for ever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, uint64_t offset, const uint8_t* buffer, size_t count, int& error) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A pwrite that returns 0 sets no errno, so a full device is reported rather than a
            // stale code.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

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
    // Comparing with `bytes - offset` avoids a sum that could wrap on a damaged layout. With 1000
    // bytes, offset 900 and count 200, 200 exceeds the 100 left and the read is refused.
    auto read = [&](uint64_t offset, uint8_t* buffer, size_t count) {
        return offset <= bytes && count <= bytes - offset && ReadFully(fd, offset, buffer, count);
    };
    auto layout = ReadFatLayout(read, bytes, why);
    if (!layout) {
        ::close(fd);
        why = "not a FAT12 or FAT16 disk image: " + why;
        return nullptr;
    }
    // The table is loaded from copy 0; the other copies are written by FlushTable but not read
    // here.
    std::vector<uint8_t> fat(layout->FatBytes());
    if (!read(layout->FatOffset(0), fat.data(), fat.size())) {
        ::close(fd);
        why = "not a FAT12 or FAT16 disk image: its FAT lies past the end of the file";
        return nullptr;
    }
    // From here the image owns `fd` and its destructor closes it; the failing returns above close
    // it themselves.
    std::shared_ptr<FatImage> image(new FatImage(fd, bytes, writable, *layout, std::move(fat)));
    image->file_ = file;
    // The shift binds before the xor: device 1 with inode 5 gives 2^40 + 5.
    image->identity_ = static_cast<uint64_t>(st.st_ino) ^ static_cast<uint64_t>(st.st_dev) << 40;
    image->hostFile_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return image;
}

// A directory as the image holds it, and its names.
struct FatImage::Directory {
    std::vector<uint32_t> clusters;  // empty for the root
    std::vector<uint8_t> bytes;      // every slot
    uint32_t end = 0;                // the slot of the end mark, or Slots()
    uint32_t freeFrom = 0;           // no slot before it is free
    // A damaged directory may hold a name twice; the first slot is the one
    // seen, as a search from the start finds it.
    bool twice = false;
    std::unordered_map<FatNameKey, uint32_t, FatNameKeyHash> names;

    uint32_t Slots() const { return static_cast<uint32_t>(bytes.size() / FatDirectoryEntry::Size); }
    const uint8_t* At(uint32_t slot) const { return bytes.data() + slot * FatDirectoryEntry::Size; }
    FatDirectoryEntry Entry(uint32_t slot) const {
        FatDirectoryEntry entry;
        std::memcpy(entry.raw, At(slot), FatDirectoryEntry::Size);
        return entry;
    }
    // Enters the slot's name, if its entry yields a key. A name met in slots 3 and 9 stays mapped
    // to 3, whichever is entered first, and `twice` is set.
    void Name(uint32_t slot) {
        FatNameKey key;
        if (!Entry(slot).Key(key)) return;
        auto [it, fresh] = names.emplace(key, slot);
        if (!fresh) {
            twice = true;
            it->second = std::min(it->second, slot);
        }
    }
    // Scans up to the first entry starting with a zero byte. For used, deleted, used, zero it
    // leaves `end` at 3 and `freeFrom` at 1; with no free slot before the end mark, `freeFrom`
    // equals `end`.
    void Build() {
        names.clear();
        twice = false;
        end = Slots();
        freeFrom = end;
        for (uint32_t s = 0; s < Slots(); ++s) {
            if (At(s)[0] == 0) {
                end = s;
                break;
            }
            if (s < freeFrom && Entry(s).Free()) freeFrom = s;
            Name(s);
        }
        freeFrom = std::min(freeFrom, end);
    }
    // The slot takes `entry`, and the names follow.
    void Put(uint32_t slot, const FatDirectoryEntry& entry) {
        // Copied before the bytes are overwritten, since the old name is needed to take it out of
        // `names`.
        const FatDirectoryEntry old = Entry(slot);
        std::memcpy(bytes.data() + slot * FatDirectoryEntry::Size, entry.raw,
                    FatDirectoryEntry::Size);
        // Two cases need a full scan: with a name held twice, removing the first may uncover the
        // second, and an end mark written before `end` hides every name after it.
        if (twice || (slot < end && entry.EndOfDirectory())) {
            Build();
            return;
        }
        if (slot < end) {
            FatNameKey key;
            if (old.Key(key))
                if (auto it = names.find(key); it != names.end() && it->second == slot)
                    names.erase(it);
            Name(slot);
        } else if (slot == end && !entry.EndOfDirectory()) {
            // The end mark taken: whatever follows it up to the next is seen now.
            for (Name(end++); end < Slots() && At(end)[0] != 0; ++end) Name(end);
        }
        // `freeFrom` is a lower bound. Filling a slot does not raise it here; the search in
        // AddEntry does that.
        if (entry.Free()) freeFrom = std::min(freeFrom, slot);
    }
};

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

// The layout is kept as first read. The indexes go before the table is read, so they are gone even
// when that read fails, and the old table is replaced only on success, together with any changes
// not yet flushed.
uint16_t FatImage::Reload() {
    directories_.clear();
    indexedBytes_ = 0;
    struct stat st;
    // Has to come before ReadBytes, which checks its range against this size.
    if (::fstat(fd_, &st) == 0) fileBytes_ = static_cast<uint64_t>(st.st_size);
    std::vector<uint8_t> fat(layout_.FatBytes());
    if (uint16_t e = ReadBytes(layout_.FatOffset(0), fat.data(), fat.size())) return e;
    table_ = FatTable(layout_, std::move(fat));
    return 0;
}

uint16_t FatImage::ReadBytes(uint64_t offset, uint8_t* buffer, size_t count) {
    if (offset > fileBytes_ || count > fileBytes_ - offset) return DosError::SectorNotFound;
    return ReadFully(fd_, offset, buffer, count) ? 0 : DosError::SectorNotFound;
}

uint16_t FatImage::WriteBytes(uint64_t offset, const uint8_t* buffer, size_t count) {
    if (!writable_) return DosError::WriteProtected;
    // The image file never grows: what lies past its end is not on the disk.
    if (offset > fileBytes_ || count > fileBytes_ - offset) return DosError::SectorNotFound;
    // Counts down the writes still allowed: set to 2, two pass and the third fails. The decrement
    // at 0 wraps the unsigned counter, so it is put back to 0 and later writes fail too.
    if (writesLeft_ && (*writesLeft_)-- == 0) {
        *writesLeft_ = 0;
        return DosError::WriteFault;
    }
    ++writes_;
    int error = 0;
    // Repeating the whole write is harmless, as it puts the same bytes at the same offset. Once
    // `failed_` is set the host is not tried again.
    if (!failed_ &&
        (HostWrite(offset, buffer, count, error) || HostWrite(offset, buffer, count, error)))
        return 0;
    if (!failed_) {
        failed_ = true;
        const std::string what = writing_.empty() ? "data or a directory" : writing_;
        if (onWriteFailure_)
            onWriteFailure_(error, "bytes " + std::to_string(offset) + " to " +
                                       std::to_string(offset + count - 1) + " (" + what +
                                       "), where vt3 stopped the run");
    }
    // Leaves by exception, not by a return code, so callers' code after a failed write does not
    // run. The listener hears of the first failure only.
    throw RunStop{RunOutcome{RunOutcome::How::Exited, 1}};
}

bool FatImage::HostWrite(uint64_t offset, const uint8_t* buffer, size_t count, int& error) {
    const uint64_t attempt = tries_++;
    // Each try has its own number, so failing one write for good takes two: a count of 1 fails the
    // first try and lets the repeat through.
    if (failCount_ && attempt >= failFrom_ && attempt - failFrom_ < failCount_) {
        error = failError_;
        return false;
    }
    return WriteFully(fd_, offset, buffer, count, error);
}

uint16_t FatImage::FlushTable() {
    uint32_t from, to;
    // `from` and `to` are byte offsets within one copy, `to` exclusive; the same range goes into
    // every copy.
    if (!table_.Changes(from, to)) return 0;
    for (uint32_t copy = 0; copy < layout_.fatCount; ++copy) {
        writing_ = "copy " + std::to_string(copy + 1) + " of the table";
        const uint16_t e =
            WriteBytes(layout_.FatOffset(copy) + from, table_.Bytes().data() + from, to - from);
        writing_.clear();
        if (e) return e;
    }
    // Reached once all copies are written. An earlier return leaves the range marked as changed,
    // so the next flush writes it again.
    table_.ChangesWritten();
    return 0;
}

uint16_t FatImage::AppendCluster(uint32_t previous, uint32_t& cluster, bool clear) {
    if (!writable_) return DosError::WriteProtected;
    cluster = table_.FindFree();
    if (cluster == 0) return 0;
    // The clearing is written before the table is touched, so an error here leaves the cluster
    // free. Old data left in it would be read as directory entries.
    if (clear) {
        std::vector<uint8_t> zeros(layout_.ClusterBytes());
        if (uint16_t e = WriteBytes(layout_.ClusterOffset(cluster), zeros.data(), zeros.size())) {
            cluster = 0;
            return e;
        }
    }
    // Both settings stay in memory until FlushTable; the caller decides when they reach the file.
    table_.Set(cluster, table_.EndMark());
    if (previous) table_.Set(previous, cluster);
    return 0;
}

uint16_t FatImage::Index(uint32_t cluster, Directory*& directory) {
    if (auto it = directories_.find(cluster); it != directories_.end()) {
        directory = it->second.get();
        return 0;
    }
    auto d = std::make_unique<Directory>();
    if (cluster == 0) {
        d->bytes.resize(layout_.RootBytes());
        if (uint16_t e = ReadBytes(layout_.RootOffset(), d->bytes.data(), d->bytes.size()))
            return e;
    } else {
        const uint32_t clusterBytes = layout_.ClusterBytes();
        // 65,536 entries of 32 bytes are 2 MiB, so clusters of 2,048 bytes allow a chain of 1,024.
        const uint32_t limit =
            static_cast<uint32_t>(MaxDirectorySlots * FatDirectoryEntry::Size / clusterBytes);
        if (uint16_t e = table_.Chain(cluster, d->clusters, std::max<uint32_t>(limit, 1))) return e;
        d->bytes.resize(d->clusters.size() * static_cast<size_t>(clusterBytes));
        for (size_t i = 0; i < d->clusters.size(); ++i)
            if (uint16_t e = ReadBytes(layout_.ClusterOffset(d->clusters[i]),
                                       d->bytes.data() + i * clusterBytes, clusterBytes))
                return e;
    }
    // The directories of a sound disk fit in its file; more than that are
    // chains of a damaged one that share their clusters, read again as needed.
    if (indexedBytes_ + d->bytes.size() > fileBytes_) {
        directories_.clear();
        indexedBytes_ = 0;
    }
    d->Build();
    indexedBytes_ += d->bytes.size();
    // The pointer stays good after the move below, because the map owns the directory through a
    // unique_ptr and its address does not change.
    directory = d.get();
    directories_[cluster] = std::move(d);
    return 0;
}

void FatImage::Forget(uint32_t directoryCluster) {
    auto it = directories_.find(directoryCluster);
    if (it == directories_.end()) return;
    // Keeps the total equal to the bytes held, which Index compares with the file's size.
    indexedBytes_ -= it->second->bytes.size();
    directories_.erase(it);
}

// The root is one contiguous area, while a subdirectory goes through its cluster list. With
// 2,048-byte clusters, slot 70 is at byte 2,240: cluster number 1 of the list, 192 bytes in.
uint64_t FatImage::SlotOffset(const Directory& directory, uint32_t slot) const {
    const uint64_t at = static_cast<uint64_t>(slot) * FatDirectoryEntry::Size;
    if (directory.clusters.empty()) return layout_.RootOffset() + at;
    const uint32_t clusterBytes = layout_.ClusterBytes();
    return layout_.ClusterOffset(directory.clusters[at / clusterBytes]) + at % clusterBytes;
}

// Each part is looked up in the directory found by the part before. For GAMES then RUN.COM, a
// missing GAMES gives PathNotFound and a missing RUN.COM gives FileNotFound. After an error
// `where` may still hold the last directory passed, so it is to be used only on 0.
uint16_t FatImage::Locate(const std::string& path, Located& where) {
    where = Located{};
    const auto parts = SplitPath(path);
    if (parts.empty()) {
        where.root = true;
        return 0;
    }
    uint32_t cluster = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        Directory* directory;
        if (uint16_t e = Index(cluster, directory)) return e;
        const auto found = directory->names.find(FatNameKey::Of(parts[i]));
        if (found == directory->names.end())
            return last ? DosError::FileNotFound : DosError::PathNotFound;
        where.slot = Slot{cluster, found->second};
        where.entry = directory->Entry(found->second);
        if (last) return 0;
        if (!where.entry.IsDirectory()) return DosError::PathNotFound;
        cluster = where.entry.FirstCluster();
        // A directory's chain starts at a data cluster; 0 would be the root
        // again, a directory that points into itself.
        if (!table_.InRange(cluster)) return DosError::GeneralFailure;
    }
    return 0;
}

uint16_t FatImage::DirectoryCluster(const std::string& path, uint32_t& cluster) {
    Located where;
    // Here the last part has to be a directory, so its absence counts as a missing path too.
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

uint16_t FatImage::ReadEntry(Slot slot, FatDirectoryEntry& entry) {
    Directory* directory;
    if (uint16_t e = Index(slot.directory, directory)) return e;
    if (slot.index >= directory->Slots()) return DosError::SectorNotFound;
    entry = directory->Entry(slot.index);
    return 0;
}

uint16_t FatImage::WriteEntry(Slot slot, const FatDirectoryEntry& entry) {
    Directory* directory;
    if (uint16_t e = Index(slot.directory, directory)) return e;
    if (slot.index >= directory->Slots()) return DosError::SectorNotFound;
    if (uint16_t e =
            WriteBytes(SlotOffset(*directory, slot.index), entry.raw, FatDirectoryEntry::Size))
        return e;
    // The index follows only after the write succeeded, so a refused write leaves it agreeing with
    // the file.
    directory->Put(slot.index, entry);
    return 0;
}

// Takes the first free slot, deleted or end mark, and grows the chain only when there is none. A
// full root, a directory at its limit and a full disk all give AccessDenied.
uint16_t FatImage::AddEntry(uint32_t directoryCluster, const FatDirectoryEntry& entry, Slot& slot) {
    if (!writable_) return DosError::WriteProtected;
    Directory* directory;
    if (uint16_t e = Index(directoryCluster, directory)) return e;
    slot.directory = directoryCluster;
    // The end mark is a free slot too, so the search ends there at the latest.
    for (uint32_t s = directory->freeFrom; s < directory->Slots(); ++s)
        if (directory->Entry(s).Free()) {
            // Slots passed over are in use, so the next search can start here.
            directory->freeFrom = s;
            slot.index = s;
            return WriteEntry(slot, entry);
        }
    directory->freeFrom = directory->Slots();
    // A full root directory cannot grow; DOS refuses the new name.
    if (directoryCluster == 0 || directory->Slots() >= MaxDirectorySlots)
        return DosError::AccessDenied;
    uint32_t added;
    if (uint16_t e = AppendCluster(directory->clusters.back(), added, true)) return e;
    if (added == 0) return DosError::AccessDenied;
    slot.index = directory->Slots();
    directory->clusters.push_back(added);
    // The new bytes are zero, like the cluster just cleared on disk. `end` still equals the old
    // slot count: with 32 slots full, the entry goes into slot 32 and Put moves `end` to 33.
    directory->bytes.resize(directory->bytes.size() + layout_.ClusterBytes());
    indexedBytes_ += layout_.ClusterBytes();
    // The cleared cluster joins the chain before an entry is written into it.
    if (uint16_t e = FlushTable()) return e;
    // Index finds this directory already held, so the grown copy is the one updated.
    return WriteEntry(slot, entry);
}

// Deleted entries and labels are visited too, so `visit` has to filter. It must not call anything
// that loads another directory, as that may drop the index being walked.
uint16_t FatImage::EachEntry(uint32_t directoryCluster,
                             const std::function<void(const FatDirectoryEntry&)>& visit) {
    Directory* directory;
    if (uint16_t e = Index(directoryCluster, directory)) return e;
    for (uint32_t s = 0; s < directory->end; ++s) visit(directory->Entry(s));
    return 0;
}
