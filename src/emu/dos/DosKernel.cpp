#include "emu/dos/DosKernel.h"

#include <algorithm>
#include <cstring>

#include "emu/EmulatedPc.h"
#include "emu/dos/interpreter/BuiltInShell.h"
#include "emu/dos/interpreter/CommandInterpreter.h"
#include "emu/dos/interpreter/CommandLine.h"

namespace {

DosResult Ok(uint16_t ax = 0) {
    return DosResult{ax, false};
}
DosResult Fail(uint16_t error) {
    return DosResult{error, true};
}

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

// Vectors the program saves and puts back; DOS's own handlers live in its
// segment, which the program never enters.
void SetDosVectors(Memory& m) {
    const uint16_t dosSegment = 0x0070;
    m.SetVector(0x22, FarPointer{0x0100, dosSegment});
    m.SetVector(0x23, FarPointer{0x0110, dosSegment});
    m.SetVector(0x24, FarPointer{0x0120, dosSegment});
    const FarPointer division = m.Vector(0x00);
    if (division.offset == 0 && division.segment == 0)
        m.SetVector(0x00, FarPointer{0x0130, dosSegment});
}

constexpr uint16_t EnvironmentParagraphs =
    DosKernel::ProgramSegment - DosKernel::EnvironmentSegment - 1;

// The memory block headers in front of the environment and the program, as
// DOS keeps them: kind, owner, size in paragraphs (the program's size is set
// with its PSP).
void PutBlockHeaders(Memory& m) {
    const uint16_t environment = DosKernel::EnvironmentSegment - 1;
    const uint16_t program = DosKernel::ProgramSegment - 1;
    m.SetByte(environment, 0, 'M');
    m.SetWord(environment, 1, DosKernel::ProgramSegment);
    m.SetWord(environment, 3, EnvironmentParagraphs);
    m.SetByte(program, 0, 'Z');
    m.SetWord(program, 1, DosKernel::ProgramSegment);
}

// The environment block: NAME=VALUE strings, an empty one, then the count
// word and the program's own path.
void PutEnvironment(Memory& m, const std::vector<std::pair<std::string, std::string>>& variables,
                    const std::string& self) {
    const uint16_t segment = DosKernel::EnvironmentSegment;
    const uint16_t room = static_cast<uint16_t>(EnvironmentParagraphs * 16);
    uint16_t at = 0;
    auto put = [&](const std::string& s) {
        for (char c : s)
            if (at + 1 < room) m.SetByte(segment, at++, static_cast<uint8_t>(c));
        if (at < room) m.SetByte(segment, at++, 0);
    };
    for (const auto& [name, value] : variables) put(name + "=" + value);
    put("");
    m.SetWord(segment, at, 1);
    at = static_cast<uint16_t>(at + 2);
    put(self);
}

}  // namespace

DosKernel::DosKernel(EmulatedPc& pc) : pc_(pc) {
    const PcConfig& config = pc_.config();
    for (const auto& [letter, volume] : config.drives) {
        char d = DriveLetter(letter);
        if (d >= 'A' && d <= 'Z' && volume) drives_[d] = volume;
    }
    if (!drives_.count(ShellDrive)) drives_[ShellDrive] = shellVolume_ = ShellVolume();
    for (const auto& [letter, volume] : drives_) directories_[letter] = "\\";

    const std::string& start = config.start;
    if (start.size() >= 2 && start[1] == ':' && DriveExists(DriveLetter(start[0])))
        currentDrive_ = DriveLetter(start[0]);
    DosPath where = Normalise(start);
    if (!where.error && DriveExists(where.drive) && VolumeOf(where.drive)->IsDirectory(where.path))
        directories_[where.drive] = where.path;

    // A variable given with an empty value is left out, so a test can run
    // the program with no COMSPEC at all.
    auto given = [&](const std::string& name) {
        return std::any_of(config.environment.begin(), config.environment.end(),
                           [&](const auto& v) { return UpperCase(v.first) == name; });
    };
    if (!given("PATH")) environment_.push_back({"PATH", "Z:\\"});
    if (!given("COMSPEC")) environment_.push_back({"COMSPEC", "Z:\\COMMAND.COM"});
    for (const auto& [name, value] : config.environment)
        if (!value.empty()) environment_.push_back({UpperCase(name), value});

    BuildProgramMemory();
}

void DosKernel::BuildProgramMemory() {
    Memory& m = pc_.memory();
    SetDosVectors(m);
    PutBlockHeaders(m);
    PutEnvironment(
        m, environment_,
        std::string(1, currentDrive_) + ":" + JoinPath(directories_[currentDrive_], "VT3.COM"));

    // The PSP.
    const uint16_t psp = ProgramSegment;
    const uint16_t top = static_cast<uint16_t>(pc_.config().memoryKb * 64u - 1);
    for (uint16_t i = 0; i < 0x100; ++i) m.SetByte(psp, i, 0);
    m.SetByte(psp, 0x00, 0xCD);
    m.SetByte(psp, 0x01, 0x20);
    m.SetWord(psp, 0x02, top);
    m.SetByte(psp, 0x05, 0x9A);  // the far call into DOS of CP/M days
    m.SetWord(psp, 0x06, 0xFEF0);
    m.SetWord(psp, 0x08, 0xF01D);
    for (int v = 0; v < 3; ++v) {
        const FarPointer saved = m.Vector(static_cast<uint8_t>(0x22 + v));
        m.SetWord(psp, static_cast<uint16_t>(0x0A + v * 4), saved.offset);
        m.SetWord(psp, static_cast<uint16_t>(0x0C + v * 4), saved.segment);
    }
    m.SetWord(psp, 0x16, 0x0060);  // the parent: the shell that started the program
    const uint8_t jft[HandleLimit] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < HandleLimit; ++i) m.SetByte(psp, static_cast<uint16_t>(0x18 + i), jft[i]);
    m.SetWord(psp, 0x2C, EnvironmentSegment);
    m.SetWord(psp, 0x32, HandleLimit);
    m.SetWord(psp, 0x34, 0x0018);
    m.SetWord(psp, 0x36, psp);
    m.SetByte(psp, 0x50, 0xCD);
    m.SetByte(psp, 0x51, 0x21);
    m.SetByte(psp, 0x52, 0xCB);
    for (uint16_t fcb : {static_cast<uint16_t>(0x5C), static_cast<uint16_t>(0x6C)})
        for (uint16_t i = 1; i <= 11; ++i) m.SetByte(psp, static_cast<uint16_t>(fcb + i), ' ');
    m.SetByte(psp, 0x80, 0);
    m.SetByte(psp, 0x81, 0x0D);
    programParagraphs = static_cast<uint16_t>(top - psp);
    m.SetWord(ProgramSegment - 1, 3, programParagraphs);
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

DosPath DosKernel::Normalise(std::string_view text, bool wildcards) const {
    return NormaliseDosPath(
        text, currentDrive_, [this](char d) { return CurrentDirectory(d); }, wildcards);
}

std::optional<std::string> DosKernel::Variable(const std::string& name) const {
    for (const auto& [n, v] : environment_)
        if (n == name) return v;
    return std::nullopt;
}

std::optional<uint16_t> DosKernel::Injected(uint8_t function, const DosPath& path) const {
    auto volume = VolumeOf(path.drive);
    return volume ? volume->InjectedFailure(function, path.path) : std::nullopt;
}

// ---- Free space. ----

FreeSpace DosKernel::FatGeometry(uint64_t totalBytes, uint64_t freeBytes) {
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
    uint64_t clusters = std::min<uint64_t>(sectors / perCluster, 65524);
    uint64_t available = std::min<uint64_t>(freeBytes / (perCluster * bytesPerSector), clusters);
    return FreeSpace{static_cast<uint16_t>(perCluster), static_cast<uint16_t>(available),
                     static_cast<uint16_t>(bytesPerSector), static_cast<uint16_t>(clusters)};
}

FreeSpace DosKernel::GetFreeSpace(uint8_t drive) {
    const char letter = DriveOfNumber(drive);
    if (!letter) return FreeSpace{0xFFFF, 0, 0, 0};
    const auto& overrides = pc_.config().freeSpace;
    auto overridden = overrides.find(letter);
    if (overridden == overrides.end())
        overridden = overrides.find(static_cast<char>(letter - 'A' + 'a'));
    if (overridden != overrides.end()) return overridden->second;
    auto volume = VolumeOf(letter);
    if (auto own = volume->OwnGeometry()) {
        const uint64_t clusterBytes = static_cast<uint64_t>(own->ax) * own->cx;
        own->bx =
            static_cast<uint16_t>(std::min<uint64_t>(own->bx, volume->FreeBytes() / clusterBytes));
        return *own;
    }
    return FatGeometry(volume->TotalBytes(), volume->FreeBytes());
}

// ---- Devices. ----

std::optional<DosDevice> DosKernel::DeviceIn(std::string_view name, uint16_t& error) const {
    auto device = DeviceNamed(name);
    if (!device) return std::nullopt;
    DosPath p = Normalise(WithoutDeviceColon(name));
    error = p.error;
    const std::string parent = ParentPath(p.path);
    VolumeEntry entry;
    if (!error && parent != "\\" &&
        (VolumeOf(p.drive)->Find(parent, entry) != 0 || !entry.directory))
        error = DosError::PathNotFound;
    return device;
}

DosResult DosKernel::OpenDevice(DosDevice device, uint8_t access) {
    int handle = FreeHandle();
    if (handle < 0) return Fail(DosError::TooManyOpenFiles);
    auto open = std::make_unique<OpenFile>();
    open->path = device.name;
    open->access = access;
    open->device = std::make_unique<DeviceHandle>(std::move(device));
    handles_[handle] = std::move(open);
    return Ok(static_cast<uint16_t>(handle));
}

// ---- Directories and names. ----

DosResult DosKernel::MakeDirectory(std::string_view name) {
    uint16_t deviceError = 0;
    // A device's name is taken in every directory.
    if (DeviceIn(name, deviceError))
        return Fail(deviceError ? deviceError : DosError::AccessDenied);
    DosPath p = Normalise(name);
    if (p.error) return Fail(p.error);
    if (auto e = Injected(0x39, p)) return Fail(*e);
    if (uint16_t e = VolumeOf(p.drive)->MakeDirectory(p.path)) return Fail(e);
    return Ok();
}

DosResult DosKernel::ChangeDirectory(std::string_view name) {
    uint16_t deviceError = 0;
    if (DeviceIn(name, deviceError)) return Fail(DosError::PathNotFound);
    DosPath p = Normalise(name);
    if (p.error) return Fail(p.error);
    if (auto e = Injected(0x3B, p)) return Fail(*e);
    VolumeEntry entry;
    if (VolumeOf(p.drive)->Find(p.path, entry) != 0 || !entry.directory)
        return Fail(DosError::PathNotFound);
    directories_[p.drive] = p.path;
    return Ok();
}

DosResult DosKernel::Delete(std::string_view name) {
    uint16_t deviceError = 0;
    if (DeviceIn(name, deviceError))
        return Fail(deviceError ? deviceError : DosError::AccessDenied);
    DosPath p = Normalise(name);
    if (p.error) return Fail(p.error);
    if (auto e = Injected(0x41, p)) return Fail(*e);
    if (uint16_t e = VolumeOf(p.drive)->Delete(p.path)) return Fail(e);
    return Ok();
}

DosResult DosKernel::GetCurrentDirectory(uint8_t drive, char* path) {
    const char letter = DriveOfNumber(drive);
    if (!letter) return Fail(DosError::InvalidDrive);
    std::string dir = directories_[letter].substr(1);
    dir = dir.substr(0, 63);
    std::memcpy(path, dir.c_str(), dir.size() + 1);
    return Ok(0x0100);  // what DOS leaves in AX
}

// ---- Handles. ----

int DosKernel::FreeHandle() const {
    for (int h = 5; h < HandleLimit; ++h)
        if (!handles_[h]) return h;
    return -1;
}

template <typename OpenOnVolume>
DosResult DosKernel::NewHandle(const DosPath& p, uint8_t access, OpenOnVolume openOnVolume) {
    int handle = FreeHandle();
    if (handle < 0) return Fail(DosError::TooManyOpenFiles);
    auto open = std::make_unique<OpenFile>();
    open->volume = VolumeOf(p.drive);
    open->path = p.path;
    open->access = access;
    if (uint16_t e = openOnVolume(*open->volume, open->file)) return Fail(e);
    handles_[handle] = std::move(open);
    return Ok(static_cast<uint16_t>(handle));
}

DosKernel::OpenFile* DosKernel::HandleFile(uint16_t handle) {
    return handle < HandleLimit ? handles_[handle].get() : nullptr;
}

DosResult DosKernel::Create(std::string_view name, uint16_t attributes) {
    uint16_t deviceError = 0;
    if (auto device = DeviceIn(name, deviceError))
        return deviceError ? Fail(deviceError) : OpenDevice(std::move(*device), 2);
    DosPath p = Normalise(name);
    if (p.error) return Fail(p.error);
    if (auto e = Injected(0x3C, p)) return Fail(*e);
    if (attributes & 0x18) return Fail(DosError::AccessDenied);  // a label or a directory
    return NewHandle(p, 2, [&](Volume& volume, std::unique_ptr<VolumeFile>& file) {
        return volume.Create(p.path, attributes & 0x01, file);
    });
}

// Any entry of that name, file or directory, makes the name taken; the
// create itself is function 3Ch's, failures injected for it included.
DosResult DosKernel::CreateNew(std::string_view name, uint16_t attributes) {
    DosPath p = Normalise(name);
    if (p.error) return Fail(p.error);
    if (auto e = Injected(0x5B, p)) return Fail(*e);
    VolumeEntry entry;
    if (VolumeOf(p.drive)->Find(p.path, entry) == 0) return Fail(DosError::FileExists);
    return Create(name, attributes);
}

DosResult DosKernel::Open(std::string_view name, uint8_t mode) {
    uint8_t access = mode & 0x07, sharing = (mode >> 4) & 0x07;
    if (access > 2 || sharing > 4 || (mode & 0x08)) return Fail(DosError::InvalidAccessCode);
    uint16_t deviceError = 0;
    if (auto device = DeviceIn(name, deviceError))
        return deviceError ? Fail(deviceError) : OpenDevice(std::move(*device), access);
    DosPath p = Normalise(name);
    if (p.error) return Fail(p.error);
    if (auto e = Injected(0x3D, p)) return Fail(*e);
    return NewHandle(p, access, [&](Volume& volume, std::unique_ptr<VolumeFile>& file) {
        return volume.Open(p.path, access != 0, file);
    });
}

DosResult DosKernel::Close(uint16_t handle) {
    if (handle < 5 && handle < HandleLimit) return Ok();
    OpenFile* f = HandleFile(handle);
    if (!f) return Fail(DosError::InvalidHandle);
    if (!f->device)
        if (auto e = f->volume->InjectedFailure(0x3E, f->path)) return Fail(*e);
    handles_[handle].reset();
    return Ok();
}

DosResult DosKernel::Read(uint16_t handle, void* buffer, uint16_t count) {
    OpenFile* f = HandleFile(handle);
    if (!f) return Fail(DosError::InvalidHandle);
    if (f->access == 1) return Fail(DosError::AccessDenied);
    if (f->device) return f->device->Read(*this, static_cast<uint8_t*>(buffer), count);
    if (auto e = f->volume->InjectedFailure(0x3F, f->path)) return Fail(*e);
    size_t n = f->file->ReadAt(f->position, static_cast<uint8_t*>(buffer), count);
    if (uint16_t e = f->file->ReadError()) return Fail(e);
    f->position += n;
    return Ok(static_cast<uint16_t>(n));
}

DosResult DosKernel::Write(uint16_t handle, const void* buffer, uint16_t count) {
    if (handle == 1 || handle == 2) {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        for (uint16_t i = 0; i < count; ++i) Print(bytes[i]);
        return Ok(count);
    }
    OpenFile* f = HandleFile(handle);
    if (!f) return Fail(DosError::InvalidHandle);
    if (f->access == 0) return Fail(DosError::AccessDenied);
    if (f->device) return f->device->Write(*this, static_cast<const uint8_t*>(buffer), count);
    if (auto e = f->volume->InjectedFailure(0x40, f->path)) return Fail(*e);
    if (count == 0) {
        // A write of nothing sets the file's length to the position.
        if (uint16_t e = f->volume->Truncate(*f->file, f->position)) return Fail(e);
        return Ok(0);
    }
    uint16_t error = 0;
    size_t stored =
        f->volume->Write(*f->file, f->position, static_cast<const uint8_t*>(buffer), count, error);
    if (stored == 0 && error) return Fail(error);
    f->position += stored;
    return Ok(static_cast<uint16_t>(stored));
}

SeekResult DosKernel::Seek(uint16_t handle, uint8_t origin, uint32_t offset) {
    OpenFile* f = HandleFile(handle);
    if (!f) return SeekResult{DosError::InvalidHandle, 0, true};
    if (origin > 2) return SeekResult{DosError::InvalidFunction, 0, true};
    if (f->device) return SeekResult{0, 0, false};  // a device has no position
    uint32_t base = origin == 0   ? 0
                    : origin == 1 ? static_cast<uint32_t>(f->position)
                                  : static_cast<uint32_t>(f->file->Size());
    uint32_t position = base + offset;
    f->position = position;
    return SeekResult{static_cast<uint16_t>(position), static_cast<uint16_t>(position >> 16),
                      false};
}

// ---- Memory and processes. ----

DosResult DosKernel::ResizeMemory(uint16_t segment, uint16_t paragraphs) {
    if (segment != ProgramSegment) return Fail(DosError::InvalidMemoryBlock);
    uint16_t top = pc_.PeekWord(ProgramSegment, 0x02);
    if (paragraphs > top - ProgramSegment) return Fail(DosError::InsufficientMemory);
    programParagraphs = paragraphs;
    pc_.memory().SetWord(ProgramSegment - 1, 3, paragraphs);
    return Ok(segment);
}

uint16_t DosKernel::FreeParagraphs() const {
    const uint32_t top = pc_.memory().Word(ProgramSegment, 0x02);
    const uint32_t used = uint32_t{ProgramSegment} + programParagraphs + childParagraphs_;
    return used >= top ? 0 : static_cast<uint16_t>(top - used);
}

bool DosKernel::ClaimChild(uint16_t paragraphs) {
    if (paragraphs > FreeParagraphs()) return false;
    childParagraphs_ += paragraphs;
    return true;
}

void DosKernel::ReleaseChild(uint16_t paragraphs) {
    childParagraphs_ -= std::min<uint32_t>(paragraphs, childParagraphs_);
}

DosResult DosKernel::Execute(std::string_view path, const uint8_t* commandTail) {
    uint16_t deviceError = 0;
    if (DeviceIn(path, deviceError))
        return Fail(deviceError ? deviceError : DosError::AccessDenied);
    DosPath p = Normalise(path);
    if (p.error) return Fail(p.error);
    if (auto e = Injected(0x4B, p)) return Fail(*e);
    VolumeEntry entry;
    if (uint16_t e = VolumeOf(p.drive)->Find(p.path, entry)) return Fail(e);
    if (entry.directory) return Fail(DosError::AccessDenied);

    std::string tail;
    if (commandTail) tail.assign(reinterpret_cast<const char*>(commandTail + 1), commandTail[0]);
    size_t cr = tail.find('\r');
    if (cr != std::string::npos) tail.resize(cr);

    if (auto started = RunIfBuiltInShell(*this, p, tail, true))
        return *started ? Fail(*started) : Ok();
    std::string name = LastComponent(p.path);
    std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    if (ext != ".COM" && ext != ".EXE") return Fail(DosError::InvalidFormat);
    // A command line handed over with /C is listed whoever carries it out:
    // the built-in interpreter, or a DOS program that COMSPEC names.
    std::string line;
    if (HandedCommandLine(tail, line)) pc_.hooks().CommandHanded(line);
    CommandInterpreter(*this).RunProgram(p, TrimLeading(tail));
    return Ok();
}

void DosKernel::Terminate(uint8_t code) {
    for (auto& h : handles_) h.reset();
    throw RunStop{RunOutcome{RunOutcome::How::Exited, code}};
}

// ---- Console. ----

void DosKernel::Print(uint8_t ch) {
    pc_.video().Teletype(ch);
}

void DosKernel::Print(std::string_view text) {
    for (char c : text) Print(static_cast<uint8_t>(c));
}
