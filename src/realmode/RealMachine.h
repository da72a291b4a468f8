// The machine interface on a real PC under DOS.
#pragma once

#include "pc/Machine.h"

// Names and buffers reach DOS as 16-bit offsets in the program's own segment, so they must lie
// inside it.
class RealMachine final : public Machine {
  public:
    void DosDisplayOutput(uint8_t ch) override;
    ConsoleInput DosDirectConsoleInput() override;
    uint8_t DosDirectCharInput() override;
    uint8_t DosGetDefaultDrive() override;
    // Loads DS with the handler's segment for the call; the shared Interrupt helper cannot do
    // that.
    void DosSetVector(uint8_t number, FarPointer handler) override;
    FarPointer DosGetVector(uint8_t number) override;
    uint16_t DosVersion() override;
    FreeSpace DosGetFreeSpace(uint8_t drive) override;
    DosResult DosMakeDirectory(const char* name) override;
    DosResult DosChangeDirectory(const char* name) override;
    DosResult DosCreate(const char* name, uint16_t attributes) override;
    DosResult DosOpen(const char* name, uint8_t mode) override;
    DosResult DosClose(uint16_t handle) override;
    DosResult DosRead(uint16_t handle, void* buffer, uint16_t count) override;
    DosResult DosWrite(uint16_t handle, const void* buffer, uint16_t count) override;
    DosResult DosDelete(const char* name) override;
    // The offset is split over CX:DX: 12345h goes in as CX 0001h, DX 2345h.
    SeekResult DosSeek(uint16_t handle, uint8_t origin, uint32_t offset) override;
    DosResult DosCreateNew(const char* name, uint16_t attributes) override;
    DeviceInfo DosGetDeviceInfo(uint16_t handle) override;
    // DOS keeps `found` as its transfer area after the return.
    DosResult DosFindFirst(const char* name, uint16_t attributes, FindData& found) override;
    DosResult DosGetCurrentDirectory(uint8_t drive, char* path) override;
    // The block's segment travels in ES, where 0 would select our own segment.
    DosResult DosResizeMemory(uint16_t segment, uint16_t paragraphs) override;
    // Interrupts stay off while SS and ESP are reloaded. No instruction after the DOS call alters
    // the carry flag, so its result survives the switch back.
    DosResult DosExecute(const char* path, const uint8_t* commandTail) override;
    [[noreturn]] void DosTerminate() override;
    uint16_t ProgramSegment() override;
    // Stores the handler before redirecting the vector, so no break finds it unset.
    void InstallBreakHandler(void (*handler)()) override;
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
    // Cylinder 79, sector 1 becomes CX 4F01h.
    DosResult DisketteVerify(uint8_t count, uint8_t cylinder, uint8_t sector, uint8_t head,
                             uint8_t drive, void* buffer) override;
    SystemConfigResult SystemConfiguration() override;
    uint16_t MemorySizeKb() override;
    // Memory access goes through FS, which is not restored; DS and ES stay untouched.
    uint8_t PeekByte(uint16_t segment, uint16_t offset) override;
    void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) override;
    uint16_t PeekWord(uint16_t segment, uint16_t offset) override;
    void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) override;
    uint8_t PortIn(uint16_t port) override;
    void PortOut(uint16_t port, uint8_t value) override;
    // Zero is tested first, since decrementing it would wrap and run 65536 steps.
    void CountDown(uint16_t steps) override;
};
