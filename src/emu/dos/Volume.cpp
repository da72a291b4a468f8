/*
 * Puts the checks that stores share in front of their Do* methods. A call on a path first finds
 * out what the path names, then weighs read-only marks and the volume's read-only flag, and only
 * then reaches the store. Write, Truncate and CopyInto draw on one optional byte count, capacity_,
 * and deleting, emptying or shrinking a file gives bytes back to it. A copy runs through
 * CreateAside, then CopyInto as often as needed, then PutInPlace or Discard. PutFile, PutDirectory
 * and GetFile call the store directly, past these checks.
 */
#include "emu/dos/Volume.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "emu/dos/DosPath.h"

namespace {

// A path that cannot be normalised comes back empty, which callers such as PutFile and GetFile
// treat as naming nothing.
std::string Normalised(const std::string& dosPath) {
    auto p = NormaliseVolumePath(dosPath);
    return p ? *p : std::string();
}

}  // namespace

// ---- The checks every volume makes before its store is touched. ----

void Volume::NoteHostError(int error, bool writing, const std::string& path) {
    // Only these codes count as a refusal by the host. A missing file (ENOENT), for instance, is
    // dropped here because DOS has its own answer for it.
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EIO:
        case ENOSPC:
        case EDQUOT:
            break;
        default:
            return;
    }
    std::optional<HostRefusal>& first = writing ? writeRefusal_ : readRefusal_;
    if (!first) first = HostRefusal{error, path, ""};
}

bool Volume::MarkedReadOnly(const std::string& path) {
    // The set is searched by exact path, so its keys must be normalised like the paths the kernel
    // passes.
    return readOnlyFiles_.count(path) != 0 || StoredReadOnly(path);
}

uint16_t Volume::Find(const std::string& path, VolumeEntry& entry) {
    uint16_t error = DoFind(path, entry);
    // The store's own flag is kept and the marks can only add to it. Directories never get the
    // mark here.
    if (error == 0 && !entry.directory) entry.readOnly = entry.readOnly || MarkedReadOnly(path);
    return error;
}

std::vector<VolumeEntry> Volume::DoListMatching(const std::string& directory,
                                                const std::string& pattern) {
    auto entries = DoList(directory);
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [&](const VolumeEntry& e) { return !MatchesPattern(e.name, pattern); }),
        entries.end());
    return entries;
}

namespace {

// A store lists in its own order; DOS shows names in theirs. A name's first
// 16 bytes as two big-endian numbers sort as the string does, at a fraction
// of the string compares' cost (a COPY from a directory of 30,000 names
// sorts thousands); only names alike in all 16 are compared as strings.
std::vector<VolumeEntry> SortedByName(std::vector<VolumeEntry> entries) {
    struct Keyed {
        // at is the index into entries, so the sort moves small keys around and not whole entries.
        uint64_t high, low;
        uint32_t at;
    };
    std::vector<Keyed> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        uint64_t half[2] = {0, 0};
        for (size_t b = 0; b < name.size() && b < 16; ++b)
            half[b / 8] |= uint64_t{static_cast<unsigned char>(name[b])} << (56 - 8 * (b % 8));
        keys.push_back({half[0], half[1], static_cast<uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return entries[a.at].name < entries[b.at].name;
    });
    std::vector<VolumeEntry> sorted;
    sorted.reserve(entries.size());
    // Entries may be moved from only now, since the comparison above still reads their names.
    for (const Keyed& key : keys) sorted.push_back(std::move(entries[key.at]));
    return sorted;
}

}  // namespace

std::vector<VolumeEntry> Volume::List(const std::string& directory, const std::string& pattern) {
    auto entries = DoListMatching(directory, pattern);
    // Marks are looked up under the full path, so the directory is joined to each name. ListNames
    // skips this step.
    for (auto& e : entries)
        if (!e.directory) e.readOnly = e.readOnly || MarkedReadOnly(JoinPath(directory, e.name));
    return SortedByName(std::move(entries));
}

std::vector<VolumeEntry> Volume::ListNames(const std::string& directory,
                                           const std::string& pattern) {
    return SortedByName(DoListNames(directory, pattern));
}

bool Volume::SameFile(const std::string& path, Volume& other, const std::string& otherPath) {
    if (this == &other && path == otherPath) return true;
    auto mine = FileIdentity(path);
    // Testing mine first matters: two files without an identity would otherwise compare equal as
    // two empty optionals.
    return mine && mine == other.FileIdentity(otherPath);
}

uint16_t Volume::MakeDirectory(const std::string& path) {
    VolumeEntry entry;
    if (path == "\\") return DosError::AccessDenied;
    uint16_t found = DoFind(path, entry);
    // A name already taken, by a file or a directory, is AccessDenied. FileNotFound is the answer
    // for a free name and falls through to the making.
    if (found == 0 || found == DosError::AccessDenied) return DosError::AccessDenied;
    if (found == DosError::PathNotFound) return found;
    if (readOnlyVolume_) return refusedWrite_;
    return DoMakeDirectory(path);
}

uint16_t Volume::Delete(const std::string& path) {
    VolumeEntry entry;
    uint16_t found = Find(path, entry);
    if (found) return found;
    // The file's own state is judged before the volume's, so a missing or read-only file gives the
    // same error on a read-only volume as elsewhere.
    if (entry.directory || entry.readOnly) return DosError::AccessDenied;
    if (readOnlyVolume_) return refusedWrite_;
    uint16_t error = DoDelete(path);
    if (error == 0) {
        readOnlyFiles_.erase(path);
        // The size comes from the Find made before the delete; afterwards there is nothing left to
        // measure.
        if (capacity_) *capacity_ += entry.size;
    }
    return error;
}

uint16_t Volume::Create(const std::string& path, bool readOnly, std::unique_ptr<VolumeFile>& file) {
    VolumeEntry entry;
    uint16_t found = Find(path, entry);
    if (found == 0 && (entry.directory || entry.readOnly)) return DosError::AccessDenied;
    if (found != 0 && found != DosError::FileNotFound) return found;
    if (readOnlyVolume_) return refusedWrite_;
    uint16_t error = DoOpen(path, true, file);
    if (error) return error;
    // entry.size still holds the length from before DoOpen emptied the file, which is what becomes
    // free again.
    if (found == 0 && capacity_) *capacity_ += entry.size;
    // The mark is set after the open and Write does not look at it, so the creator can still fill
    // the file through this handle while later opens for writing are refused.
    if (readOnly) readOnlyFiles_.insert(path);
    return 0;
}

uint16_t Volume::Open(const std::string& path, bool forWriting, std::unique_ptr<VolumeFile>& file) {
    VolumeEntry entry;
    uint16_t found = Find(path, entry);
    if (found) return found;
    if (entry.directory) return DosError::AccessDenied;
    if (forWriting && entry.readOnly) return DosError::AccessDenied;
    // DOS opens a file on a write-protected disk for writing; only the
    // writes meet the protection.
    if (forWriting && readOnlyVolume_ && refusedWrite_ != DosError::WriteProtected)
        return refusedWrite_;
    return forWriting ? DoOpen(path, false, file) : DoOpenForReading(path, file);
}

size_t Volume::Write(VolumeFile& file, uint64_t position, const uint8_t* buffer, size_t count,
                     uint16_t& error) {
    error = 0;
    if (readOnlyVolume_) {
        error = refusedWrite_;
        return 0;
    }
    // Without a limit there is nothing to count, which saves asking for the size around each
    // write.
    if (!capacity_) {
        const size_t stored = count ? file.WriteAt(position, buffer, count, error) : 0;
        if (error) NoteWriteError(file);
        return stored;
    }
    uint64_t before = file.Size();
    uint64_t end = position + count;
    // Only bytes past the present end use up capacity; overwriting is free.
    uint64_t growth = end > before ? end - before : 0;
    if (growth > *capacity_) {
        // With 100 bytes stored and 10 left, writing 50 at 80 would grow the file by 30, which is
        // 20 over, so 30 are written and it ends at 110. If a gap before position alone exceeds
        // what is left, count becomes 0.
        uint64_t over = growth - *capacity_;
        count = over >= count ? 0 : static_cast<size_t>(count - over);
    }
    size_t stored = count ? file.WriteAt(position, buffer, count, error) : 0;
    if (error) NoteWriteError(file);
    uint64_t after = file.Size();
    // Charged by the growth measured, not the growth asked for, since the store may have taken
    // less. The min keeps the count from wrapping below zero.
    if (after > before) *capacity_ -= std::min(*capacity_, after - before);
    return stored;
}

uint16_t Volume::Truncate(VolumeFile& file, uint64_t size) {
    if (readOnlyVolume_) return refusedWrite_;
    uint64_t before = file.Size();
    // Growth beyond the limit is cut short without an error: 100 bytes with 10 left, asked to
    // become 200, become 110.
    if (capacity_ && size > before && size - before > *capacity_) size = before + *capacity_;
    uint16_t error = file.Resize(size);
    if (error) NoteWriteError(file);
    uint64_t after = file.Size();
    if (capacity_) {
        if (after < before)
            *capacity_ += before - after;
        else
            *capacity_ -= std::min(*capacity_, after - before);
    }
    return error;
}

uint16_t Volume::CreateAside(const std::string& path, AsideFile& aside) {
    VolumeEntry entry;
    uint16_t found = Find(path, entry);
    if (found == 0 && (entry.directory || entry.readOnly)) return DosError::AccessDenied;
    if (found != 0 && found != DosError::FileNotFound) return found;
    if (readOnlyVolume_) return refusedWrite_;
    // Clears whatever an earlier copy left in the struct, and closes a handle it still held.
    aside = AsideFile{};
    aside.path = path;
    aside.replaces = found == 0;
    aside.replaced = found == 0 ? entry.size : 0;
    uint16_t error = DoCreateAside(path, aside.file);
    // Any other answer, success included, is final. InvalidFunction alone means the store cannot
    // write aside.
    if (error != DosError::InvalidFunction) return error;
    aside.inPlace = true;
    error = DoOpen(path, true, aside.file);
    // Here the old file has already been emptied, so its bytes are given back at once. For a file
    // truly written aside they stay counted until PutInPlace.
    if (error == 0 && aside.replaces && capacity_) *capacity_ += aside.replaced;
    return error;
}

uint16_t Volume::PutInPlace(AsideFile& aside) {
    if (!aside.file) return DosError::InvalidHandle;
    // The bytes already stand under the target's name and the capacity was settled in CreateAside,
    // so closing the handle is all that remains.
    if (aside.inPlace) {
        aside.file.reset();
        return 0;
    }
    uint16_t error = DoPutInPlace(*aside.file, aside.path);
    if (error) {
        // A failed placement also ends the copy: its bytes return to the capacity and the handle
        // is closed, so the caller need not call Discard.
        Discard(aside);
        return error;
    }
    aside.file.reset();
    if (aside.replaces && capacity_) *capacity_ += aside.replaced;
    readOnlyFiles_.erase(aside.path);
    return 0;
}

void Volume::Discard(AsideFile& aside) {
    if (!aside.file) return;
    // The size must be asked for before the handle goes.
    if (capacity_) *capacity_ += aside.file->Size();
    aside.file.reset();  // a file written aside goes with its handle
    // An in-place target is itself the unfinished copy, so it is removed, after its handle has
    // been closed.
    if (aside.inPlace) DoDelete(aside.path);
}

// Pairs DoHold with DoRelease over the object's lifetime. It keeps a reference, so the volume must
// outlive the hold.
Volume::DirectoryHold::DirectoryHold(Volume& volume, std::string directory)
    : volume_(volume), directory_(std::move(directory)) {
    volume_.DoHold(directory_);
}

Volume::DirectoryHold::~DirectoryHold() {
    volume_.DoRelease(directory_);
}

uint64_t Volume::CopyInto(VolumeFile& source, uint64_t from, AsideFile& target, bool& full,
                          uint16_t& error) {
    full = false;
    error = 0;
    if (readOnlyVolume_) {
        error = refusedWrite_;
        return 0;
    }
    // The size at opening bounds the copy, so bytes added to the source since then are not taken.
    const uint64_t size = source.OpenedSize();
    if (from >= size || !target.file) return 0;
    uint64_t count = size - from;
    // With 100 bytes to copy and 60 left, count becomes 60 and full is set before the copy begins.
    if (capacity_ && count > *capacity_) {
        count = *capacity_;
        full = true;
    }
    uint64_t stored =
        count ? DoCopy(source, from, *target.file, target.size, count, full, error) : 0;
    if (error) NoteWriteError(*target.file);
    target.size += stored;
    // DoCopy goes to the store without passing through Write, so this is the one place its bytes
    // are charged.
    if (capacity_) *capacity_ -= std::min(*capacity_, stored);
    return stored;
}

uint16_t Volume::DoCreateAside(const std::string&, std::unique_ptr<VolumeFile>&) {
    return DosError::InvalidFunction;
}

uint16_t Volume::DoPutInPlace(VolumeFile&, const std::string&) {
    // PutInPlace does not get here for a store that also keeps the default DoCreateAside, because
    // aside.inPlace is then set.
    return DosError::InvalidFunction;
}

uint64_t Volume::DoCopy(VolumeFile& source, uint64_t from, VolumeFile& target, uint64_t at,
                        uint64_t count, bool& full, uint16_t& error) {
    // The buffer is at most 1 MiB, and no larger than the copy itself.
    std::vector<uint8_t> buffer(std::min<uint64_t>(count, 1u << 20));
    uint64_t done = 0;
    while (done < count) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), count - done));
        size_t got = source.ReadAt(from + done, buffer.data(), want);
        // A damaged disk stops the copy with its error, not as an end.
        if (got < want && source.ReadError()) error = source.ReadError();
        if (got == 0) break;
        uint16_t written = 0;
        size_t put = target.WriteAt(at + done, buffer.data(), got, written);
        done += put;
        if (written) error = written;
        if (put < got) {
            // A short write without an error means the disk is full; with one, the error tells the
            // reason and full is cleared.
            full = written == 0;
            break;
        }
        if (error) break;
    }
    return done;
}

uint64_t Volume::FreeBytes() {
    uint64_t total = 0, free = 0;
    Space(total, free);
    // The tighter of the store's own free space and the limit counts.
    return capacity_ ? std::min(free, *capacity_) : free;
}

uint64_t Volume::TotalBytes() {
    uint64_t total = 0, free = 0;
    Space(total, free);
    return total;
}

std::optional<uint16_t> Volume::InjectedFailure(uint8_t function, const std::string& path) const {
    // The first match in the order of the FailOperation calls decides, so a later one for the same
    // function and name has no effect.
    for (const auto& f : failures_)
        if (f.function == function &&
            (f.name.empty() || f.name == path || f.name == LastComponent(path)))
            return f.error;
    return std::nullopt;
}

void Volume::FailOperation(uint8_t dosFunction, std::string nameOrEmpty, uint16_t dosError) {
    std::string name;
    if (!nameOrEmpty.empty()) {
        // A name with a separator is kept as a whole path; one without is kept as a single name,
        // which InjectedFailure compares with the path's last component.
        if (nameOrEmpty.find_first_of("\\/") != std::string::npos)
            name = Normalised(nameOrEmpty);
        else
            name = ShortName(nameOrEmpty).value_or(UpperCase(nameOrEmpty));
    }
    failures_.push_back({dosFunction, name, dosError});
}

// ---- Setting a drive up and looking at it, past every fault. ----

void Volume::PutDirectory(const std::string& dosPath) {
    std::string path = Normalised(dosPath);
    if (path.empty()) return;
    std::string sofar;
    for (const auto& part : SplitPath(path)) {
        // For \A\B this tries \A and then \A\B, so each parent exists before its child. Whatever
        // already has the name is left alone.
        sofar += "\\" + part;
        VolumeEntry entry;
        if (DoFind(sofar, entry) != 0) DoMakeDirectory(sofar);
    }
}

void Volume::PutFile(const std::string& dosPath, std::vector<uint8_t> bytes) {
    std::string path = Normalised(dosPath);
    if (path.empty() || path == "\\") return;
    // The parents come first, as a store may create only the last component of a path.
    PutDirectory(ParentPath(path));
    std::unique_ptr<VolumeFile> file;
    if (DoOpen(path, true, file) != 0) return;
    uint16_t error = 0;
    if (!bytes.empty()) file->WriteAt(0, bytes.data(), bytes.size(), error);
}

void Volume::PutFile(const std::string& dosPath, const std::string& text) {
    PutFile(dosPath, std::vector<uint8_t>(text.begin(), text.end()));
}

std::optional<std::vector<uint8_t>> Volume::GetFile(const std::string& dosPath) {
    std::string path = Normalised(dosPath);
    VolumeEntry entry;
    if (path.empty() || DoFind(path, entry) != 0 || entry.directory) return std::nullopt;
    std::unique_ptr<VolumeFile> file;
    if (DoOpen(path, false, file) != 0) return std::nullopt;
    std::vector<uint8_t> bytes(file->Size());
    // Cut down to what was really read, in case the read stops short.
    if (!bytes.empty()) bytes.resize(file->ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

bool Volume::DirectoryExists(const std::string& dosPath) {
    std::string path = Normalised(dosPath);
    VolumeEntry entry;
    return !path.empty() && DoFind(path, entry) == 0 && entry.directory;
}

bool Volume::Exists(const std::string& dosPath) {
    std::string path = Normalised(dosPath);
    VolumeEntry entry;
    return !path.empty() && DoFind(path, entry) == 0;
}

std::vector<VolumeEntry> Volume::Entries(const std::string& dosDirectory) {
    std::string path = Normalised(dosDirectory);
    if (path.empty()) return {};
    // Goes through List, so the entries come sorted and with their read-only marks.
    return List(path);
}

void Volume::SetReadOnlyFile(const std::string& dosPath, bool readOnly) {
    std::string path = Normalised(dosPath);
    if (readOnly)
        readOnlyFiles_.insert(path);
    else
        readOnlyFiles_.erase(path);
}
