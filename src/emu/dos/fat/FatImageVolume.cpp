/*
 * Presents a FAT disk image as a drive by turning path operations into lookups and changes of
 * directory entries and cluster chains. Most of them start with Locate, which yields an entry and
 * its slot, or DirectoryCluster, which yields the directory to work in. DoOpen and DoCreateAside
 * hand out FatImageFile objects that share image_, so file data and directory changes go through
 * one table. Operations that change things keep an order: a chain is complete before an entry
 * names it, and an old chain is freed only after its entry has let go of it.
 */
#include "emu/dos/fat/FatImageVolume.h"

#include "emu/dos/DosPath.h"
#include "emu/dos/fat/FatImageFile.h"

namespace {

// A cluster of 0 makes an empty file, which takes its first cluster when it is first written.
FatDirectoryEntry NewEntry(const std::string& name, uint8_t attributes, uint32_t cluster) {
    FatDirectoryEntry entry;
    entry.SetName(name);
    entry.raw[11] = attributes;
    entry.SetFirstCluster(cluster);
    uint16_t time, date;
    DosStampNow(time, date);
    entry.SetStamp(time, date);
    return entry;
}

}  // namespace

std::shared_ptr<FatImageVolume> FatImageVolume::FromFile(const std::filesystem::path& file,
                                                         bool writable, std::string& why) {
    auto image = FatImage::Open(file, writable, why);
    if (!image) return nullptr;
    auto volume = std::make_shared<FatImageVolume>(std::move(image));
    // The image and the volume each keep their own mark, so a read-only image is also
    // write-protected as a drive.
    if (!writable) volume->SetWriteProtected();
    return volume;
}

FatImageVolume::FatImageVolume(std::shared_ptr<FatImage> image) : image_(std::move(image)) {
    image_->OnWriteFailure([this](int error, const std::string& what) {
        NoteHostFailure(error, image_->File().string(), what);
    });
}

void FatImageVolume::Reload() {
    // A table that cannot be read again stays as it was; the reads that
    // follow meet the same trouble and answer with it.
    image_->Reload();
}

void FatImageVolume::Space(uint64_t& total, uint64_t& free) {
    const FatLayout& l = image_->Layout();
    total = static_cast<uint64_t>(l.clusterCount) * l.ClusterBytes();
    // The count is kept up to date by the table as entries change, so asking for it does not scan
    // the table.
    free = static_cast<uint64_t>(image_->Table().FreeCount()) * l.ClusterBytes();
}

std::optional<FreeSpace> FatImageVolume::OwnGeometry() {
    const FatLayout& l = image_->Layout();
    // The counts fit 16 bits because FAT12 and FAT16 number their clusters with at most 16 bits.
    return FreeSpace{static_cast<uint16_t>(l.sectorsPerCluster),
                     static_cast<uint16_t>(image_->Table().FreeCount()),
                     static_cast<uint16_t>(l.bytesPerSector),
                     static_cast<uint16_t>(l.clusterCount)};
}

uint16_t FatImageVolume::DoFind(const std::string& path, VolumeEntry& entry) {
    FatImage::Located where;
    if (uint16_t e = image_->Locate(path, where)) return e;
    // The root has no directory entry of its own, so its answer is made up here: a directory with
    // an empty name.
    if (where.root) {
        entry = VolumeEntry{"", true, false, 0};
        return 0;
    }
    const bool directory = where.entry.IsDirectory();
    const uint8_t attributes = where.entry.Attributes();
    // The name comes from the path asked for, not from the entry. Hidden and system files are
    // found here and flagged, although DoList leaves them out.
    entry = VolumeEntry{LastComponent(path),
                        directory,
                        !directory && (attributes & FatAttribute::ReadOnly),
                        directory ? 0 : where.entry.FileSize(),
                        (attributes & FatAttribute::Hidden) != 0,
                        (attributes & FatAttribute::System) != 0};
    return 0;
}

std::vector<VolumeEntry> FatImageVolume::DoList(const std::string& directory) {
    std::vector<VolumeEntry> entries;
    uint32_t cluster;
    // A directory that cannot be found gives an empty list, which the caller cannot tell from a
    // directory with nothing in it.
    if (image_->DirectoryCluster(directory, cluster) != 0) return entries;
    image_->EachEntry(cluster, [&](const FatDirectoryEntry& e) {
        // DOS's searches pass over hidden and system files, as COPY does.
        if (e.Free() || (e.Attributes() & (FatAttribute::Hidden | FatAttribute::System))) return;
        const auto name = e.Name();
        if (!name) return;
        entries.push_back({*name, e.IsDirectory(),
                           !e.IsDirectory() && (e.Attributes() & FatAttribute::ReadOnly),
                           e.IsDirectory() ? 0 : e.FileSize()});
    });
    return entries;
}

uint16_t FatImageVolume::DoMakeDirectory(const std::string& path) {
    if (!image_->Writable()) return DosError::WriteProtected;
    uint32_t parent;
    if (uint16_t e = image_->DirectoryCluster(ParentPath(path), parent)) return e;
    uint32_t cluster;
    if (uint16_t e = image_->AppendCluster(0, cluster, true)) return e;
    if (cluster == 0) return DosError::AccessDenied;  // the disk is full
    FatDirectoryEntry self = NewEntry(".", FatAttribute::Directory, cluster);
    FatDirectoryEntry up = NewEntry("..", FatAttribute::Directory, parent);
    // The name bytes are written by hand to get a dot or two dots padded with spaces to all 11
    // places, with no split into name and extension.
    for (int i = 0; i < 11; ++i) self.raw[i] = up.raw[i] = ' ';
    self.raw[0] = up.raw[0] = up.raw[1] = '.';
    image_->Forget(cluster);
    // The new directory is whole, and its cluster taken, before its parent names it.
    uint16_t error = image_->WriteEntry({cluster, 0}, self);
    if (!error) error = image_->WriteEntry({cluster, 1}, up);
    if (!error) error = image_->FlushTable();
    FatImage::Slot slot;
    if (!error)
        error = image_->AddEntry(
            parent, NewEntry(LastComponent(path), FatAttribute::Directory, cluster), slot);
    // No parent entry names the cluster after a failure, so it is given back to keep it from
    // staying taken for good. The result of this flush is dropped so that the caller sees the
    // first error.
    if (error) {
        image_->Table().Set(cluster, 0);
        image_->FlushTable();
    }
    return error;
}

uint16_t FatImageVolume::DoDelete(const std::string& path) {
    if (!image_->Writable()) return DosError::WriteProtected;
    FatImage::Located where;
    if (uint16_t e = image_->Locate(path, where)) return e;
    if (where.root || where.entry.IsDirectory()) return DosError::AccessDenied;
    // Taken before the entry is written, because the chain is freed only after the image has
    // accepted the deleted mark. If that write fails, the file and its chain stay as they were.
    const uint32_t first = where.entry.FirstCluster();
    where.entry.raw[0] = FatDirectoryEntry::Deleted;
    if (uint16_t e = image_->WriteEntry(where.slot, where.entry)) return e;
    if (first) image_->Table().FreeChain(first);
    return image_->FlushTable();
}

uint16_t FatImageVolume::DoOpen(const std::string& path, bool create,
                                std::unique_ptr<VolumeFile>& file) {
    FatImage::Located where;
    uint16_t error = image_->Locate(path, where);
    if (error == 0) {
        if (where.root || where.entry.IsDirectory()) return DosError::AccessDenied;
        if (create) {
            // DOS empties the file it creates over: the entry first, so that
            // a kill in between leaves the old chain named by nothing.
            if (!image_->Writable()) return DosError::WriteProtected;
            // Remembered here because the entry loses its first cluster before the chain can be
            // freed.
            const uint32_t old = where.entry.FirstCluster();
            where.entry.SetFirstCluster(0);
            where.entry.SetFileSize(0);
            if (uint16_t e = image_->WriteEntry(where.slot, where.entry)) return e;
            if (old) image_->Table().FreeChain(old);
            if (uint16_t e = image_->FlushTable()) return e;
        }
    } else {
        // Only a missing file leads to creation; other errors, such as a damaged directory, go
        // back to the caller even when `create` is set.
        if (!create || error != DosError::FileNotFound) return error;
        if (!image_->Writable()) return DosError::WriteProtected;
        uint32_t parent;
        if (uint16_t e = image_->DirectoryCluster(ParentPath(path), parent)) return e;
        where.entry = NewEntry(LastComponent(path), FatAttribute::Archive, 0);
        // AddEntry fills in the slot that the new file object is bound to below.
        if (uint16_t e = image_->AddEntry(parent, where.entry, where.slot)) return e;
    }
    file = std::make_unique<FatImageFile>(image_, where.slot, where.entry);
    return 0;
}

// A path that cannot be found, and the root, count as not read-only.
bool FatImageVolume::StoredReadOnly(const std::string& path) {
    FatImage::Located where;
    return image_->Locate(path, where) == 0 && !where.root &&
           (where.entry.Attributes() & FatAttribute::ReadOnly);
}

// Identifies a file by the place of its directory entry, since an empty file has no cluster to go
// by. Directory 5 and index 3 give 0x0000000500000003 as the second number.
std::optional<std::pair<uint64_t, uint64_t>> FatImageVolume::FileIdentity(const std::string& path) {
    FatImage::Located where;
    if (image_->Locate(path, where) != 0 || where.root || where.entry.IsDirectory())
        return std::nullopt;
    // Kept apart from host files' (device, inode) pairs by the top bit.
    return std::pair<uint64_t, uint64_t>{
        image_->Identity() | 1ull << 63,
        static_cast<uint64_t>(where.slot.directory) << 32 | where.slot.index};
}

uint16_t FatImageVolume::DoCreateAside(const std::string& path, std::unique_ptr<VolumeFile>& file) {
    if (!image_->Writable()) return DosError::WriteProtected;
    uint32_t parent;
    // The parent is looked up only to refuse a path whose directory does not exist; its cluster is
    // not used. Nothing is put in the directory until DoPutInPlace.
    if (uint16_t e = image_->DirectoryCluster(ParentPath(path), parent)) return e;
    file = std::make_unique<FatImageFile>(image_);
    return 0;
}

// The target's entry takes the new chain in one write; its old chain goes after.
uint16_t FatImageVolume::DoPutInPlace(VolumeFile& file, const std::string& path) {
    // The cast is unchecked, so `file` must be one that DoCreateAside made.
    auto& aside = static_cast<FatImageFile&>(file);
    if (!image_->Writable()) return DosError::WriteProtected;
    FatImage::Located where;
    // Besides failures, `error` carries the choice made here down to the write: 0 replaces an
    // existing entry, FileNotFound adds a new one.
    uint16_t error = image_->Locate(path, where);
    FatDirectoryEntry entry;
    uint32_t old = 0;
    if (error == 0) {
        if (where.root || where.entry.IsDirectory()) return DosError::AccessDenied;
        // Starting from the existing entry keeps the target's name and attributes; only the stamp,
        // archive bit, first cluster and size change.
        entry = where.entry;
        old = entry.FirstCluster();
        uint16_t time, date;
        DosStampNow(time, date);
        entry.SetStamp(time, date);
        entry.raw[11] |= FatAttribute::Archive;
    } else if (error == DosError::FileNotFound) {
        entry = NewEntry(LastComponent(path), FatAttribute::Archive, 0);
    } else {
        return error;
    }
    // The new chain is already in the image's table at this point, because growing the aside file
    // flushes the table before held_ takes the result.
    entry.SetFirstCluster(aside.Held().FirstCluster());
    entry.SetFileSize(aside.Held().FileSize());
    if (error == 0) {
        error = image_->WriteEntry(where.slot, entry);
    } else {
        uint32_t parent;
        error = image_->DirectoryCluster(ParentPath(path), parent);
        if (!error) error = image_->AddEntry(parent, entry, where.slot);
    }
    if (error) return error;
    // Ownership passes only after the entry is written. On the error return above, the file is
    // still aside and its destructor frees the new chain, while the target keeps its old one.
    aside.PlacedAt(where.slot, entry);
    if (old) image_->Table().FreeChain(old);
    return image_->FlushTable();
}
