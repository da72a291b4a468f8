/*
 * Writes a machine's start-up memory from the profile of its primary adapter, and answers
 * configuration and diskette queries from fixed settings. SetUpFirmware lays down the ROM area
 * first, then the vectors, the BIOS data and the configuration table. SystemConfiguration returns
 * the address of that table, so it relies on SetUpFirmware having written it.
 */
#include "emu/SystemBios.h"

namespace {

constexpr uint16_t Bda = 0x0040;

}  // namespace

void SetUpFirmware(Memory& memory, const AdapterSetup& adapter, uint16_t memoryKb,
                   int floppyDrives) {
    const MachineProfile& profile = ProfileOf(adapter.primary);

    // Nothing answers between the video memory and the system ROM unless a
    // card's ROM sits at C000h.
    memory.Fill(0xC0000, 0xF0000, 0xFF);
    if (!profile.rom.empty()) {
        const auto& first = profile.rom.front().second;
        uint32_t length = 0x8000;
        // The first piece gives the length only if it starts at offset 0 with the byte 55h. Its
        // third byte counts 512-byte blocks, so 40h gives 8000h bytes.
        if (profile.rom.front().first == 0 && first.size() >= 3 && first[0] == 0x55)
            length = static_cast<uint32_t>(first[2]) * 512;
        // Zeroed before the pieces are copied, so gaps between them read 00h rather than FFh.
        memory.Fill(0xC0000, 0xC0000 + length, 0x00);
        for (const auto& [offset, bytes] : profile.rom)
            for (size_t i = 0; i < bytes.size(); ++i)
                memory.SetByte(0xC000, static_cast<uint16_t>(offset + i), bytes[i]);
    }

    memory.SetVector(0x10, FarPointer{profile.int10Offset, profile.int10Segment});
    memory.SetVector(0x43, FarPointer{profile.int43Offset, profile.int43Segment});
    // A card BIOS keeps the system BIOS's own video service as int 42h.
    if (profile.int10Segment == 0xC000) memory.SetVector(0x42, FarPointer{0xF065, 0xF000});

    uint16_t equipment = profile.monochromeDisplay ? 0x0030 : 0x0020;
    // Two drives on a colour display give 0020h | 0001h | 0040h = 0061h; without drives these bits
    // stay clear.
    if (floppyDrives > 0) equipment |= static_cast<uint16_t>(0x0001 | (floppyDrives - 1) << 6);
    memory.SetWord(Bda, 0x10, equipment);
    memory.SetWord(Bda, 0x13, memoryKb);
    memory.SetByte(Bda, 0x87, profile.egaInfo87);
    memory.SetByte(Bda, 0x88, static_cast<uint8_t>(profile.egaCx));
    memory.SetByte(Bda, 0x89, profile.videoByte89);

    if (profile.configTable) {
        const uint8_t table[] = {0x08, 0x00, profile.model, profile.submodel, 0x00, 0x70, 0x00,
                                 0x00, 0x00, 0x00};
        for (size_t i = 0; i < sizeof table; ++i)
            memory.SetByte(ConfigTableSegment, static_cast<uint16_t>(ConfigTableOffset + i),
                           table[i]);
    }
}

SystemConfigResult SystemConfiguration(const AdapterSetup& adapter) {
    const MachineProfile& profile = ProfileOf(adapter.primary);
    if (!profile.configTable) return SystemConfigResult{true, profile.configErrorAh, 0, 0};
    return SystemConfigResult{false, 0, ConfigTableSegment, ConfigTableOffset};
}

// The range test has to come before the lookup, as the array has two entries. With no drive and a
// count of 1 the answer is AX=0401h with carry set; otherwise carry follows from a nonzero AH.
DosResult DisketteVerifyAnswer(const std::array<std::optional<uint16_t>, 2>& drives, uint8_t drive,
                               uint8_t count) {
    // Without a drive the service fails and leaves AX as it was passed (AH 04h).
    if (drive > 1 || !drives[drive]) return DosResult{static_cast<uint16_t>(0x0400 | count), true};
    uint16_t ax = *drives[drive];
    return DosResult{ax, (ax >> 8) != 0};
}
