/*
 * Describes, as one constant table, what a program probing the display hardware finds on each
 * emulated machine: BIOS model bytes, ROM text, EGA service answers, interrupt vectors and status
 * ports. A command-line name becomes a setup of a primary profile and an optional second
 * monochrome display, and the same setup can be turned back into its name. The lookups then answer
 * from the second display where there is one, and otherwise from the primary's row. Nothing here
 * changes after start-up, so the functions can be called in any order once the table has been
 * built.
 */
#include "emu/Adapters.h"

#include <string_view>

namespace {

using RomPiece = std::pair<uint16_t, std::vector<uint8_t>>;

// A piece of ROM is a start offset and the bytes found from there on, so a row lists just the
// parts of a ROM that matter. The vector is taken by value and moved into the pair, which saves a
// second copy.
RomPiece Bytes(uint16_t offset, std::vector<uint8_t> bytes) {
    return {offset, std::move(bytes)};
}

// Stores the characters without a terminating zero. The offset decides whether detection sees the
// text: VideoBiosHolds starts no attempt past 100h, so the "EGA" that the ega-mono row puts at
// 104h is not found, while the "VGA" inside the vga row's text at 1Eh, four characters on at 22h,
// is.
RomPiece Ascii(uint16_t offset, std::string_view text) {
    return {offset, std::vector<uint8_t>(text.begin(), text.end())};
}

// An option ROM starts with 55h AAh, its length in 512-byte blocks and a jump
// to its initialisation code.
RomPiece RomHeader(uint8_t blocks) {
    // E9h is a near jump with a little-endian displacement counted from the byte after it: 6 +
    // 014Ah = 0150h. A length of 40h blocks means 64 * 512 bytes = 32 KB, and 20h means 16 KB. The
    // header fills offsets 0 to 5, so text pieces must start at 6 or later to leave it whole.
    return Bytes(0, {0x55, 0xAA, blocks, 0xE9, 0x4A, 0x01});
}

// DOSBox leaves the 8 x 8 character bitmaps where a CGA machine has no ROM.
RomPiece FontBitmaps() {
    std::vector<uint8_t> glyphs = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81,
        0x7E, 0x7E, 0xFF, 0xDB, 0xFF, 0xC3, 0xE7, 0xFF, 0x7E, 0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38,
        0x10, 0x00, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00, 0x38, 0x7C, 0x38, 0xFE, 0xFE,
        0x7C, 0x38, 0x7C, 0x10, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x7C, 0x00, 0x00, 0x18, 0x3C,
        0x3C, 0x18, 0x00, 0x00, 0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF,
    };
    // The list holds 72 bytes, nine characters of 8 bytes each. Padding with zeros to 800h = 2048
    // bytes makes room for 256 characters, and the characters not listed are blank. As the first
    // byte is 0 and not 55h, this piece does not look like an option ROM.
    glyphs.resize(0x800, 0x00);
    return {0, std::move(glyphs)};
}

// Segments for the interrupt vectors in the rows. The choice can decide the detected kind:
// MainAdapterKind reads the segment words of vectors 10h (0000:0042h) and 43h (0000:010Eh) as a
// late test, and C000h in either one means an EGA to it. The cga row therefore has F000h in both,
// so that the test fails and the colour status port decides, giving kind 0.
constexpr uint16_t Bios = 0xF000, CardRom = 0xC000;
// The system BIOS's own video entry point and 8 x 8 font of the upper 128
// characters, where the PC, XT and AT BIOSes keep them.
constexpr uint16_t BiosInt10 = 0xF065, BiosFont = 0xFA6E;

// A row per machine: the profile, its name for --adapter, whether a second
// monochrome display can join it, and what its BIOS and cards show.
// clang-format off
const MachineProfile machines[] = {
    {.profile = AdapterProfile::Vga, .name = "vga", .takesSecondDisplay = true,
     .machine = "an IBM AT (int 15h C0h model FCh, submodel 01h, which names no VGA) with a 256 KB "
                "VGA card: the card's ROM text names it",
     .configTable = true, .model = 0xFC, .submodel = 0x01, .configErrorAh = 0,
     .rom = {RomHeader(0x40), Ascii(0x1E, "IBM VGA Compatible BIOS"), Ascii(0x30, " 761295520"),
             Ascii(0x40, "Version 1.02 (C) 1989")},
     .egaService = true, .egaBh = 0x00, .egaBl = 0x03, .egaCx = 0x0009, .egaInfo87 = 0x60,
     .videoByte89 = 0x11,
     .int10Segment = CardRom, .int10Offset = 0x0150, .int43Segment = CardRom, .int43Offset = 0x3A00,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},

    // The card keeps its status register at 3DAh in this model whatever display
    // is attached, so 3BAh answers only for a separate monochrome card.
    {.profile = AdapterProfile::VgaMono, .name = "vga-mono", .takesSecondDisplay = true,
     .machine = "an IBM PS/2 Model 50 (model FCh, submodel 04h) with its built-in VGA driving a "
                "monochrome display; its video BIOS is part of the system ROM",
     .configTable = true, .model = 0xFC, .submodel = 0x04, .configErrorAh = 0,
     .rom = {},
     .egaService = true, .egaBh = 0x01, .egaBl = 0x03, .egaCx = 0x000B, .egaInfo87 = 0x62,
     .videoByte89 = 0x15,
     .int10Segment = Bios, .int10Offset = BiosInt10, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = true},

    {.profile = AdapterProfile::Ega, .name = "ega", .takesSecondDisplay = true,
     .machine = "an IBM AT with its first BIOS (no C0h: carry, AH 86h) and an IBM EGA card with 64 "
                "KB: the EGA information service answers",
     .configTable = false, .model = 0, .submodel = 0, .configErrorAh = 0x86,
     .rom = {RomHeader(0x20), Ascii(0x1E, "IBM"), Ascii(0x50, "(C) COPYRIGHT IBM 1984")},
     .egaService = true, .egaBh = 0x00, .egaBl = 0x00, .egaCx = 0x0009, .egaInfo87 = 0x00,
     .videoByte89 = 0x00,
     .int10Segment = CardRom, .int10Offset = 0x0CD7, .int43Segment = CardRom, .int43Offset = 0x2230,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},

    {.profile = AdapterProfile::EgaMono, .name = "ega-mono", .takesSecondDisplay = true,
     .machine = "an IBM XT (no C0h) with an early clone EGA card of 128 KB on a monochrome "
                "display: its BIOS lacks the 12h service and names the card only past the first "
                "259 bytes, so the EGA information byte decides",
     .configTable = false, .model = 0, .submodel = 0, .configErrorAh = 0x86,
     .rom = {RomHeader(0x20), Ascii(0x104, "EGA BIOS V2.1")},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x22,
     .videoByte89 = 0x00,
     .int10Segment = CardRom, .int10Offset = 0x0180, .int43Segment = CardRom, .int43Offset = 0x1E00,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = true},

    {.profile = AdapterProfile::Mcga, .name = "mcga", .takesSecondDisplay = true,
     .machine = "an IBM PS/2 Model 30 (model FAh, submodel 00h) with its built-in MCGA and a "
                "colour display",
     .configTable = true, .model = 0xFA, .submodel = 0x00, .configErrorAh = 0,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x00,
     .videoByte89 = 0x10,
     .int10Segment = Bios, .int10Offset = BiosInt10, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},

    {.profile = AdapterProfile::McgaMono, .name = "mcga-mono", .takesSecondDisplay = true,
     .machine = "an IBM PS/2 Model 25 (model FAh, submodel 01h) with its built-in MCGA and its "
                "monochrome display",
     .configTable = true, .model = 0xFA, .submodel = 0x01, .configErrorAh = 0,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x00,
     .videoByte89 = 0x14,
     .int10Segment = Bios, .int10Offset = BiosInt10, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = true},

    {.profile = AdapterProfile::Cga, .name = "cga", .takesSecondDisplay = true,
     .machine = "an IBM XT (no C0h: carry, AH 86h) with a CGA card, which has no ROM",
     .configTable = false, .model = 0, .submodel = 0, .configErrorAh = 0x86,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x00,
     .videoByte89 = 0x00,
     .int10Segment = Bios, .int10Offset = BiosInt10, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},

    {.profile = AdapterProfile::Mda, .name = "mda", .takesSecondDisplay = false,
     .machine = "the first IBM PC (int 15h is its cassette service: C0h gives carry, AH 80h) with "
                "a monochrome display adapter, whose 4 KB repeat across B000h",
     .configTable = false, .model = 0, .submodel = 0, .configErrorAh = 0x80,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x00,
     .videoByte89 = 0x00,
     .int10Segment = Bios, .int10Offset = BiosInt10, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = false, .monoStatus = MonoStatus::Constant, .monoMemoryMirrored = true,
     .monochromeDisplay = true},

    {.profile = AdapterProfile::Hercules, .name = "hercules", .takesSecondDisplay = false,
     .machine = "an XT clone (no C0h) with a Hercules Graphics Card: 64 KB at B000h and the "
                "vertical sync on bit 7 of 3BAh",
     .configTable = false, .model = 0, .submodel = 0, .configErrorAh = 0x86,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x00,
     .videoByte89 = 0x00,
     .int10Segment = Bios, .int10Offset = BiosInt10, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = false, .monoStatus = MonoStatus::Toggling, .monoMemoryMirrored = false,
     .monochromeDisplay = true},

    {.profile = AdapterProfile::None, .name = "none", .takesSecondDisplay = false,
     .machine = "an XT (no C0h) without a display card, run from a serial terminal",
     .configTable = false, .model = 0, .submodel = 0, .configErrorAh = 0x86,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x00,
     .videoByte89 = 0x00,
     .int10Segment = Bios, .int10Offset = BiosInt10, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = false, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = true},

    // DOSBox 0.74 reports model FCh/00h and the bytes 60h and 51h at 0040:0087h
    // and 0040:0089h on every machine type, which is where these differ from the
    // cards they are named after.
    {.profile = AdapterProfile::DosboxSvgaS3, .name = "dosbox-svga_s3", .takesSecondDisplay = false,
     .machine = "DOSBox 0.74 with machine=svga_s3",
     .configTable = true, .model = 0xFC, .submodel = 0x00, .configErrorAh = 0,
     .rom = {RomHeader(0x40), Ascii(0x1E, "IBM compatible BIOS")},
     .egaService = true, .egaBh = 0x00, .egaBl = 0x03, .egaCx = 0x0009, .egaInfo87 = 0x60,
     .videoByte89 = 0x51,
     .int10Segment = Bios, .int10Offset = 0x1140, .int43Segment = CardRom, .int43Offset = 0x1A00,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},

    {.profile = AdapterProfile::DosboxEga, .name = "dosbox-ega", .takesSecondDisplay = false,
     .machine = "DOSBox 0.74 with machine=ega",
     .configTable = true, .model = 0xFC, .submodel = 0x00, .configErrorAh = 0,
     .rom = {},
     .egaService = true, .egaBh = 0x00, .egaBl = 0x03, .egaCx = 0x0009, .egaInfo87 = 0x60,
     .videoByte89 = 0x51,
     .int10Segment = Bios, .int10Offset = 0x1140, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},

    {.profile = AdapterProfile::DosboxCga, .name = "dosbox-cga", .takesSecondDisplay = false,
     .machine = "DOSBox 0.74 with machine=cga",
     .configTable = true, .model = 0xFC, .submodel = 0x00, .configErrorAh = 0,
     .rom = {FontBitmaps()},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x60,
     .videoByte89 = 0x51,
     .int10Segment = Bios, .int10Offset = 0x1140, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},

    {.profile = AdapterProfile::DosboxHercules, .name = "dosbox-hercules",
     .takesSecondDisplay = false,
     .machine = "DOSBox 0.74 with machine=hercules",
     .configTable = true, .model = 0xFC, .submodel = 0x00, .configErrorAh = 0,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x60,
     .videoByte89 = 0x51,
     .int10Segment = Bios, .int10Offset = 0x1140, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = false, .monoStatus = MonoStatus::Toggling, .monoMemoryMirrored = false,
     .monochromeDisplay = true},

    {.profile = AdapterProfile::DosboxTandy, .name = "dosbox-tandy", .takesSecondDisplay = false,
     .machine = "DOSBox 0.74 with machine=tandy",
     .configTable = true, .model = 0xFF, .submodel = 0x0A, .configErrorAh = 0,
     .rom = {},
     .egaService = false, .egaBh = 0, .egaBl = 0, .egaCx = 0, .egaInfo87 = 0x60,
     .videoByte89 = 0x51,
     .int10Segment = Bios, .int10Offset = 0x1140, .int43Segment = Bios, .int43Offset = BiosFont,
     .colourStatus = true, .monoStatus = MonoStatus::Absent, .monoMemoryMirrored = false,
     .monochromeDisplay = false},
};
// clang-format on

}  // namespace

// Finds the row by its profile, not by position, so rows may be reordered as long as the first
// stays a sensible fallback. The reference points into the table and stays valid for the whole
// run. The rows hold vectors and are built during static initialisation, so no static initialiser
// in another source file should call this.
const MachineProfile& ProfileOf(AdapterProfile primary) {
    for (const MachineProfile& row : machines)
        if (row.profile == primary) return row;
    // Reached when no row has the profile, as with a new enumerator not yet given one: the caller
    // then gets the VGA machine and no sign of an error.
    return machines[0];
}

// Says how the monochrome status port behaves for the whole setup. A second display overrides the
// primary's row: "vga+mda" gives Constant although the vga row itself says Absent. Keep this in
// step with MonoMemoryMirrored, because HerculesPresent checks both the port and the memory before
// it accepts a Hercules card.
MonoStatus MonoStatusOf(const AdapterSetup& setup) {
    switch (setup.second) {
        // A status that never changes makes HerculesPresent give up after its 256 * 256 reads, so
        // the display is taken for a plain monochrome adapter.
        case SecondDisplay::Mda:
            return MonoStatus::Constant;
        // HerculesPresent needs to see bit 7 change during its reads, and without that it never
        // gets as far as testing the memory.
        case SecondDisplay::Hercules:
            return MonoStatus::Toggling;
        case SecondDisplay::None:
            break;
    }
    // Without a second display the primary answers for itself: Constant for mda, Toggling for
    // hercules and dosbox-hercules, Absent for the other rows.
    return ProfileOf(setup.primary).monoStatus;
}

// Tells whether the memory at B000h repeats every 4 KB, choosing by second display first, as
// MonoStatusOf does. With the repeat, offsets 3FFFh and 7FFFh both come down to 0FFFh, so the byte
// HerculesPresent changes at the one shows up at the other and the card is not taken for a
// Hercules.
bool MonoMemoryMirrored(const AdapterSetup& setup) {
    switch (setup.second) {
        case SecondDisplay::Mda:
            return true;
        // The two offsets must be separate bytes here, or a second Hercules card would be detected
        // as a plain monochrome adapter despite its toggling status bit.
        case SecondDisplay::Hercules:
            return false;
        case SecondDisplay::None:
            break;
    }
    // Of all the rows, mda alone has the repeat. A false from a row without monochrome memory says
    // nothing about whether such memory exists.
    return ProfileOf(setup.primary).monoMemoryMirrored;
}

// Accepts a row's name, optionally followed by "+mda" or "+hercules", and gives an empty optional
// for anything else. Matching is exact and case-sensitive, so "VGA" and the empty string are both
// refused.
std::optional<AdapterSetup> ParseAdapterName(const std::string& name) {
    std::string base = name, suffix;
    // Splits at the first plus sign, so "vga+mda+hercules" leaves the suffix "mda+hercules", which
    // matches neither display and is refused.
    if (size_t plus = name.find('+'); plus != std::string::npos) {
        base = name.substr(0, plus);
        suffix = name.substr(plus + 1);
    }
    for (const MachineProfile& entry : machines) {
        // Compares the whole base name, which keeps "vga" from matching "vga-mono" whatever the
        // order of the rows.
        if (base != entry.name) continue;
        AdapterSetup setup{entry.profile, SecondDisplay::None};
        // An empty suffix alone is not enough to accept the name: "vga+" has one too, but its plus
        // sign sends it on to be refused below.
        if (suffix.empty() && name.find('+') == std::string::npos) return setup;
        // Tested before the suffix is looked at, so "mda+hercules" fails although its suffix is a
        // known one.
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

// The reverse of ParseAdapterName: a setup that came from there gives back the same text, for
// example Vga with Mda gives "vga+mda".
std::string AdapterName(const AdapterSetup& setup) {
    std::string name;
    // Searches the table itself and not through ProfileOf, so a profile without a row leaves the
    // name empty where ProfileOf would pass it off as "vga".
    for (const MachineProfile& entry : machines)
        if (entry.profile == setup.primary) name = entry.name;
    // The suffix depends on the second display alone and takesSecondDisplay is not consulted. A
    // setup built by hand, such as Mda with Hercules, thus gets the name "mda+hercules", which
    // ParseAdapterName does not accept.
    if (setup.second == SecondDisplay::Mda) name += "+mda";
    if (setup.second == SecondDisplay::Hercules) name += "+hercules";
    return name;
}
