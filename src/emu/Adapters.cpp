/*
 * Holds a fixed description of each machine the emulator can pose as, and the lookups that lead to
 * it. An option string goes through ParseAdapterName, which uses the name table to make an
 * AdapterSetup; ProfileOf then maps the setup's primary card to its constant description.
 * MonoStatusOf and MonoMemoryMirrored put the second display before the primary card's own answer,
 * so they are the ones to ask about a whole setup. The profiles contain vectors and are built
 * during static initialisation, so static initialisers in other files can't rely on them.
 */
#include "emu/Adapters.h"

#include <string_view>

namespace {

using RomPiece = std::pair<uint16_t, std::vector<uint8_t>>;

RomPiece Bytes(uint16_t offset, std::vector<uint8_t> bytes) {
    return {offset, std::move(bytes)};
}

// Copies the characters alone, with no terminating zero, so the bytes after the text are not part
// of the piece.
RomPiece Ascii(uint16_t offset, std::string_view text) {
    return {offset, std::vector<uint8_t>(text.begin(), text.end())};
}

// An option ROM starts with 55h AAh, its length in 512-byte blocks and a jump
// to its initialisation code.
RomPiece RomHeader(uint8_t blocks) {
    // 40h blocks declare 64 x 512 = 32 KB and 20h declare 16 KB. The jump at offset 3 ends at
    // offset 6, so its displacement 014Ah leads to offset 0150h.
    return Bytes(0, {0x55, 0xAA, blocks, 0xE9, 0x4A, 0x01});
}

// DOSBox leaves the 8 x 8 character bitmaps where a CGA machine has no ROM.
RomPiece FontBitmaps() {
    // Eight bytes make one character, top row first.
    std::vector<uint8_t> glyphs = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81,
        0x7E, 0x7E, 0xFF, 0xDB, 0xFF, 0xC3, 0xE7, 0xFF, 0x7E, 0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38,
        0x10, 0x00, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00, 0x38, 0x7C, 0x38, 0xFE, 0xFE,
        0x7C, 0x38, 0x7C, 0x10, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x7C, 0x00, 0x00, 0x18, 0x3C,
        0x3C, 0x18, 0x00, 0x00, 0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF,
    };
    // 800h bytes are 256 characters of 8 bytes; those beyond the list above become blank.
    glyphs.resize(0x800, 0x00);
    return {0, std::move(glyphs)};
}

// The two segments that the int 10h and int 43h addresses of the profiles below point into.
constexpr uint16_t Bios = 0xF000, CardRom = 0xC000;
// The system BIOS's own video entry point and 8 x 8 font of the upper 128
// characters, where the PC, XT and AT BIOSes keep them.
constexpr uint16_t BiosInt10 = 0xF065, BiosFont = 0xFA6E;

// The initialisers are positional and follow the field order of MachineProfile: a field added or
// moved there must be added or moved in every profile, or neighbouring values of compatible types
// shift without an error. In the EGA service answer, BL counts 64 KB units less one, so 03h means
// 256 KB; bits 5 and 6 of the information byte 60h say the same.
const MachineProfile vga = {
    "an IBM AT (int 15h C0h model FCh, submodel 01h, which names no VGA) with a "
    "256 KB VGA card: the card's ROM text names it",
    true,
    0xFC,
    0x01,
    0,
    {RomHeader(0x40), Ascii(0x1E, "IBM VGA Compatible BIOS"), Ascii(0x30, " 761295520"),
     Ascii(0x40, "Version 1.02 (C) 1989")},
    true,
    0x00,
    0x03,
    0x0009,
    0x60,
    0x11,
    CardRom,
    0x0150,
    CardRom,
    0x3A00,
    true,
    MonoStatus::Absent,
    false,
    false,
};

// The card keeps its status register at 3DAh in this model whatever display
// is attached, so 3BAh answers only for a separate monochrome card.
const MachineProfile vgaMono = {
    "an IBM PS/2 Model 50 (model FCh, submodel 04h) with its built-in VGA driving "
    "a monochrome display; its video BIOS is part of the system ROM",
    true,
    0xFC,
    0x04,
    0,
    {},
    true,
    0x01,
    0x03,
    0x000B,
    0x62,
    0x15,
    Bios,
    BiosInt10,
    Bios,
    BiosFont,
    true,
    MonoStatus::Absent,
    false,
    true,
};

// Without a configuration table, model and submodel are just zero and the error code 86h takes
// their place. BL is 00h here: 64 KB.
const MachineProfile ega = {
    "an IBM AT with its first BIOS (no C0h: carry, AH 86h) and an IBM EGA card "
    "with 64 KB: the EGA information service answers",
    false,
    0,
    0,
    0x86,
    {RomHeader(0x20), Ascii(0x1E, "IBM"), Ascii(0x50, "(C) COPYRIGHT IBM 1984")},
    true,
    0x00,
    0x00,
    0x0009,
    0x00,
    0x00,
    CardRom,
    0x0CD7,
    CardRom,
    0x2230,
    true,
    MonoStatus::Absent,
    false,
    false,
};

// The text starts at 104h, which is 260, so a scan of offsets 0 to 258 misses it. In the
// information byte 22h, bits 5 and 6 hold 1 for 128 KB and bit 1 marks the monochrome display.
const MachineProfile egaMono = {
    "an IBM XT (no C0h) with an early clone EGA card of 128 KB on a monochrome "
    "display: its BIOS lacks the 12h service and names the card only past the "
    "first 259 bytes, so the EGA information byte decides",
    false,
    0,
    0,
    0x86,
    {RomHeader(0x20), Ascii(0x104, "EGA BIOS V2.1")},
    false,
    0,
    0,
    0,
    0x22,
    0x00,
    CardRom,
    0x0180,
    CardRom,
    0x1E00,
    true,
    MonoStatus::Absent,
    false,
    true,
};

// The video BIOS is part of the system ROM, so the ROM list is empty and both vectors point into
// F000h.
const MachineProfile mcga = {
    "an IBM PS/2 Model 30 (model FAh, submodel 00h) with its built-in MCGA and a "
    "colour display",
    true,
    0xFA,
    0x00,
    0,
    {},
    false,
    0,
    0,
    0,
    0x00,
    0x10,
    Bios,
    BiosInt10,
    Bios,
    BiosFont,
    true,
    MonoStatus::Absent,
    false,
    false,
};

// Apart from its text this differs from mcga in three values: the submodel, bit 2 of the byte for
// 0040:0089h (14h against 10h) and the monochrome display flag.
const MachineProfile mcgaMono = {
    "an IBM PS/2 Model 25 (model FAh, submodel 01h) with its built-in MCGA and "
    "its monochrome display",
    true,
    0xFA,
    0x01,
    0,
    {},
    false,
    0,
    0,
    0,
    0x00,
    0x14,
    Bios,
    BiosInt10,
    Bios,
    BiosFont,
    true,
    MonoStatus::Absent,
    false,
    true,
};

// Nothing at C000h, no EGA service and a zero information byte: only the colour status port tells
// this machine from one without a card.
const MachineProfile cga = {
    "an IBM XT (no C0h: carry, AH 86h) with a CGA card, which has no ROM",
    false,
    0,
    0,
    0x86,
    {},
    false,
    0,
    0,
    0,
    0x00,
    0x00,
    Bios,
    BiosInt10,
    Bios,
    BiosFont,
    true,
    MonoStatus::Absent,
    false,
    false,
};

// The one profile that sets monoMemoryMirrored. Its error code also differs: 80h, where the other
// machines without a table give 86h.
const MachineProfile mda = {
    "the first IBM PC (int 15h is its cassette service: C0h gives carry, AH 80h) "
    "with a monochrome display adapter, whose 4 KB repeat across B000h",
    false,
    0,
    0,
    0x80,
    {},
    false,
    0,
    0,
    0,
    0x00,
    0x00,
    Bios,
    BiosInt10,
    Bios,
    BiosFont,
    false,
    MonoStatus::Constant,
    true,
    true,
};

// Differs from the MDA in the two things a probe can measure, the changing status bit and memory
// that doesn't repeat.
const MachineProfile hercules = {
    "an XT clone (no C0h) with a Hercules Graphics Card: 64 KB at B000h and the "
    "vertical sync on bit 7 of 3BAh",
    false,
    0,
    0,
    0x86,
    {},
    false,
    0,
    0,
    0,
    0x00,
    0x00,
    Bios,
    BiosInt10,
    Bios,
    BiosFont,
    false,
    MonoStatus::Toggling,
    false,
    true,
};

// Neither status port answers, yet the monochrome flag is set, so the equipment bits alone would
// suggest a monochrome card.
const MachineProfile none = {
    "an XT (no C0h) without a display card, run from a serial terminal",
    false,
    0,
    0,
    0x86,
    {},
    false,
    0,
    0,
    0,
    0x00,
    0x00,
    Bios,
    BiosInt10,
    Bios,
    BiosFont,
    false,
    MonoStatus::Absent,
    false,
    true,
};

// DOSBox 0.74 reports model FCh/00h and the bytes 60h and 51h at 0040:0087h
// and 0040:0089h on every machine type, which is where these differ from the
// cards they are named after.
const MachineProfile dosboxSvgaS3 = {
    "DOSBox 0.74 with machine=svga_s3",
    true,
    0xFC,
    0x00,
    0,
    {RomHeader(0x40), Ascii(0x1E, "IBM compatible BIOS")},
    true,
    0x00,
    0x03,
    0x0009,
    0x60,
    0x51,
    Bios,
    0x1140,
    CardRom,
    0x1A00,
    true,
    MonoStatus::Absent,
    false,
    false,
};

// Gives the same EGA service answer as dosboxSvgaS3, but has no ROM at C000h and keeps its int 43h
// font in the system BIOS.
const MachineProfile dosboxEga = {
    "DOSBox 0.74 with machine=ega",
    true,
    0xFC,
    0x00,
    0,
    {},
    true,
    0x00,
    0x03,
    0x0009,
    0x60,
    0x51,
    Bios,
    0x1140,
    Bios,
    BiosFont,
    true,
    MonoStatus::Absent,
    false,
    false,
};

// C000h holds font data here, so it doesn't read as FFh, but it doesn't begin with the 55h AAh
// signature either. The information byte is 60h although the EGA service doesn't answer.
const MachineProfile dosboxCga = {
    "DOSBox 0.74 with machine=cga",
    true,
    0xFC,
    0x00,
    0,
    {FontBitmaps()},
    false,
    0,
    0,
    0,
    0x60,
    0x51,
    Bios,
    0x1140,
    Bios,
    BiosFont,
    true,
    MonoStatus::Absent,
    false,
    false,
};

// As with dosboxCga, the information byte is 60h without an EGA service behind it; the toggling
// status bit gives the card away.
const MachineProfile dosboxHercules = {
    "DOSBox 0.74 with machine=hercules",
    true,
    0xFC,
    0x00,
    0,
    {},
    false,
    0,
    0,
    0,
    0x60,
    0x51,
    Bios,
    0x1140,
    Bios,
    BiosFont,
    false,
    MonoStatus::Toggling,
    false,
    true,
};

// The exception among the DOSBox profiles: its table gives model FFh, submodel 0Ah. The bytes 60h
// and 51h are the same as in the others.
const MachineProfile dosboxTandy = {
    "DOSBox 0.74 with machine=tandy",
    true,
    0xFF,
    0x0A,
    0,
    {},
    false,
    0,
    0,
    0,
    0x60,
    0x51,
    Bios,
    0x1140,
    Bios,
    BiosFont,
    true,
    MonoStatus::Absent,
    false,
    false,
};

struct NamedProfile {
    const char* name;
    AdapterProfile profile;
    // Whether "+mda" or "+hercules" may follow the name.
    bool takesSecondDisplay;
};

// Serves both directions, so each name and each profile stands here once. A new AdapterProfile
// needs a row here and a case in ProfileOf; without the row AdapterName finds no name for it.
constexpr NamedProfile names[] = {
    {"vga", AdapterProfile::Vga, true},
    {"vga-mono", AdapterProfile::VgaMono, true},
    {"ega", AdapterProfile::Ega, true},
    {"ega-mono", AdapterProfile::EgaMono, true},
    {"mcga", AdapterProfile::Mcga, true},
    {"mcga-mono", AdapterProfile::McgaMono, true},
    {"cga", AdapterProfile::Cga, true},
    {"mda", AdapterProfile::Mda, false},
    {"hercules", AdapterProfile::Hercules, false},
    {"none", AdapterProfile::None, false},
    {"dosbox-svga_s3", AdapterProfile::DosboxSvgaS3, false},
    {"dosbox-ega", AdapterProfile::DosboxEga, false},
    {"dosbox-cga", AdapterProfile::DosboxCga, false},
    {"dosbox-hercules", AdapterProfile::DosboxHercules, false},
    {"dosbox-tandy", AdapterProfile::DosboxTandy, false},
};

}  // namespace

// The reference is to a constant that lives as long as the program, so callers may keep it.
const MachineProfile& ProfileOf(AdapterProfile primary) {
    switch (primary) {
        case AdapterProfile::Vga:
            return vga;
        case AdapterProfile::VgaMono:
            return vgaMono;
        case AdapterProfile::Ega:
            return ega;
        case AdapterProfile::EgaMono:
            return egaMono;
        case AdapterProfile::Mcga:
            return mcga;
        case AdapterProfile::McgaMono:
            return mcgaMono;
        case AdapterProfile::Cga:
            return cga;
        case AdapterProfile::Mda:
            return mda;
        case AdapterProfile::Hercules:
            return hercules;
        case AdapterProfile::None:
            return none;
        case AdapterProfile::DosboxSvgaS3:
            return dosboxSvgaS3;
        case AdapterProfile::DosboxEga:
            return dosboxEga;
        case AdapterProfile::DosboxCga:
            return dosboxCga;
        case AdapterProfile::DosboxHercules:
            return dosboxHercules;
        case AdapterProfile::DosboxTandy:
            return dosboxTandy;
    }
    // Reached only by a value that is none of the enumerators.
    return vga;
}

// A second display decides the port whatever the primary card says: "vga+mda" gives Constant,
// although vga alone is Absent.
MonoStatus MonoStatusOf(const AdapterSetup& setup) {
    switch (setup.second) {
        case SecondDisplay::Mda:
            return MonoStatus::Constant;
        case SecondDisplay::Hercules:
            return MonoStatus::Toggling;
        case SecondDisplay::None:
            break;
    }
    return ProfileOf(setup.primary).monoStatus;
}

bool MonoMemoryMirrored(const AdapterSetup& setup) {
    switch (setup.second) {
        case SecondDisplay::Mda:
            return true;
        case SecondDisplay::Hercules:
            return false;
        case SecondDisplay::None:
            break;
    }
    return ProfileOf(setup.primary).monoMemoryMirrored;
}

// The comparison is exact and case-sensitive. "vga+mda" yields Vga with Mda; "mda+hercules",
// "vga+" and "VGA" yield nullopt.
std::optional<AdapterSetup> ParseAdapterName(const std::string& name) {
    std::string base = name, suffix;
    // Splits at the first plus, so a second one stays in the suffix and makes it match nothing.
    if (size_t plus = name.find('+'); plus != std::string::npos) {
        base = name.substr(0, plus);
        suffix = name.substr(plus + 1);
    }
    for (const NamedProfile& entry : names) {
        if (base != entry.name) continue;
        AdapterSetup setup{entry.profile, SecondDisplay::None};
        // An empty suffix alone can't tell "vga" from "vga+"; looking for the plus again lets the
        // second fall through to nullopt.
        if (suffix.empty() && name.find('+') == std::string::npos) return setup;
        if (!entry.takesSecondDisplay) return std::nullopt;
        if (suffix == "mda")
            setup.second = SecondDisplay::Mda;
        else if (suffix == "hercules")
            setup.second = SecondDisplay::Hercules;
        else
            return std::nullopt;
        return setup;
    }
    return std::nullopt;
}

// Undoes ParseAdapterName for the setups that function can return. It doesn't consult
// takesSecondDisplay, so a hand-made Mda with Hercules gives "mda+hercules", which wouldn't parse
// back.
std::string AdapterName(const AdapterSetup& setup) {
    std::string name;
    for (const NamedProfile& entry : names)
        if (entry.profile == setup.primary) name = entry.name;
    if (setup.second == SecondDisplay::Mda) name += "+mda";
    if (setup.second == SecondDisplay::Hercules) name += "+hercules";
    return name;
}
