// The machine interface: every platform service the program uses, named and
// typed after the DOS and BIOS calls behind it. Results carry what the real
// service returns (AX, the carry flag, the other registers); what they mean is
// for the program to decide. Two implementations exist: the emulated PC
// (src/emu) and the real-mode PC (src/realmode).
#pragma once

#include <stddef.h>
#include <stdint.h>

// What most DOS calls give back: AX and the carry flag. With carry set, AX is
// the DOS error code.
struct DosResult {
    uint16_t ax;
    bool carry;
};

// int 21h 06h with DL=FFh: `available` is false when DOS reports (ZF set) that
// no character is waiting.
struct ConsoleInput {
    bool available;
    uint8_t ch;
};

// int 21h 36h: AX sectors per cluster (FFFFh for an invalid drive), BX
// available clusters, CX bytes per sector, DX total clusters.
struct FreeSpace {
    uint16_t ax, bx, cx, dx;
};

// int 21h 42h: the new position in DX:AX, or the error code in AX with carry.
struct SeekResult {
    uint16_t ax, dx;
    bool carry;
};

// int 21h 44h 00h: the device information word in DX, or the error code in AX
// with carry. Bit 7 of DX is set for a character device, clear for a file.
struct DeviceInfo {
    uint16_t ax, dx;
    bool carry;
};
constexpr uint16_t IsCharacterDevice = 0x0080;

// What int 21h 4Eh writes into the disk transfer area for the entry found.
struct FindData {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time, date;
    uint16_t sizeLow, sizeHigh;
    char name[13];  // "NAME.EXT", 0-terminated
};
static_assert(offsetof(FindData, name) == 30, "the layout DOS writes");

// int 10h 03h.
struct CursorInfo {
    uint8_t row, column;         // DH, DL
    uint8_t startLine, endLine;  // CH, CL
};

// int 10h 0Fh.
struct VideoModeInfo {
    uint8_t mode;     // AL
    uint8_t columns;  // AH
    uint8_t page;     // BH
};

// int 10h 12h with BL=10h: the registers that come back.
struct EgaInformation {
    uint16_t bx, cx;
};

// int 15h C0h: carry, AH, and the table's address in ES:BX.
struct SystemConfigResult {
    bool carry;
    uint8_t ah;
    uint16_t es, bx;
};

// A real-mode far pointer (segment:offset), as interrupt vectors hold them.
struct FarPointer {
    uint16_t offset, segment;
};

class Machine {
  public:
    // ---- DOS (int 21h) ----
    virtual void DosDisplayOutput(uint8_t ch) = 0;                      // 02h
    virtual ConsoleInput DosDirectConsoleInput() = 0;                   // 06h, DL=FFh
    virtual uint8_t DosDirectCharInput() = 0;                           // 07h
    virtual uint8_t DosGetDefaultDrive() = 0;                           // 19h (0 = A)
    virtual void DosSetVector(uint8_t number, FarPointer handler) = 0;  // 25h
    virtual FarPointer DosGetVector(uint8_t number) = 0;                // 35h
    virtual uint16_t DosVersion() = 0;                                  // 30h: AL major, AH minor
    virtual FreeSpace DosGetFreeSpace(uint8_t drive) = 0;               // 36h (0 = default, 1 = A)
    virtual DosResult DosMakeDirectory(const char* name) = 0;           // 39h
    virtual DosResult DosChangeDirectory(const char* name) = 0;         // 3Bh
    virtual DosResult DosCreate(const char* name, uint16_t attributes) = 0;  // 3Ch: AX handle
    virtual DosResult DosOpen(const char* name, uint8_t mode) = 0;  // 3Dh: AL access|sharing
    virtual DosResult DosClose(uint16_t handle) = 0;                // 3Eh
    virtual DosResult DosRead(uint16_t handle, void* buffer, uint16_t count) = 0;         // 3Fh
    virtual DosResult DosWrite(uint16_t handle, const void* buffer, uint16_t count) = 0;  // 40h
    virtual DosResult DosDelete(const char* name) = 0;                                    // 41h
    virtual SeekResult DosSeek(uint16_t handle, uint8_t origin, uint32_t offset) = 0;     // 42h
    // 5Bh: as 3Ch, but a name that is taken is left alone (carry, AX 50h).
    virtual DosResult DosCreateNew(const char* name, uint16_t attributes) = 0;
    virtual DeviceInfo DosGetDeviceInfo(uint16_t handle) = 0;  // 44h 00h
    // 4Eh: the first entry matching `name` whose attributes CX admits (normal
    // files always; hidden 02h, system 04h, directories 10h when asked for);
    // `found` stands for the disk transfer area, set to it first (1Ah).
    virtual DosResult DosFindFirst(const char* name, uint16_t attributes, FindData& found) = 0;
    // 47h: the path without drive and leading backslash, 0-terminated, into
    // `path` (64 bytes).
    virtual DosResult DosGetCurrentDirectory(uint8_t drive, char* path) = 0;
    virtual DosResult DosResizeMemory(uint16_t segment, uint16_t paragraphs) = 0;  // 4Ah
    // 4Bh 00h: load and execute `path` with the command tail (length byte,
    // text, CR), the program's own environment and placeholder FCBs. Returns
    // after the child has ended, with the program's segments and stack back.
    virtual DosResult DosExecute(const char* path, const uint8_t* commandTail) = 0;
    // 00h: ends the process; never returns.
    [[noreturn]] virtual void DosTerminate() = 0;

    // The segment of the program's PSP (the start of its memory block).
    virtual uint16_t ProgramSegment() = 0;
    // Points int 23h at a routine that calls `handler`, which never returns.
    virtual void InstallBreakHandler(void (*handler)()) = 0;

    // ---- Video BIOS (int 10h) ----
    virtual void VideoSetMode(uint8_t mode) = 0;                                         // 00h
    virtual void VideoSetCursorShape(uint8_t startLine, uint8_t endLine) = 0;            // 01h
    virtual void VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) = 0;  // 02h
    virtual CursorInfo VideoGetCursor(uint8_t page) = 0;                                 // 03h
    virtual void VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                               uint8_t bottom, uint8_t right) = 0;  // 06h
    virtual void VideoWriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute,
                                         uint16_t count) = 0;  // 09h
    virtual VideoModeInfo VideoGetMode() = 0;                  // 0Fh
    // 12h with BL=10h; `bx` is passed in as the caller presets it (BH=55h).
    virtual EgaInformation VideoEgaInformation(uint16_t bx) = 0;
    virtual void VideoFunction51(uint8_t al) = 0;  // 51h

    // ---- Other BIOS services ----
    // int 13h 04h (verify sectors): AL count, CH cylinder, CL sector, DH head,
    // DL drive, ES:BX the buffer. The whole AX is returned.
    virtual DosResult DisketteVerify(uint8_t count, uint8_t cylinder, uint8_t sector, uint8_t head,
                                     uint8_t drive, void* buffer) = 0;
    virtual SystemConfigResult SystemConfiguration() = 0;  // int 15h C0h
    virtual uint16_t MemorySizeKb() = 0;                   // int 12h

    // ---- Real-mode memory and ports ----
    virtual uint8_t PeekByte(uint16_t segment, uint16_t offset) = 0;
    virtual void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) = 0;
    virtual uint16_t PeekWord(uint16_t segment, uint16_t offset) = 0;
    virtual void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) = 0;
    virtual uint8_t PortIn(uint16_t port) = 0;
    virtual void PortOut(uint16_t port, uint8_t value) = 0;

    // ---- Time ----
    // A busy counting loop of `steps` steps with nothing in its body.
    virtual void CountDown(uint16_t steps) = 0;

  protected:
    ~Machine() = default;
};

// The machine the program runs on; set once when the program starts.
Machine& Pc();
void UseMachine(Machine& machine);
