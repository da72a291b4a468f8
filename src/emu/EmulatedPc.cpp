/*
 * Assembles the machine from its parts and passes the program's BIOS, memory, port and time calls
 * on to them. Run makes this the current machine and calls the program, which either returns or is
 * stopped by a RunStop exception.
 */
#include "emu/EmulatedPc.h"

#include "emu/SystemBios.h"

// The members are initialised in their declaration order, which matters: config_ takes over the
// argument, hooks_ may point to defaultHooks_, and devices_ needs hooks_ already set. Later
// initialisers read config_, because config has been moved from.
EmulatedPc::EmulatedPc(PcConfig config)
    : config_(std::move(config)),
      hooks_(config_.hooks ? config_.hooks : &defaultHooks_),
      video_(memory_, config_.adapter),
      devices_(config_.adapter, *hooks_),
      dos_(*this) {
    // A drive B alone still counts as two.
    int floppies = config_.floppyVerifyAx[1] ? 2 : config_.floppyVerifyAx[0] ? 1 : 0;
    SetUpFirmware(memory_, config_.adapter, config_.memoryKb, floppies);
    video_.OnBell([this] { hooks_->BellRang(); });
}

// Both ways out report RunEnded once. An exception other than RunStop passes through without that
// report.
RunOutcome EmulatedPc::Run(const std::function<void()>& program) {
    UseMachine(*this);
    try {
        program();
    } catch (const RunStop& stop) {
        hooks_->RunEnded();
        return stop.outcome;
    }
    hooks_->RunEnded();
    return RunOutcome{};
}

void EmulatedPc::VideoSetMode(uint8_t mode) {
    video_.SetMode(mode);
}

void EmulatedPc::VideoSetCursorShape(uint8_t startLine, uint8_t endLine) {
    video_.SetCursorShape(startLine, endLine);
}

void EmulatedPc::VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    video_.SetCursorPosition(page, row, column);
}

CursorInfo EmulatedPc::VideoGetCursor(uint8_t page) {
    return video_.GetCursor(page);
}

void EmulatedPc::VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                               uint8_t bottom, uint8_t right) {
    video_.ScrollUp(lines, attribute, top, left, bottom, right);
}

void EmulatedPc::VideoWriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute,
                                         uint16_t count) {
    video_.WriteCharAttribute(page, ch, attribute, count);
}

VideoModeInfo EmulatedPc::VideoGetMode() {
    return video_.GetMode();
}

EgaInformation EmulatedPc::VideoEgaInformation(uint16_t bx) {
    return video_.EgaInfo(bx);
}

void EmulatedPc::VideoFunction51(uint8_t al) {
    video_.Function51(al);
}

// Cylinder, sector, head and buffer play no part: the answer comes from the configured AX word,
// the drive and the count.
DosResult EmulatedPc::DisketteVerify(uint8_t count, uint8_t, uint8_t, uint8_t, uint8_t drive,
                                     void*) {
    return DisketteVerifyAnswer(config_.floppyVerifyAx, drive, count);
}

SystemConfigResult EmulatedPc::SystemConfiguration() {
    // The :: is needed because the member of the same name hides the free function.
    return ::SystemConfiguration(config_.adapter);
}

uint16_t EmulatedPc::MemorySizeKb() {
    return config_.memoryKb;
}

uint8_t EmulatedPc::PeekByte(uint16_t segment, uint16_t offset) {
    return memory_.Byte(segment, offset);
}

void EmulatedPc::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    memory_.SetByte(segment, offset, value);
}

uint16_t EmulatedPc::PeekWord(uint16_t segment, uint16_t offset) {
    return memory_.Word(segment, offset);
}

void EmulatedPc::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    memory_.SetWord(segment, offset, value);
}

uint8_t EmulatedPc::PortIn(uint16_t port) {
    return devices_.PortIn(port);
}

void EmulatedPc::PortOut(uint16_t port, uint8_t value) {
    devices_.PortOut(port, value);
}

void EmulatedPc::CountDown(uint16_t steps) {
    devices_.CountDown(steps);
}
