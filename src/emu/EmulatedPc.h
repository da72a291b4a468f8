// The emulated PC: the machine interface implemented natively over a 1 MB
// memory image, a video BIOS, a keyboard buffer, the adapter's ports, the
// timer and speaker, diskette drives, and a DOS kernel with its drives and
// built-in command interpreter. Time is virtual; nothing here sleeps.
#pragma once

#include <stdint.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/Adapters.h"
#include "emu/Devices.h"
#include "emu/Hooks.h"
#include "emu/Keyboard.h"
#include "emu/Memory.h"
#include "emu/RunOutcome.h"
#include "emu/VideoBios.h"
#include "emu/dos/DosKernel.h"
#include "emu/dos/Volume.h"
#include "pc/Machine.h"

struct PcConfig {
    AdapterSetup adapter;     // VGA alone unless chosen
    uint16_t memoryKb = 640;  // what int 12h reports
    // The AX word int 13h 04h returns for drives A and B (0000h: ready);
    // nullopt: no diskette drive there (carry set, AH unchanged).
    std::array<std::optional<uint16_t>, 2> floppyVerifyAx{};
    std::map<char, std::shared_ptr<Volume>> drives;  // 'A'..'Z'
    std::string start = "C:\\";                      // current drive and directory at start
    std::vector<std::pair<std::string, std::string>> environment;  // COMSPEC added unless set
    std::map<char, FreeSpace> freeSpace;  // int 21h 36h answers that override the volume's
    PcHooks* hooks = nullptr;             // null: a scripted run with the defaults
};

class EmulatedPc final : public Machine {
  public:
    explicit EmulatedPc(PcConfig config);
    // The devices hold references into the machine: it stays where it was built.
    EmulatedPc(const EmulatedPc&) = delete;
    EmulatedPc& operator=(const EmulatedPc&) = delete;

    // Runs `program` on this machine until it ends through DOS or a scripted
    // run runs out of keys. The machine keeps its state afterwards (screen,
    // drives), so a test can look at it and run again.
    RunOutcome Run(const std::function<void()>& program);

    Memory& memory() { return memory_; }
    Keyboard& keyboard() { return keyboard_; }
    VideoBios& video() { return video_; }
    Devices& devices() { return devices_; }
    DosKernel& dos() { return dos_; }
    PcHooks& hooks() { return *hooks_; }
    const PcConfig& config() const { return config_; }
    // The name the program last opened or created a file under, as it gave
    // it: what its error report's file number was about.
    const std::string& LastFileNamed() const { return lastFileNamed_; }

    // Machine: DOS (src/emu/dos/EmulatedPcDos.cpp).
    void DosDisplayOutput(uint8_t ch) override;
    ConsoleInput DosDirectConsoleInput() override;
    uint8_t DosDirectCharInput() override;
    uint8_t DosGetDefaultDrive() override;
    void DosSetVector(uint8_t number, FarPointer handler) override;
    FarPointer DosGetVector(uint8_t number) override;
    uint16_t DosVersion() override;
    FreeSpace DosGetFreeSpace(uint8_t drive) override;
    DosResult DosMakeDirectory(const char* name) override;
    DosResult DosChangeDirectory(const char* name) override;
    DosResult DosCreate(const char* name, uint16_t attributes) override;
    DosResult DosCreateNew(const char* name, uint16_t attributes) override;
    DeviceInfo DosGetDeviceInfo(uint16_t handle) override;
    DosResult DosFindFirst(const char* name, uint16_t attributes, FindData& found) override;
    DosResult DosOpen(const char* name, uint8_t mode) override;
    DosResult DosClose(uint16_t handle) override;
    DosResult DosRead(uint16_t handle, void* buffer, uint16_t count) override;
    DosResult DosWrite(uint16_t handle, const void* buffer, uint16_t count) override;
    DosResult DosDelete(const char* name) override;
    SeekResult DosSeek(uint16_t handle, uint8_t origin, uint32_t offset) override;
    DosResult DosGetCurrentDirectory(uint8_t drive, char* path) override;
    DosResult DosResizeMemory(uint16_t segment, uint16_t paragraphs) override;
    DosResult DosExecute(const char* path, const uint8_t* commandTail) override;
    [[noreturn]] void DosTerminate() override;
    uint16_t ProgramSegment() override;
    void InstallBreakHandler(void (*handler)()) override;

    // Machine: BIOS, memory, ports, time (src/emu/EmulatedPc.cpp).
    void VideoSetMode(uint8_t mode) override;
    void VideoSetCursorShape(uint8_t startLine, uint8_t endLine) override;
    void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) override;
    CursorInfo VideoGetCursor(uint8_t page) override;
    void VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                       uint8_t right) override;
    void VideoWriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute,
                                 uint16_t count) override;
    VideoModeInfo VideoGetMode() override;
    EgaInformation VideoEgaInformation(uint16_t bx) override;
    void VideoFunction51(uint8_t al) override;
    DosResult DisketteVerify(uint8_t count, uint8_t cylinder, uint8_t sector, uint8_t head,
                             uint8_t drive, void* buffer) override;
    SystemConfigResult SystemConfiguration() override;
    uint16_t MemorySizeKb() override;
    uint8_t PeekByte(uint16_t segment, uint16_t offset) override;
    void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) override;
    uint16_t PeekWord(uint16_t segment, uint16_t offset) override;
    void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) override;
    uint8_t PortIn(uint16_t port) override;
    void PortOut(uint16_t port, uint8_t value) override;
    void CountDown(uint16_t steps) override;

  private:
    PcConfig config_;
    std::string lastFileNamed_;
    PcHooks defaultHooks_;
    PcHooks* hooks_;
    Memory memory_;
    Keyboard keyboard_;
    VideoBios video_;
    Devices devices_;
    DosKernel dos_;
};
