// The DOS half of the machine interface: each call goes to the kernel or,
// for the console services, to the keyboard and the video BIOS.
#include "emu/EmulatedPc.h"

void EmulatedPc::DosDisplayOutput(uint8_t ch) {
    // DOS looks for a waiting Ctrl+C before it prints; finding one, it echoes
    // ^C and hands control to the break handler, which ends the program.
    if (keyboard_.CtrlCWaiting()) {
        keyboard_.ConsumeCtrlC(*hooks_);
        dos_.Print("^C\r\n");
        if (dos_.breakHandler) dos_.breakHandler();
        dos_.Terminate(0);
    }
    dos_.Print(ch);
}

ConsoleInput EmulatedPc::DosDirectConsoleInput() {
    return keyboard_.ReadNoWait(*hooks_);
}

uint8_t EmulatedPc::DosDirectCharInput() {
    return keyboard_.ReadWait(*hooks_);
}

uint8_t EmulatedPc::DosGetDefaultDrive() {
    return static_cast<uint8_t>(dos_.CurrentDrive() - 'A');
}

void EmulatedPc::DosSetVector(uint8_t number, FarPointer handler) {
    memory_.SetVector(number, handler);
}

FarPointer EmulatedPc::DosGetVector(uint8_t number) {
    return memory_.Vector(number);
}

uint16_t EmulatedPc::DosVersion() {
    return 0x0005;
}

FreeSpace EmulatedPc::DosGetFreeSpace(uint8_t drive) {
    return dos_.GetFreeSpace(drive);
}

DosResult EmulatedPc::DosMakeDirectory(const char* name) {
    return dos_.MakeDirectory(name);
}

DosResult EmulatedPc::DosChangeDirectory(const char* name) {
    return dos_.ChangeDirectory(name);
}

DosResult EmulatedPc::DosCreate(const char* name, uint16_t attributes) {
    lastFileNamed_ = name;
    return dos_.Create(name, attributes);
}

DosResult EmulatedPc::DosCreateNew(const char* name, uint16_t attributes) {
    lastFileNamed_ = name;
    return dos_.CreateNew(name, attributes);
}

DeviceInfo EmulatedPc::DosGetDeviceInfo(uint16_t handle) {
    return dos_.GetDeviceInfo(handle);
}

DosResult EmulatedPc::DosFindFirst(const char* name, uint16_t attributes, FindData& found) {
    return dos_.FindFirst(name, attributes, found);
}

DosResult EmulatedPc::DosOpen(const char* name, uint8_t mode) {
    lastFileNamed_ = name;
    return dos_.Open(name, mode);
}

DosResult EmulatedPc::DosClose(uint16_t handle) {
    return dos_.Close(handle);
}

DosResult EmulatedPc::DosRead(uint16_t handle, void* buffer, uint16_t count) {
    return dos_.Read(handle, buffer, count);
}

DosResult EmulatedPc::DosWrite(uint16_t handle, const void* buffer, uint16_t count) {
    return dos_.Write(handle, buffer, count);
}

DosResult EmulatedPc::DosDelete(const char* name) {
    return dos_.Delete(name);
}

SeekResult EmulatedPc::DosSeek(uint16_t handle, uint8_t origin, uint32_t offset) {
    return dos_.Seek(handle, origin, offset);
}

DosResult EmulatedPc::DosGetCurrentDirectory(uint8_t drive, char* path) {
    return dos_.GetCurrentDirectory(drive, path);
}

DosResult EmulatedPc::DosResizeMemory(uint16_t segment, uint16_t paragraphs) {
    return dos_.ResizeMemory(segment, paragraphs);
}

DosResult EmulatedPc::DosExecute(const char* path, const uint8_t* commandTail) {
    return dos_.Execute(path, commandTail);
}

void EmulatedPc::DosTerminate() {
    dos_.Terminate(0);
}

uint16_t EmulatedPc::ProgramSegment() {
    return DosKernel::ProgramSegment;
}

void EmulatedPc::InstallBreakHandler(void (*handler)()) {
    dos_.breakHandler = handler;
    // int 23h points at the routine that calls the handler.
    DosSetVector(0x23, FarPointer{0x0140, 0x0070});
}
