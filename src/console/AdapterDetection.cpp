#include "console/AdapterDetection.h"

#include "flow/State.h"
#include "pc/Machine.h"

namespace {
constexpr uint16_t VideoBiosSegment = 0xC000;
constexpr uint16_t LastSearchStart = 256;
constexpr uint16_t ColourStatusPort = 0x3DA;
constexpr uint16_t MonoStatusPort = 0x3BA;
constexpr uint16_t HerculesConfigPort = 0x3BF;
constexpr uint16_t MonoSegment = 0xB000;

bool PortAnswers(uint16_t port) {
    return Pc().PortIn(port) != 0xFF;
}

uint8_t RetraceBit() {
    return Pc().PortIn(MonoStatusPort) & 0x80;
}

// A Hercules card toggles its vertical-retrace bit and has 64 KB at B000h,
// so B000:3FFFh and B000:7FFFh are different bytes (on a plain monochrome
// adapter the 4 KB repeat and they are the same memory).
bool HerculesPresent() {
    Machine& pc = Pc();
    uint8_t first = RetraceBit();
    bool changed = false;
    for (uint16_t pass = 0; pass < 256 && !changed; ++pass)
        for (uint16_t read = 0; read < 256; ++read)
            if (RetraceBit() != first) {
                changed = true;
                break;
            }
    if (!changed) return false;
    uint8_t high = pc.PeekByte(MonoSegment, 0x7FFF);
    uint8_t low = pc.PeekByte(MonoSegment, 0x3FFF);
    pc.PokeByte(MonoSegment, 0x3FFF, static_cast<uint8_t>(low + 1));
    uint8_t highAgain = pc.PeekByte(MonoSegment, 0x7FFF);
    pc.PokeByte(MonoSegment, 0x3FFF, low);
    return highAgain == high;
}

bool RomSegment(uint16_t segment) {
    return segment == 0xC000 || segment == 0xE000;
}

// Steps 1 to 8: the kind of the main adapter, or -1 when none was found.
int16_t MainAdapterKind() {
    Machine& pc = Pc();
    SystemConfigResult config = pc.SystemConfiguration();
    if (!config.carry) {
        uint8_t model = pc.PeekByte(config.es, static_cast<uint16_t>(config.bx + 2));
        int8_t submodel =
            static_cast<int8_t>(pc.PeekByte(config.es, static_cast<uint16_t>(config.bx + 3)));
        int16_t kind = -1;
        if (model == 0xFA)
            kind = 6;
        else if (model == 0xF8)
            kind = 4;
        else if (model == 0xFC && submodel >= 4)
            kind = 4;
        if (kind >= 0) {
            if (pc.PeekByte(0x0040, 0x0089) & 0x04) ++kind;  // monochrome display attached
            return kind;
        }
    }
    if (VideoBiosHolds("EGA")) return 1;
    if (VideoBiosHolds("VGA")) return 4;

    // A BIOS without the EGA service leaves BH at the preset 55h.
    EgaInformation ega = pc.VideoEgaInformation(0x5510);
    if ((ega.bx >> 8) != 0x55) return (ega.bx & 0xFF) >= 3 ? 4 : 1;

    uint8_t egaInfo = pc.PeekByte(0x0040, 0x0087);
    if (egaInfo != 0) {
        int16_t kind = (egaInfo & 0x02) ? 2 : 1;
        if ((egaInfo & 0x60) == 0x60) kind += 3;
        return kind;
    }
    if (VideoBiosHolds("IBM")) return 1;
    if (RomSegment(pc.PeekWord(0x0000, 0x010E)) || RomSegment(pc.PeekWord(0x0000, 0x0042)))
        return 1;
    if (PortAnswers(ColourStatusPort)) return 0;
    return -1;
}
}  // namespace

bool VideoBiosHolds(const char* text3) {
    Machine& pc = Pc();
    uint16_t offset = 0;
    while (offset <= LastSearchStart) {
        uint8_t i = 0;
        while (i < 3 && pc.PeekByte(VideoBiosSegment, static_cast<uint16_t>(offset + i)) ==
                            static_cast<uint8_t>(text3[i]))
            ++i;
        if (i == 3) return true;
        // The next attempt starts after the byte that differed, not one byte on.
        offset = static_cast<uint16_t>(offset + i + 1);
    }
    return false;
}

void DetectAdapter() {
    int16_t kind = MainAdapterKind();
    uint16_t code;
    if (kind < 0) {
        if (!PortAnswers(MonoStatusPort)) {
            code = AdapterCodeNone;
        } else if (!HerculesPresent()) {
            code = AdapterCodeMonoText;
        } else {
            Pc().PortOut(HerculesConfigPort, 3);  // graphics allowed, both pages
            code = AdapterCodeHercules;
        }
    } else if (!PortAnswers(MonoStatusPort)) {
        code = static_cast<uint16_t>(kind);
    } else if (!HerculesPresent()) {
        code = static_cast<uint16_t>(kind + AdapterCodeSecondMono);
    } else {
        Pc().PortOut(HerculesConfigPort, 1);  // graphics allowed, first page only
        code = static_cast<uint16_t>(kind + AdapterCodeSecondHercules);
    }
    State.AdapterCode = code;
    State.AdapterKind = static_cast<uint8_t>(code & 0x0F);
}
