#include "emu/EmulatedPc.h"

namespace {

constexpr uint16_t Bda = 0x0040;

}  // namespace

EmulatedPc::EmulatedPc(PcConfig config)
    : config_(std::move(config)),
      hooks_(config_.hooks ? config_.hooks : &defaultHooks_),
      video_(memory_, config_.adapter),
      devices_(config_.adapter, *hooks_),
      dos_(*this) {
    SetUpFirmware();
}

// What the system BIOS and the display card's BIOS leave in memory after a
// start-up on the chosen machine.
void EmulatedPc::SetUpFirmware() {
    const MachineProfile& profile = ProfileOf(config_.adapter.primary);

    // Nothing answers between the video memory and the system ROM unless a
    // card's ROM sits at C000h.
    for (uint32_t at = 0xC0000; at < 0xF0000; ++at) memory_[at] = 0xFF;
    if (!profile.rom.empty()) {
        uint32_t length = 0x8000;
        if (profile.rom.front().first == 0 && profile.rom.front().second.size() >= 3 &&
            profile.rom.front().second[0] == 0x55)
            length = uint32_t(profile.rom.front().second[2]) * 512;
        for (uint32_t at = 0; at < length; ++at) memory_[0xC0000 + at] = 0x00;
        for (const auto& [offset, bytes] : profile.rom)
            for (size_t i = 0; i < bytes.size(); ++i)
                memory_.SetByte(0xC000, uint16_t(offset + i), bytes[i]);
    }

    memory_.SetWord(0, 0x10 * 4, profile.int10Offset);
    memory_.SetWord(0, 0x10 * 4 + 2, profile.int10Segment);
    memory_.SetWord(0, 0x43 * 4, profile.int43Offset);
    memory_.SetWord(0, 0x43 * 4 + 2, profile.int43Segment);
    if (profile.int10Segment == 0xC000) {
        // A card BIOS keeps the system BIOS's own video service as int 42h.
        memory_.SetWord(0, 0x42 * 4, 0xF065);
        memory_.SetWord(0, 0x42 * 4 + 2, 0xF000);
    }

    int floppies = config_.floppyVerifyAx[1] ? 2 : config_.floppyVerifyAx[0] ? 1 : 0;
    uint16_t equipment = profile.monochromeDisplay ? 0x0030 : 0x0020;
    if (floppies) equipment |= uint16_t(0x0001 | (floppies - 1) << 6);
    memory_.SetWord(Bda, 0x10, equipment);
    memory_.SetWord(Bda, 0x13, config_.memoryKb);
    memory_.SetByte(Bda, 0x87, profile.egaInfo87);
    memory_.SetByte(Bda, 0x88, uint8_t(profile.egaCx));
    memory_.SetByte(Bda, 0x89, profile.videoByte89);

    if (profile.configTable) {
        const uint8_t table[] = {0x08, 0x00, profile.model, profile.submodel, 0x00, 0x70, 0x00, 0x00, 0x00, 0x00};
        for (size_t i = 0; i < sizeof table; ++i)
            memory_.SetByte(ConfigTableSegment, uint16_t(ConfigTableOffset + i), table[i]);
    }
}

RunOutcome EmulatedPc::Run(void (*program)()) {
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

void EmulatedPc::VideoSetMode(uint8_t mode) { video_.SetMode(mode); }

void EmulatedPc::VideoSetCursorShape(uint8_t startLine, uint8_t endLine) {
    video_.SetCursorShape(startLine, endLine);
}

void EmulatedPc::VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    video_.SetCursorPosition(page, row, column);
}

CursorInfo EmulatedPc::VideoGetCursor(uint8_t page) { return video_.GetCursor(page); }

void EmulatedPc::VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                               uint8_t bottom, uint8_t right) {
    video_.ScrollUp(lines, attribute, top, left, bottom, right);
}

void EmulatedPc::VideoWriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute,
                                         uint16_t count) {
    video_.WriteCharAttribute(page, ch, attribute, count);
}

VideoModeInfo EmulatedPc::VideoGetMode() { return video_.GetMode(); }

EgaInformation EmulatedPc::VideoEgaInformation(uint16_t bx) { return video_.EgaInfo(bx); }

void EmulatedPc::VideoFunction51(uint8_t al) { video_.Function51(al); }

DosResult EmulatedPc::DisketteVerify(uint8_t count, uint8_t, uint8_t, uint8_t, uint8_t drive,
                                     void*) {
    // Without a drive the service fails and leaves AX as it was passed (AH 04h).
    if (drive > 1 || !config_.floppyVerifyAx[drive]) return DosResult{uint16_t(0x0400 | count), true};
    uint16_t ax = *config_.floppyVerifyAx[drive];
    return DosResult{ax, (ax >> 8) != 0};
}

SystemConfigResult EmulatedPc::SystemConfiguration() {
    const MachineProfile& profile = ProfileOf(config_.adapter.primary);
    if (!profile.configTable) return SystemConfigResult{true, profile.configErrorAh, 0, 0};
    return SystemConfigResult{false, 0, ConfigTableSegment, ConfigTableOffset};
}

uint16_t EmulatedPc::MemorySizeKb() { return config_.memoryKb; }

uint8_t EmulatedPc::PeekByte(uint16_t segment, uint16_t offset) { return memory_.Byte(segment, offset); }

void EmulatedPc::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    memory_.SetByte(segment, offset, value);
}

uint16_t EmulatedPc::PeekWord(uint16_t segment, uint16_t offset) { return memory_.Word(segment, offset); }

void EmulatedPc::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    memory_.SetWord(segment, offset, value);
}

uint8_t EmulatedPc::PortIn(uint16_t port) { return devices_.PortIn(port); }

void EmulatedPc::PortOut(uint16_t port, uint8_t value) { devices_.PortOut(port, value); }

void EmulatedPc::CountDown(uint16_t steps) { devices_.CountDown(steps); }
