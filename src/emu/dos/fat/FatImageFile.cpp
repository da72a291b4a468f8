/*
 * Reads, writes and resizes one file inside a FAT disk image by way of its directory entry and
 * cluster chain. An operation fetches the entry through Entry, lists the chain's clusters from the
 * table and turns byte positions into cluster offsets. Writing and resizing share Grow, Store and
 * Trim, which keep the cluster list, the table and the entry copy in step; FlushTable and Save
 * then pass the results on. Growth flushes the table before the entry, while shrinking saves the
 * entry first. A file written aside takes the same path, with held_ standing in for the directory
 * slot until PlacedAt supplies one.
 */
#include "emu/dos/fat/FatImageFile.h"

#include <algorithm>
#include <cstring>

#include "emu/RunOutcome.h"
#include "emu/dos/DosPath.h"

namespace {

// A FAT file's size is a 32-bit number.
constexpr uint64_t MaxFileBytes = 0xFFFFFFFFu;

}  // namespace

// The name bytes are kept so that Entry can tell later whether the slot still holds this file.
FatImageFile::FatImageFile(std::shared_ptr<FatImage> image, FatImage::Slot slot,
                           const FatDirectoryEntry& entry)
    : image_(std::move(image)), slot_(slot) {
    std::memcpy(name_, entry.raw, sizeof name_);
}

FatImageFile::FatImageFile(std::shared_ptr<FatImage> image)
    : image_(std::move(image)), aside_(true) {
    std::memset(name_, 0, sizeof name_);
}

FatImageFile::~FatImageFile() {
    // Once PlacedAt has cleared aside_, a directory entry names the chain, and freeing it here
    // would destroy a live file. An aside file that never received data has no first cluster and
    // nothing to give back. RunStop is caught because an exception leaving a destructor ends the
    // process.
    if (aside_ && held_.FirstCluster()) {
        image_->Table().FreeChain(held_.FirstCluster());
        // An image whose writes fail stops the run by its next write.
        try {
            image_->FlushTable();
        } catch (const RunStop&) {
        }
    }
}

// From here on Entry and Save go to the slot instead of held_, and the destructor leaves the chain
// alone.
void FatImageFile::PlacedAt(FatImage::Slot slot, const FatDirectoryEntry& entry) {
    aside_ = false;
    slot_ = slot;
    std::memcpy(name_, entry.raw, sizeof name_);
}

uint16_t FatImageFile::Save(const FatDirectoryEntry& entry) {
    if (!aside_) return image_->WriteEntry(slot_, entry);
    held_ = entry;
    return 0;
}

bool FatImageFile::Entry(FatDirectoryEntry& entry) {
    if (aside_) {
        entry = held_;
        return true;
    }
    // Deleting a file overwrites the first byte of its name, so a handle still open on it fails
    // this comparison: Size then gives 0 and writes are refused.
    return image_->ReadEntry(slot_, entry) == 0 && std::memcmp(entry.raw, name_, sizeof name_) == 0;
}

uint64_t FatImageFile::Size() {
    FatDirectoryEntry entry;
    return Entry(entry) ? entry.FileSize() : 0;
}

size_t FatImageFile::ReadAt(uint64_t position, uint8_t* buffer, size_t count) {
    readError_ = 0;
    FatDirectoryEntry entry;
    if (!Entry(entry) || position >= entry.FileSize() || count == 0) return 0;
    // Clipped to the bytes left in the file, so n is at least 1 and the "- 1" that finds the last
    // cluster below cannot underflow.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, entry.FileSize() - position));
    const uint32_t clusterBytes = image_->Layout().ClusterBytes();
    const size_t first = static_cast<size_t>(position / clusterBytes);
    const size_t last = static_cast<size_t>((position + n - 1) / clusterBytes);
    std::vector<uint32_t> clusters;
    // Only the clusters up to the last one needed are walked, so damage further along does not
    // spoil this read. On an error the list still holds the clusters met before it, and the loop
    // below returns their bytes with readError_ set.
    readError_ =
        image_->Table().Chain(entry.FirstCluster(), clusters, static_cast<uint32_t>(last + 1));
    // A size that runs past the end of the chain is a damaged disk.
    if (!readError_ && clusters.size() <= last) readError_ = DosError::GeneralFailure;
    size_t done = 0;
    // With 1024-byte clusters, 1000 bytes at position 1500 span clusters 1 to 2 of the chain. The
    // first piece is 1024 - 476 = 548 bytes; if the two are neighbours on the disk, the other 452
    // join it in a single read.
    for (size_t i = first; i <= last && i < clusters.size();) {
        const uint64_t from = i == first ? position % clusterBytes : 0;
        const uint64_t at = image_->Layout().ClusterOffset(clusters[i]) + from;
        size_t piece = static_cast<size_t>(std::min<uint64_t>(clusterBytes - from, n - done));
        // Clusters that follow one another on the disk are read in one go.
        size_t next = i + 1;
        for (; next <= last && next < clusters.size() && clusters[next] == clusters[next - 1] + 1;
             ++next)
            piece += static_cast<size_t>(std::min<uint64_t>(clusterBytes, n - done - piece));
        if (image_->ReadBytes(at, buffer + done, piece) == 0) {
            done += piece;
            i = next;
            continue;
        }
        // Short of the whole run, as much of it as can be read.
        for (; i < next; ++i) {
            const uint64_t part = i == first ? position % clusterBytes : 0;
            const size_t bytes =
                static_cast<size_t>(std::min<uint64_t>(clusterBytes - part, n - done));
            if (uint16_t e = image_->ReadBytes(image_->Layout().ClusterOffset(clusters[i]) + part,
                                               buffer + done, bytes)) {
                readError_ = e;
                return done;
            }
            done += bytes;
        }
    }
    return done;
}

uint16_t FatImageFile::Store(const std::vector<uint32_t>& clusters, uint64_t position,
                             const uint8_t* bytes, size_t count) {
    const uint32_t clusterBytes = image_->Layout().ClusterBytes();
    // One cluster of zeros is enough: the joining of neighbouring clusters below is done only for
    // real bytes, so a zero piece never passes a cluster's end.
    std::vector<uint8_t> zeros(bytes ? 0 : std::min<size_t>(count, clusterBytes));
    size_t done = 0;
    while (done < count) {
        const uint64_t at = position + done;
        const uint64_t from = at % clusterBytes;
        size_t piece = static_cast<size_t>(std::min<uint64_t>(clusterBytes - from, count - done));
        // Bytes for clusters that follow one another on the disk go in one write.
        for (size_t i = static_cast<size_t>(at / clusterBytes);
             bytes && done + piece < count && i + 1 < clusters.size() &&
             clusters[i + 1] == clusters[i] + 1;
             ++i)
            piece += static_cast<size_t>(std::min<uint64_t>(clusterBytes, count - done - piece));
        const uint8_t* source = bytes ? bytes + done : zeros.data();
        if (uint16_t e = image_->WriteBytes(
                image_->Layout().ClusterOffset(clusters[at / clusterBytes]) + from, source, piece))
            return e;
        done += piece;
    }
    return 0;
}

// Returns 0 on a full disk too, with fewer clusters than asked for, so callers must work from
// clusters.size() and not from `count`. The entry's first cluster is set here because an empty
// file gets its first one this way.
uint16_t FatImageFile::Grow(FatDirectoryEntry& entry, std::vector<uint32_t>& clusters,
                            size_t count) {
    while (clusters.size() < count) {
        uint32_t added;
        if (uint16_t e =
                image_->AppendCluster(clusters.empty() ? 0 : clusters.back(), added, false))
            return e;
        if (added == 0) break;  // the disk is full
        clusters.push_back(added);
    }
    entry.SetFirstCluster(clusters.empty() ? 0 : clusters.front());
    return 0;
}

void FatImageFile::Trim(FatDirectoryEntry& entry, std::vector<uint32_t>& clusters, size_t count) {
    if (count >= clusters.size()) return;
    if (count == 0) {
        image_->Table().FreeChain(clusters.front());
        entry.SetFirstCluster(0);
    } else {
        // The last kept cluster is marked as the end before the rest is freed, so the shortened
        // chain never links to free clusters. The list still knows where the cut part starts after
        // its link is overwritten.
        image_->Table().Set(clusters[count - 1], image_->Table().EndMark());
        image_->Table().FreeChain(clusters[count]);
    }
    clusters.resize(count);
}

size_t FatImageFile::WriteAt(uint64_t position, const uint8_t* buffer, size_t count,
                             uint16_t& error) {
    if (!image_->Writable()) {
        error = DosError::WriteProtected;
        return 0;
    }
    FatDirectoryEntry entry;
    if (!Entry(entry)) {
        error = DosError::AccessDenied;
        return 0;
    }
    if (position >= MaxFileBytes) return 0;
    // Keeps the end of the write within 32 bits, so the size put in the entry is not cut off.
    count = static_cast<size_t>(std::min<uint64_t>(count, MaxFileBytes - position));
    // An entry without a first cluster counts as empty, whatever size it records.
    const uint64_t size = entry.FirstCluster() ? entry.FileSize() : 0;
    const uint32_t clusterBytes = image_->Layout().ClusterBytes();
    std::vector<uint32_t> clusters;
    if (entry.FirstCluster())
        if ((error = image_->Table().Chain(entry.FirstCluster(), clusters))) return 0;
    if (static_cast<uint64_t>(clusters.size()) * clusterBytes < size) {
        error = DosError::GeneralFailure;  // a size past the end of the chain
        return 0;
    }
    const uint64_t end = position + count;
    error = Grow(entry, clusters, static_cast<size_t>((end + clusterBytes - 1) / clusterBytes));
    const uint64_t covered = static_cast<uint64_t>(clusters.size()) * clusterBytes;
    // A write past the end fills the gap with zeros, not with what the
    // clusters held before.
    if (!error && position > size)
        error =
            Store(clusters, size, nullptr, static_cast<size_t>(std::min(position, covered) - size));
    // On a full disk only the part inside the chain is stored. With 512-byte clusters, 1000 bytes
    // at position 1000 need 4 clusters; if only 3 can be had, covered is 1536 and stored is 536.
    size_t stored =
        position < covered ? static_cast<size_t>(std::min<uint64_t>(count, covered - position)) : 0;
    if (!error && stored) error = Store(clusters, position, buffer, stored);
    if (error) stored = 0;
    const uint64_t newSize = stored ? std::max(size, position + stored) : size;
    entry.SetFileSize(static_cast<uint32_t>(newSize));
    // Clusters taken for bytes that did not get stored go back.
    Trim(entry, clusters, static_cast<size_t>((newSize + clusterBytes - 1) / clusterBytes));
    uint16_t time, date;
    DosStampNow(time, date);
    entry.SetStamp(time, date);
    entry.raw[11] |= FatAttribute::Archive;
    // The table goes first, so that the entry does not name clusters the image still shows as
    // free. If the flush fails the entry is not saved, and an earlier error is reported in
    // preference to this one.
    uint16_t saved = image_->FlushTable();
    if (!saved) saved = Save(entry);
    if (!error) error = saved;
    // A full disk stores fewer bytes, with no error of its own.
    return stored;
}

uint16_t FatImageFile::Resize(uint64_t size) {
    if (!image_->Writable()) return DosError::WriteProtected;
    FatDirectoryEntry entry;
    if (!Entry(entry)) return DosError::AccessDenied;
    size = std::min(size, MaxFileBytes);
    const uint64_t old = entry.FirstCluster() ? entry.FileSize() : 0;
    const uint32_t clusterBytes = image_->Layout().ClusterBytes();
    std::vector<uint32_t> clusters;
    if (entry.FirstCluster())
        if (uint16_t e = image_->Table().Chain(entry.FirstCluster(), clusters)) return e;
    if (static_cast<uint64_t>(clusters.size()) * clusterBytes < old)
        return DosError::GeneralFailure;
    // Rounded up to whole clusters: with 512-byte clusters, 1025 bytes keep 3, and 0 bytes keep
    // none.
    const size_t keep = static_cast<size_t>((size + clusterBytes - 1) / clusterBytes);
    if (size < old) {
        Trim(entry, clusters, keep);
        entry.SetFileSize(static_cast<uint32_t>(size));
        // The entry lets go of the clusters before the table frees them.
        if (uint16_t e = Save(entry)) return e;
        return image_->FlushTable();
    }
    if (size > old) {
        if (uint16_t e = Grow(entry, clusters, keep)) return e;
        // On a full disk the file grows only as far as its chain does, and that length, not the
        // one asked for, goes in the entry.
        const uint64_t reached =
            std::min<uint64_t>(size, static_cast<uint64_t>(clusters.size()) * clusterBytes);
        if (uint16_t e = Store(clusters, old, nullptr, static_cast<size_t>(reached - old)))
            return e;
        entry.SetFileSize(static_cast<uint32_t>(reached));
    }
    if (uint16_t e = image_->FlushTable()) return e;
    return Save(entry);
}
