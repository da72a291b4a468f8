// The emulated DOS kernel: drives, current directories, open files, the
// program's PSP and environment, and the built-in command interpreter.
#pragma once

#include <stdint.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/dos/DosDevices.h"
#include "emu/dos/DosPath.h"
#include "emu/dos/Volume.h"
#include "pc/Machine.h"

class EmulatedPc;

// The kernel's answers: AX with the carry clear, or a DOS error with it set.
inline DosResult DosOk(uint16_t ax = 0) {
    return DosResult{ax, false};
}
inline DosResult DosFail(uint16_t error) {
    return DosResult{error, true};
}

class DosKernel {
  public:
    // Where the program lives in the memory image.
    static constexpr uint16_t EnvironmentSegment = 0x0700;
    static constexpr uint16_t ProgramSegment = 0x0800;
    // The drive and path of the built-in command interpreter.
    static constexpr char ShellDrive = 'Z';
    static constexpr const char* ShellPath = "\\COMMAND.COM";
    static constexpr int HandleLimit = 20;  // the handles of one process, 0 to 4 taken

    explicit DosKernel(EmulatedPc& pc);

    // ---- The state DOS keeps system-wide. ----
    char CurrentDrive() const { return currentDrive_; }
    bool SetCurrentDrive(char drive);
    bool DriveExists(char drive) const;
    std::shared_ptr<Volume> VolumeOf(char drive) const;
    std::optional<std::string> CurrentDirectory(char drive) const;
    // Every DOS path goes through here.
    DosPath Normalise(std::string_view text, bool wildcards = false) const;
    const std::map<char, std::shared_ptr<Volume>>& Drives() const { return drives_; }
    // Whether `volume` is the built-in interpreter's own drive.
    bool IsShellVolume(const std::shared_ptr<Volume>& volume) const {
        return volume && volume == shellVolume_;
    }
    // The environment the program was given, in order.
    const std::vector<std::pair<std::string, std::string>>& Environment() const {
        return environment_;
    }
    std::optional<std::string> Variable(const std::string& name) const;

    // ---- The DOS functions. ----
    FreeSpace GetFreeSpace(uint8_t drive);
    DosResult MakeDirectory(std::string_view name);
    DosResult ChangeDirectory(std::string_view name);
    DosResult Create(std::string_view name, uint16_t attributes);
    DosResult CreateNew(std::string_view name, uint16_t attributes);
    DeviceInfo GetDeviceInfo(uint16_t handle);
    DosResult FindFirst(std::string_view name, uint16_t attributes, FindData& found);
    DosResult Open(std::string_view name, uint8_t mode);
    DosResult Close(uint16_t handle);
    DosResult Read(uint16_t handle, void* buffer, uint16_t count);
    DosResult Write(uint16_t handle, const void* buffer, uint16_t count);
    DosResult Delete(std::string_view name);
    SeekResult Seek(uint16_t handle, uint8_t origin, uint32_t offset);
    DosResult GetCurrentDirectory(uint8_t drive, char* path);
    DosResult ResizeMemory(uint16_t segment, uint16_t paragraphs);
    DosResult Execute(std::string_view path, const uint8_t* commandTail);
    [[noreturn]] void Terminate(uint8_t code);

    // ---- Memory the interpreters it starts take. ----
    // Paragraphs free above the program's block and the running children.
    uint16_t FreeParagraphs() const;
    // Takes `paragraphs` for a child; false (DOS error 8) when they are not free.
    bool ClaimChild(uint16_t paragraphs);
    void ReleaseChild(uint16_t paragraphs);
    // Interpreters running, the outermost first counted.
    int shellDepth = 0;
    // A Y to "Terminate batch job" ends every batch level; the outermost
    // interpreter clears it when it returns.
    bool batchJobEnded = false;

    // The break handler the program installed (int 23h), or null.
    void (*breakHandler)() = nullptr;
    // Paragraphs the program's memory block holds (changed by 4Ah).
    uint16_t programParagraphs = 0;

    // ---- The console, as DOS and the interpreter reach it. ----
    void Print(uint8_t ch);
    void Print(std::string_view text);
    EmulatedPc& pc() { return pc_; }

    // The answer a DOS FAT disk of these sizes gives to function 36h.
    static FreeSpace FatGeometry(uint64_t totalBytes, uint64_t freeBytes);

  private:
    struct OpenFile {
        std::shared_ptr<Volume> volume;
        char drive = 0;
        std::string path;
        std::unique_ptr<VolumeFile> file;
        uint64_t position = 0;
        uint8_t access = 0;  // 0 read, 1 write, 2 both
        bool written = false;
        bool made = false;                     // by Create or CreateNew
        std::unique_ptr<DeviceHandle> device;  // set for a device, with no volume
    };
    // The device `name` stands for, in a directory that exists; `error` is
    // set when the directory does not.
    std::optional<DosDevice> DeviceIn(std::string_view name, uint16_t& error) const;
    DosResult OpenDevice(DosDevice device, uint8_t access);
    std::optional<uint16_t> Injected(uint8_t function, const DosPath& path) const;
    int FreeHandle() const;
    // A new handle on `p`'s file, opened by `openOnVolume` (the volume's
    // Create or Open), or the error.
    template <typename OpenOnVolume>
    DosResult NewHandle(const DosPath& p, uint8_t access, OpenOnVolume openOnVolume);
    // The letter of a DOS drive number (0 the current drive, 1 A, ...), or 0
    // when there is no such drive.
    char DriveOfNumber(uint8_t drive) const;
    OpenFile* HandleFile(uint16_t handle);
    void BuildProgramMemory();

    EmulatedPc& pc_;
    std::map<char, std::shared_ptr<Volume>> drives_;
    std::map<char, std::string> directories_;
    std::shared_ptr<Volume> shellVolume_;
    char currentDrive_ = 'C';
    std::vector<std::pair<std::string, std::string>> environment_;
    std::array<std::unique_ptr<OpenFile>, HandleLimit> handles_{};
    uint32_t childParagraphs_ = 0;
};
