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
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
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
    // Vectors the program saves and puts back; DOS's own handlers live in
    // its segment, which the program never enters.
    const uint16_t dosSegment = 0x0070;
    m.SetWord(0, 0x22 * 4, 0x0100);
    m.SetWord(0, 0x22 * 4 + 2, dosSegment);
    m.SetWord(0, 0x23 * 4, 0x0110);
    m.SetWord(0, 0x23 * 4 + 2, dosSegment);
    m.SetWord(0, 0x24 * 4, 0x0120);
    m.SetWord(0, 0x24 * 4 + 2, dosSegment);
    if (m.Word(0, 0) == 0 && m.Word(0, 2) == 0) {
        m.SetWord(0, 0, 0x0130);
        m.SetWord(0, 2, dosSegment);
    }

    // The environment block: NAME=VALUE strings, an empty one, then the
    // count word and the program's own path.
    uint16_t at = 0;
    const uint16_t room = uint16_t((ProgramSegment - EnvironmentSegment) * 16);
    auto put = [&](const std::string& s) {
        for (char c : s)
            if (at + 1 < room) m.SetByte(EnvironmentSegment, at++, uint8_t(c));
        if (at < room) m.SetByte(EnvironmentSegment, at++, 0);
    };
    for (const auto& [name, value] : environment_) put(name + "=" + value);
    put("");
    m.SetWord(EnvironmentSegment, at, 1);
    at = uint16_t(at + 2);
    std::string self =
        std::string(1, currentDrive_) + ":" + JoinPath(directories_[currentDrive_], "VT3.COM");
    put(self);

    // The PSP.
    const uint16_t psp = ProgramSegment;
    const uint16_t top = uint16_t(pc_.config().memoryKb * 64u - 1);
    for (uint16_t i = 0; i < 0x100; ++i) m.SetByte(psp, i, 0);
    m.SetByte(psp, 0x00, 0xCD);
    m.SetByte(psp, 0x01, 0x20);
    m.SetWord(psp, 0x02, top);
    m.SetByte(psp, 0x05, 0x9A);  // the far call into DOS of CP/M days
    m.SetWord(psp, 0x06, 0xFEF0);
    m.SetWord(psp, 0x08, 0xF01D);
    for (int v = 0; v < 3; ++v) {
        m.SetWord(psp, uint16_t(0x0A + v * 4), m.Word(0, uint16_t((0x22 + v) * 4)));
        m.SetWord(psp, uint16_t(0x0C + v * 4), m.Word(0, uint16_t((0x22 + v) * 4 + 2)));
    }
    m.SetWord(psp, 0x16, 0x0060);  // the parent: the shell that started the program
    const uint8_t jft[HandleLimit] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < HandleLimit; ++i) m.SetByte(psp, uint16_t(0x18 + i), jft[i]);
    m.SetWord(psp, 0x2C, EnvironmentSegment);
    m.SetWord(psp, 0x32, HandleLimit);
    m.SetWord(psp, 0x34, 0x0018);
    m.SetWord(psp, 0x36, psp);
    m.SetByte(psp, 0x50, 0xCD);
    m.SetByte(psp, 0x51, 0x21);
    m.SetByte(psp, 0x52, 0xCB);
    for (uint16_t fcb : {uint16_t(0x5C), uint16_t(0x6C)})
        for (uint16_t i = 1; i <= 11; ++i) m.SetByte(psp, uint16_t(fcb + i), ' ');
    m.SetByte(psp, 0x80, 0);
    m.SetByte(psp, 0x81, 0x0D);
    programParagraphs = uint16_t(top - psp);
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
    return FreeSpace{uint16_t(perCluster), uint16_t(available), uint16_t(bytesPerSector),
                     uint16_t(clusters)};
}

FreeSpace DosKernel::GetFreeSpace(uint8_t drive) {
    char letter = drive == 0 ? currentDrive_ : char('A' + drive - 1);
    if (drive > 26 || !DriveExists(letter)) return FreeSpace{0xFFFF, 0, 0, 0};
    auto overridden = pc_.config().freeSpace.find(letter);
    if (overridden == pc_.config().freeSpace.end())
        overridden = pc_.config().freeSpace.find(char(letter - 'A' + 'a'));
    if (overridden != pc_.config().freeSpace.end()) return overridden->second;
    auto volume = VolumeOf(letter);
    uint64_t total = 0, free = 0;
    volume->Space(total, free);
    return FatGeometry(total, volume->FreeBytes());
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
    char letter = drive == 0 ? currentDrive_ : char('A' + drive - 1);
    if (drive > 26 || !DriveExists(letter)) return Fail(DosError::InvalidDrive);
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
    int handle = FreeHandle();
    if (handle < 0) return Fail(DosError::TooManyOpenFiles);
    auto open = std::make_unique<OpenFile>();
    open->volume = VolumeOf(p.drive);
    open->path = p.path;
    open->access = 2;
    if (uint16_t e = open->volume->Create(p.path, attributes & 0x01, open->file)) return Fail(e);
    handles_[handle] = std::move(open);
    return Ok(uint16_t(handle));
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
    int handle = FreeHandle();
    if (handle < 0) return Fail(DosError::TooManyOpenFiles);
    auto open = std::make_unique<OpenFile>();
    open->volume = VolumeOf(p.drive);
    open->path = p.path;
    open->access = access;
    if (uint16_t e = open->volume->Open(p.path, access != 0, open->file)) return Fail(e);
    handles_[handle] = std::move(open);
    return Ok(uint16_t(handle));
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
    f->position += n;
    return Ok(uint16_t(n));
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
    return Ok(uint16_t(stored));
}

SeekResult DosKernel::Seek(uint16_t handle, uint8_t origin, uint32_t offset) {
    OpenFile* f = HandleFile(handle);
    if (!f) return SeekResult{DosError::InvalidHandle, 0, true};
    if (origin > 2) return SeekResult{DosError::InvalidFunction, 0, true};
    if (f->device) return SeekResult{0, 0, false};  // a device has no position
    uint32_t base = origin == 0   ? 0
                    : origin == 1 ? uint32_t(f->position)
                                  : uint32_t(f->file->Size());
    uint32_t position = base + offset;
    f->position = position;
    return SeekResult{uint16_t(position), uint16_t(position >> 16), false};
}

// ---- Memory and processes. ----

DosResult DosKernel::ResizeMemory(uint16_t segment, uint16_t paragraphs) {
    if (segment != ProgramSegment) return Fail(9);  // not a block this program owns
    uint16_t top = pc_.PeekWord(ProgramSegment, 0x02);
    if (paragraphs > top - ProgramSegment) return Fail(DosError::InsufficientMemory);
    programParagraphs = paragraphs;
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
    if (ext != ".COM" && ext != ".EXE") return Fail(0x0B);  // invalid format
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
    for (char c : text) Print(uint8_t(c));
}
