/*
 * Carries out DOS drive, directory, file, handle and console calls by passing them to the volumes
 * attached to drive letters. A name is typically tested as a device first, then made a full path,
 * then checked for an injected failure, and then handed to its volume. Opening or creating leaves
 * an entry in the handle table, which reading, writing, seeking and closing look up by number. The
 * current drive and one directory per drive are shared by the calls that resolve names. Host hooks
 * are told about a changed drive after the change has succeeded.
 */
#include "emu/dos/DosKernel.h"

#include <algorithm>
#include <cstring>

#include "emu/EmulatedPc.h"
#include "emu/dos/MemoryVolume.h"

namespace {

// Drive maps are keyed by capital letters, so lookups go through this first. Anything but a-z
// passes through unchanged.
char DriveLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// What the built-in interpreter's drive holds, so that COMSPEC and PATH name
// a file that exists.
std::shared_ptr<Volume> ShellVolume() {
    auto volume = MemoryVolume::Create(0);
    volume->PutFile(DosKernel::ShellPath, std::vector<uint8_t>{0xCD, 0x20});
    volume->SetReadOnlyVolume(true);
    return volume;
}

}  // namespace

// The order matters: drives first, then a root directory for each, because resolving the start
// path needs both. The program memory is built last, when the environment is complete.
DosKernel::DosKernel(EmulatedPc& pc) : pc_(pc) {
    const PcConfig& config = pc_.config();
    for (const auto& [letter, volume] : config.drives) {
        char d = DriveLetter(letter);
        // Entries with an odd letter or no volume are dropped, so a drive found in the map has a
        // volume behind it.
        if (d >= 'A' && d <= 'Z' && volume) drives_[d] = volume;
    }
    // A volume configured under the shell's letter takes precedence, and the built-in one is then
    // not made.
    if (!drives_.count(ShellDrive)) drives_[ShellDrive] = shellVolume_ = ShellVolume();
    for (const auto& [letter, volume] : drives_) directories_.emplace(letter, "\\");

    const std::string& start = config.start;
    // The drive is taken on its own, before the directory is checked: with a start of C:\GAMES and
    // no such directory, C: still becomes current and its directory stays the root.
    if (start.size() >= 2 && start[1] == ':' && DriveExists(DriveLetter(start[0])))
        currentDrive_ = DriveLetter(start[0]);
    DosPath where = Normalise(start);
    if (!where.error && DriveExists(where.drive) &&
        VolumeOf(where.drive)->DirectoryExists(where.path))
        directories_[where.drive] = where.path;

    // A variable given with an empty value is left out, so a test can run
    // the program with no COMSPEC at all.
    auto given = [&](const std::string& name) {
        // An empty value still counts as given. It suppresses the default here, and the loop below
        // then drops it, so the variable is absent altogether.
        return std::any_of(config.environment.begin(), config.environment.end(),
                           [&](const auto& v) { return UpperCase(v.first) == name; });
    };
    if (!given("PATH")) environment_.push_back({"PATH", "Z:\\"});
    if (!given("COMSPEC")) environment_.push_back({"COMSPEC", "Z:\\COMMAND.COM"});
    for (const auto& [name, value] : config.environment)
        if (!value.empty()) environment_.push_back({UpperCase(name), value});

    BuildProgramMemory();
}

// ---- Drives and paths. ----

bool DosKernel::DriveExists(char drive) const {
    return drives_.count(DriveLetter(drive)) != 0;
}

std::shared_ptr<Volume> DosKernel::VolumeOf(char drive) const {
    auto it = drives_.find(DriveLetter(drive));
    return it == drives_.end() ? nullptr : it->second;
}

bool DosKernel::SetCurrentDrive(char drive) {
    if (!DriveExists(drive)) return false;
    currentDrive_ = DriveLetter(drive);
    return true;
}

// Turns DOS numbering into a letter: 0 is the current drive, 1 is A, 3 is C. The result is 0 for a
// number above 26 or a drive that is not attached, which callers test as false.
char DosKernel::DriveOfNumber(uint8_t drive) const {
    if (drive > 26) return 0;
    const char letter = drive == 0 ? currentDrive_ : static_cast<char>('A' + drive - 1);
    return DriveExists(letter) ? letter : 0;
}

std::optional<std::string> DosKernel::CurrentDirectory(char drive) const {
    auto it = directories_.find(DriveLetter(drive));
    if (it == directories_.end()) return std::nullopt;
    return it->second;
}

// Gives the path parser the current drive and a lookup for each drive's directory, so relative
// names resolve against the drive they mention. The lookup yields nothing for an unattached drive.
DosPath DosKernel::Normalise(std::string_view text, bool wildcards) const {
    return NormaliseDosPath(
        text, currentDrive_, [this](char d) { return CurrentDirectory(d); }, wildcards);
}

std::optional<std::string> DosKernel::Variable(const std::string& name) const {
    for (const auto& [n, v] : environment_)
        if (n == name) return v;
    return std::nullopt;
}

// Lets a volume make a given DOS function fail for a given path. An empty result means the call
// goes ahead; a value is the error code to return.
std::optional<uint16_t> DosKernel::Injected(uint8_t function, const DosPath& path) const {
    auto volume = VolumeOf(path.drive);
    return volume ? volume->InjectedFailure(function, path.path) : std::nullopt;
}

// ---- Free space. ----

FreeSpace DosKernel::FatGeometry(uint64_t totalBytes, uint64_t freeBytes) {
    // For 1 GB there are 2097152 sectors. At 32 per cluster that makes 65536 clusters, still above
    // 65524, so the loop goes on to 64 and gets 32768. With half of it free, 16384 clusters are
    // available.
    const uint64_t bytesPerSector = 512;
    const uint64_t sectors = totalBytes / bytesPerSector;
    uint64_t perCluster;
    uint64_t maxClusters;
    if (totalBytes <= 16ull * 1024 * 1024) {
        perCluster = 1;
        maxClusters = 4084;  // a 12-bit FAT
    } else {
        perCluster = 4;
        maxClusters = 65524;  // a 16-bit FAT
    }
    while (perCluster < 64 && sectors / perCluster > maxClusters) perCluster *= 2;
    // Clusters stop growing at 64 sectors, so a larger volume is capped here and looks like just
    // under 2 GB. Free clusters are held to the same total, so free space cannot exceed the size.
    uint64_t clusters = std::min<uint64_t>(sectors / perCluster, 65524);
    uint64_t available = std::min<uint64_t>(freeBytes / (perCluster * bytesPerSector), clusters);
    return FreeSpace{static_cast<uint16_t>(perCluster), static_cast<uint16_t>(available),
                     static_cast<uint16_t>(bytesPerSector), static_cast<uint16_t>(clusters)};
}

FreeSpace DosKernel::GetFreeSpace(uint8_t drive) {
    const char letter = DriveOfNumber(drive);
    // FFFFh in AX is how DOS reports an invalid drive for this call.
    if (!letter) return FreeSpace{0xFFFF, 0, 0, 0};
    // Configured figures win over the volume's own, under the capital letter first and then the
    // small one. They apply just to attached drives, since an unknown one has already returned.
    const auto& overrides = pc_.config().freeSpace;
    auto overridden = overrides.find(letter);
    if (overridden == overrides.end())
        overridden = overrides.find(static_cast<char>(letter - 'A' + 'a'));
    if (overridden != overrides.end()) return overridden->second;
    auto volume = VolumeOf(letter);
    if (auto own = volume->OwnGeometry()) {
        // The volume keeps its fixed geometry, and its free cluster count is lowered to what
        // really fits: with 1 sector of 512 bytes per cluster, 10000 free bytes allow at most 19.
        // Both factors must be nonzero, as their product is the divisor.
        const uint64_t clusterBytes = static_cast<uint64_t>(own->ax) * own->cx;
        own->bx =
            static_cast<uint16_t>(std::min<uint64_t>(own->bx, volume->FreeBytes() / clusterBytes));
        return *own;
    }
    return FatGeometry(volume->TotalBytes(), volume->FreeBytes());
}

// ---- Devices. ----

std::optional<DosDevice> DosKernel::DeviceIn(std::string_view name, uint16_t& error) const {
    // An empty result means an ordinary name and leaves the error untouched. For a device name the
    // device is returned even when its path is bad, with the reason in the error, so callers must
    // look at both.
    auto device = DeviceNamed(name);
    if (!device) return std::nullopt;
    DosPath p = Normalise(WithoutDeviceColon(name));
    error = p.error;
    const std::string parent = ParentPath(p.path);
    VolumeEntry entry;
    // The directory in front of a device name has to exist, though the device is not in it: \X\NUL
    // needs \X. The root needs no lookup. Testing the error first matters, since VolumeOf gives
    // null for an unknown drive.
    if (!error && parent != "\\" &&
        (VolumeOf(p.drive)->Find(parent, entry) != 0 || !entry.directory))
        error = DosError::PathNotFound;
    return device;
}

DosResult DosKernel::OpenDevice(DosDevice device, uint8_t access) {
    int handle = FreeHandle();
    if (handle < 0) return DosFail(DosError::TooManyOpenFiles);
    auto open = std::make_unique<OpenFile>();
    // The name is copied before the device is moved into its handle below. Volume and file stay
    // unset for a device, which is why the handle calls test for one before touching either.
    open->path = device.name;
    open->access = access;
    open->device = std::make_unique<DeviceHandle>(std::move(device));
    handles_[handle] = std::move(open);
    return DosOk(static_cast<uint16_t>(handle));
}

// ---- Directories and names. ----

DosResult DosKernel::MakeDirectory(std::string_view name) {
    uint16_t deviceError = 0;
    // A device's name is taken in every directory.
    if (DeviceIn(name, deviceError))
        return DosFail(deviceError ? deviceError : DosError::AccessDenied);
    DosPath p = Normalise(name);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::MakeDirectory, p)) return DosFail(*e);
    if (uint16_t e = VolumeOf(p.drive)->MakeDirectory(p.path)) return DosFail(e);
    // Reached after the volume has accepted the change, so a failed call raises no notification.
    pc_.hooks().DriveChanged(p.drive);
    return DosOk();
}

DosResult DosKernel::ChangeDirectory(std::string_view name) {
    uint16_t deviceError = 0;
    // A device can't be a current directory, so the answer is the same whether or not its path is
    // valid.
    if (DeviceIn(name, deviceError)) return DosFail(DosError::PathNotFound);
    DosPath p = Normalise(name);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::ChangeDirectory, p)) return DosFail(*e);
    VolumeEntry entry;
    if (VolumeOf(p.drive)->Find(p.path, entry) != 0 || !entry.directory)
        return DosFail(DosError::PathNotFound);
    // The directory changes for the drive in the path, while the current drive stays: going to
    // D:\X from C: affects later relative names on D:. It is stored after the checks, so a failed
    // call keeps the old one.
    directories_[p.drive] = p.path;
    return DosOk();
}

DosResult DosKernel::Delete(std::string_view name) {
    uint16_t deviceError = 0;
    if (DeviceIn(name, deviceError))
        return DosFail(deviceError ? deviceError : DosError::AccessDenied);
    DosPath p = Normalise(name);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::DeleteFile, p)) return DosFail(*e);
    if (uint16_t e = VolumeOf(p.drive)->Delete(p.path)) return DosFail(e);
    pc_.hooks().DriveChanged(p.drive);
    return DosOk();
}

DosResult DosKernel::GetCurrentDirectory(uint8_t drive, char* path) {
    const char letter = DriveOfNumber(drive);
    if (!letter) return DosFail(DosError::InvalidDrive);
    // Stored directories start with a backslash that DOS leaves out: \GAMES\X is returned as
    // GAMES\X and the root as an empty string. The cut to 63 characters plus the closing zero fits
    // the 64-byte buffer callers must supply.
    std::string dir = directories_[letter].substr(1);
    dir = dir.substr(0, 63);
    std::memcpy(path, dir.c_str(), dir.size() + 1);
    return DosOk(0x0100);  // what DOS leaves in AX
}

// ---- Handles. ----

int DosKernel::FreeHandle() const {
    // Numbers below 5 belong to the standard handles, so files and devices start at 5. The lowest
    // free number is reused first, and -1 means the table is full.
    for (int h = 5; h < HandleLimit; ++h)
        if (!handles_[h]) return h;
    return -1;
}

// Shared by opening and creating. The callback does the volume's part, fills in the file and
// returns 0 or a DOS error.
template <typename OpenOnVolume>
DosResult DosKernel::NewHandle(const DosPath& p, uint8_t access, OpenOnVolume openOnVolume) {
    // A slot is looked for before the volume is touched; otherwise a create could change the disk
    // and then have no handle to return.
    int handle = FreeHandle();
    if (handle < 0) return DosFail(DosError::TooManyOpenFiles);
    auto open = std::make_unique<OpenFile>();
    open->volume = VolumeOf(p.drive);
    open->drive = p.drive;
    open->path = p.path;
    open->access = access;
    // The slot is filled after this succeeds. On failure the entry is released on return and the
    // handle number stays free.
    if (uint16_t e = openOnVolume(*open->volume, open->file)) return DosFail(e);
    handles_[handle] = std::move(open);
    return DosOk(static_cast<uint16_t>(handle));
}

// Gives null for a number out of range and for an empty slot, so one test in the callers covers
// both. The table keeps ownership, and the pointer is dead once the handle is closed.
DosKernel::OpenFile* DosKernel::HandleFile(uint16_t handle) {
    return handle < HandleLimit ? handles_[handle].get() : nullptr;
}

DosResult DosKernel::Create(std::string_view name, uint16_t attributes) {
    uint16_t deviceError = 0;
    if (auto device = DeviceIn(name, deviceError))
        return deviceError ? DosFail(deviceError) : OpenDevice(std::move(*device), 2);
    DosPath p = Normalise(name);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::CreateFile, p)) return DosFail(*e);
    if (attributes & 0x18) return DosFail(DosError::AccessDenied);  // a label or a directory
    // Access 2 means reading and writing, even for a file made read-only. Of the attributes, just
    // the read-only bit is passed on to the volume.
    DosResult made = NewHandle(p, 2, [&](Volume& volume, std::unique_ptr<VolumeFile>& file) {
        return volume.Create(p.path, attributes & 0x01, file);
    });
    // Remembered so that closing reports a changed drive even when nothing was written to the new
    // file.
    if (!made.carry) handles_[made.ax]->made = true;
    return made;
}

// Any entry of that name, file or directory, makes the name taken; the
// create itself is function 3Ch's, failures injected for it included.
DosResult DosKernel::CreateNew(std::string_view name, uint16_t attributes) {
    DosPath p = Normalise(name);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::CreateNewFile, p)) return DosFail(*e);
    VolumeEntry entry;
    // The test precedes Create, which on its own does not look for an existing entry.
    if (VolumeOf(p.drive)->Find(p.path, entry) == 0) return DosFail(DosError::FileExists);
    return Create(name, attributes);
}

// A file's word holds its drive (0 for A) and, until the handle first
// writes, bit 6; the standard handles are CON, then AUX and PRN.
DeviceInfo DosKernel::GetDeviceInfo(uint16_t handle) {
    uint16_t word;
    if (handle < 5) {
        word = DeviceInformation(handle < 3    ? DosDevice::Kind::Console
                                 : handle == 3 ? DosDevice::Kind::Serial
                                               : DosDevice::Kind::Printer);
    } else if (OpenFile* f = HandleFile(handle)) {
        // An untouched file on C: gives 2 | 40h = 42h, and 02h after its first write.
        word = f->device ? DeviceInformation(f->device->Device().kind)
                         : static_cast<uint16_t>((f->drive - 'A') | (f->written ? 0 : 0x40));
    } else {
        return DeviceInfo{DosError::InvalidHandle, 0, true};
    }
    return DeviceInfo{word, word, false};
}

// A device is found under its name in any directory, as DOS finds it. A
// pattern finds what the volume lists, which never holds hidden or system
// files; a plain name finds its entry whatever it is.
DosResult DosKernel::FindFirst(std::string_view name, uint16_t attributes, FindData& found) {
    // Clearing the result first also ends the name: at most 12 characters are copied, the length
    // of an 8.3 name, without a closing zero.
    found = FindData{};
    auto put = [&](const std::string& entryName, uint8_t attribute, uint64_t size) {
        found.attribute = attribute;
        // The size is split into two words: 70000 is 11170h, so the low word is 1170h and the high
        // word 1.
        found.sizeLow = static_cast<uint16_t>(size);
        found.sizeHigh = static_cast<uint16_t>(size >> 16);
        std::memcpy(found.name, entryName.c_str(), std::min<size_t>(entryName.size(), 12));
        return DosOk();
    };
    uint16_t deviceError = 0;
    if (auto device = DeviceIn(name, deviceError))
        return deviceError ? DosFail(deviceError) : put(device->name, 0x40, 0);
    DosPath p = Normalise(name, true);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::FindFirst, p)) return DosFail(*e);
    auto volume = VolumeOf(p.drive);
    const std::string parent = ParentPath(p.path), leaf = LastComponent(p.path);
    VolumeEntry entry;
    std::vector<VolumeEntry> entries;
    // A pattern needs its directory checked separately, so that a missing directory is told apart
    // from a pattern without matches.
    if (HasWildcards(leaf)) {
        if (parent != "\\" && (volume->Find(parent, entry) != 0 || !entry.directory))
            return DosFail(DosError::PathNotFound);
        entries = volume->List(parent, leaf);
    } else if (p.path != "\\") {  // the root itself is no entry
        // Just a missing path is reported as such. A missing file leaves the list empty and ends
        // in NoMoreFiles below.
        if (uint16_t e = volume->Find(p.path, entry)) {
            if (e == DosError::PathNotFound) return DosFail(e);
        } else {
            entry.name = leaf;
            entries.push_back(entry);
        }
    }
    for (const VolumeEntry& e : entries) {
        // Directories, hidden and system entries are found when the caller's attributes ask for
        // them (10h, 02h, 04h). Ordinary files match in any case, and being read-only excludes
        // nothing.
        if ((e.directory && !(attributes & 0x10)) || (e.hidden && !(attributes & 0x02)) ||
            (e.system && !(attributes & 0x04)))
            continue;
        const uint8_t attribute =
            static_cast<uint8_t>((e.directory ? 0x10 : 0x20) | (e.readOnly ? 0x01 : 0) |
                                 (e.hidden ? 0x02 : 0) | (e.system ? 0x04 : 0));
        // The first entry that passes the filter is the answer; the rest of the list is discarded.
        return put(e.name, attribute, e.size);
    }
    return DosFail(DosError::NoMoreFiles);
}

DosResult DosKernel::Open(std::string_view name, uint8_t mode) {
    // Bits 0-2 are the access (0 read, 1 write, 2 both) and bits 4-6 the sharing mode: 42h is both
    // with sharing 4. Sharing is checked for range but not kept, bit 3 must be clear and bit 7 is
    // ignored.
    uint8_t access = mode & 0x07, sharing = (mode >> 4) & 0x07;
    if (access > 2 || sharing > 4 || (mode & 0x08)) return DosFail(DosError::InvalidAccessCode);
    uint16_t deviceError = 0;
    if (auto device = DeviceIn(name, deviceError))
        return deviceError ? DosFail(deviceError) : OpenDevice(std::move(*device), access);
    DosPath p = Normalise(name);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::OpenFile, p)) return DosFail(*e);
    return NewHandle(p, access, [&](Volume& volume, std::unique_ptr<VolumeFile>& file) {
        return volume.Open(p.path, access != 0, file);
    });
}

DosResult DosKernel::Close(uint16_t handle) {
    // Closing a standard handle succeeds and does nothing, so console output through it keeps
    // working.
    if (handle < 5 && handle < HandleLimit) return DosOk();
    OpenFile* f = HandleFile(handle);
    if (!f) return DosFail(DosError::InvalidHandle);
    // An injected failure returns before the slot is cleared, so the handle remains open and can
    // be closed again.
    if (!f->device)
        if (auto e = f->volume->InjectedFailure(DosFunction::CloseFile, f->path))
            return DosFail(*e);
    // The drive letter is saved now because the reset destroys the entry. The hook then runs with
    // the file already released.
    const char changed = !f->device && (f->written || f->made) ? f->drive : 0;
    handles_[handle].reset();
    if (changed) pc_.hooks().DriveChanged(changed);
    return DosOk();
}

DosResult DosKernel::Read(uint16_t handle, void* buffer, uint16_t count) {
    OpenFile* f = HandleFile(handle);
    if (!f) return DosFail(DosError::InvalidHandle);
    if (f->access == 1) return DosFail(DosError::AccessDenied);
    if (f->device) return f->device->Read(*this, static_cast<uint8_t*>(buffer), count);
    if (auto e = f->volume->InjectedFailure(DosFunction::ReadFile, f->path)) return DosFail(*e);
    // Fewer bytes than asked for, down to 0 at the end of the file, count as success. The error is
    // checked before the position moves, so a failed read leaves it in place.
    size_t n = f->file->ReadAt(f->position, static_cast<uint8_t*>(buffer), count);
    if (uint16_t e = f->file->ReadError()) return DosFail(e);
    f->position += n;
    return DosOk(static_cast<uint16_t>(n));
}

DosResult DosKernel::Write(uint16_t handle, const void* buffer, uint16_t count) {
    // Standard output and error go straight to the screen without a table entry, byte by byte, so
    // control characters act there.
    if (handle == 1 || handle == 2) {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        for (uint16_t i = 0; i < count; ++i) Print(bytes[i]);
        return DosOk(count);
    }
    OpenFile* f = HandleFile(handle);
    if (!f) return DosFail(DosError::InvalidHandle);
    if (f->access == 0) return DosFail(DosError::AccessDenied);
    if (f->device) return f->device->Write(*this, static_cast<const uint8_t*>(buffer), count);
    if (auto e = f->volume->InjectedFailure(DosFunction::WriteFile, f->path)) return DosFail(*e);
    if (count == 0) {
        // A write of nothing counts as a write too: it clears bit 6 of the device word and makes
        // closing report the drive as changed.
        f->written = true;
        // A write of nothing sets the file's length to the position.
        if (uint16_t e = f->volume->Truncate(*f->file, f->position)) return DosFail(e);
        return DosOk(0);
    }
    // Set before the attempt, so even a write that then fails marks the handle as written.
    f->written = true;
    uint16_t error = 0;
    size_t stored =
        f->volume->Write(*f->file, f->position, static_cast<const uint8_t*>(buffer), count, error);
    // An error counts just when nothing was stored. After a partial write the caller gets the
    // shorter count as a success, and the position advances by that much.
    if (stored == 0 && error) return DosFail(error);
    f->position += stored;
    return DosOk(static_cast<uint16_t>(stored));
}

SeekResult DosKernel::Seek(uint16_t handle, uint8_t origin, uint32_t offset) {
    OpenFile* f = HandleFile(handle);
    if (!f) return SeekResult{DosError::InvalidHandle, 0, true};
    if (origin > 2) return SeekResult{DosError::InvalidFunction, 0, true};
    if (f->device) return SeekResult{0, 0, false};  // a device has no position
    uint32_t base = origin == 0   ? 0
                    : origin == 1 ? static_cast<uint32_t>(f->position)
                                  : static_cast<uint32_t>(f->file->Size());
    // The sum wraps at 32 bits, which makes negative offsets work: from position 100, FFFFFFF6h
    // (-10) gives 90. The file size is not a limit, so the position may lie past the end.
    uint32_t position = base + offset;
    f->position = position;
    return SeekResult{static_cast<uint16_t>(position), static_cast<uint16_t>(position >> 16),
                      false};
}

// ---- Console. ----

void DosKernel::Print(uint8_t ch) {
    // Console text and writes to handles 1 and 2 meet here, so the video BIOS handles scrolling,
    // tabs and the bell for both.
    pc_.video().Teletype(ch);
}

void DosKernel::Print(std::string_view text) {
    for (char c : text) Print(static_cast<uint8_t>(c));
}
