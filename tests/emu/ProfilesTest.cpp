/*
 * Sets up the firmware, video BIOS and ports of each adapter profile and compares what a display
 * detection would read there with a table of expected answers. Measure builds a fresh machine for
 * a setup and fills a Probes record, and the table test checks that record field by field. Further
 * tests cover the ROM area, the BIOS data words, the diskette answers and the spelling of adapter
 * names. Profiles are picked by name through ParseAdapterName, so a name it refuses must be caught
 * before its result is used.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "emu/Devices.h"
#include "emu/Hooks.h"
#include "emu/SystemBios.h"
#include "emu/VideoBios.h"

namespace {

// What each probe of the display detection sees on a machine.
struct Probes {
    // With carry set there is no configuration table to read, and model and submodel stay 0.
    bool configCarry;
    uint8_t model, submodel;
    bool romEga, romVga, romIbm;  // the text starts at offset 256 or below
    uint16_t egaBx;               // 12h/10h with BX 5510h passed
    // Bytes 0040:0087h and 0040:0089h of the BIOS data area.
    uint8_t egaInfo87, videoByte89;
    // Segment halves of two interrupt vectors. A vector takes four bytes with the offset first, so
    // 43h has its segment at 43h * 4 + 2 = 10Eh, and 10h at 42h.
    uint16_t int43Segment, int10Segment;
    bool colourAnswers;
    MonoStatus mono;
    bool monoMirrored;  // B000:3FFFh and B000:7FFFh are one byte
};

struct ProfileCase {
    const char* adapter;
    Probes probes;
};

// Compares exactly three characters, so the text must have at least three. The limit is inclusive:
// a text that starts at offset 256 is found, one at 260 is not.
bool RomHolds(const Memory& memory, const char* text) {
    for (uint16_t offset = 0; offset <= 256; ++offset)
        if (memory.Byte(0xC000, offset) == text[0] &&
            memory.Byte(0xC000, static_cast<uint16_t>(offset + 1)) == text[1] &&
            memory.Byte(0xC000, static_cast<uint16_t>(offset + 2)) == text[2])
            return true;
    return false;
}

// Classifies the monochrome status port. FFh on the first read means that nothing answers; after
// that, bit 7 is compared with its first value until it changes. A card whose bit stays the same
// for 65536 reads counts as Constant, so a slower change than that would be missed.
MonoStatus MeasureMono(Devices& devices) {
    uint8_t first = devices.PortIn(0x3BA);
    if (first == 0xFF) return MonoStatus::Absent;
    for (int i = 0; i < 65536; ++i) {
        uint8_t now = devices.PortIn(0x3BA);
        EXPECT_NE(now, 0xFF);
        if ((now ^ first) & 0x80) return MonoStatus::Toggling;
    }
    return MonoStatus::Constant;
}

// Takes the probes on a machine of its own, so that no profile sees memory or port state left by
// another. The mirror probe comes last because it writes to video memory.
Probes Measure(const AdapterSetup& setup) {
    Memory memory;
    VideoBios video{memory, setup};
    SetUpFirmware(memory, setup, 640, 0);
    PcHooks hooks;
    Devices devices{setup, hooks};
    // Zeroed, so that model and submodel compare equal to the zeros in the table when the
    // configuration call fails.
    Probes p{};
    SystemConfigResult config = SystemConfiguration(setup);
    p.configCarry = config.carry;
    if (!config.carry) {
        p.model = memory.Byte(config.es, static_cast<uint16_t>(config.bx + 2));
        p.submodel = memory.Byte(config.es, static_cast<uint16_t>(config.bx + 3));
    } else {
        // Both codes are accepted as a refusal; the table does not record which one a profile
        // gives.
        EXPECT_TRUE(config.ah == 0x86 || config.ah == 0x80);
    }
    p.romEga = RomHolds(memory, "EGA");
    p.romVga = RomHolds(memory, "VGA");
    p.romIbm = RomHolds(memory, "IBM");
    // A BIOS without this call leaves BX as passed, so 5510h in the table means that there was no
    // answer.
    p.egaBx = video.EgaInfo(0x5510).bx;
    p.egaInfo87 = memory.Byte(0x40, 0x87);
    p.videoByte89 = memory.Byte(0x40, 0x89);
    p.int43Segment = memory.Word(0, 0x010E);
    p.int10Segment = memory.Word(0, 0x0042);
    p.colourAnswers = devices.PortIn(0x3DA) != 0xFF;
    p.mono = MeasureMono(devices);
    uint8_t low = memory.Byte(0xB000, 0x3FFF);
    // Old value plus one, so the write changes the byte whatever it held. The casts matter: FFh +
    // 1 must wrap to 0, or the comparison would be with 256, which no byte equals.
    memory.SetByte(0xB000, 0x3FFF, static_cast<uint8_t>(low + 1));
    p.monoMirrored = memory.Byte(0xB000, 0x7FFF) == static_cast<uint8_t>(low + 1);
    return p;
}

// Short names that keep the table's rows narrow.
constexpr auto No = MonoStatus::Absent, Mda = MonoStatus::Constant, Herc = MonoStatus::Toggling;

// Values stand in the order of the Probes fields, so a new field needs its place in every row.
// Near neighbours show what a single card adds: "vga+mda" differs from "vga" only in the
// monochrome status and the mirror, and "cga" from "none" only in the answer at 3DAh.
const ProfileCase cases[] = {
    //                  carry model sub  EGA    VGA    IBM    12h     87h   89h   43h     10h 3DA
    //                  3BA   mirror
    {"vga",
     {false, 0xFC, 1, false, true, true, 0x0003, 0x60, 0x11, 0xC000, 0xC000, true, No, false}},
    {"vga-mono",
     {false, 0xFC, 4, false, false, false, 0x0103, 0x62, 0x15, 0xF000, 0xF000, true, No, false}},
    {"ega", {true, 0, 0, false, false, true, 0x0000, 0x00, 0x00, 0xC000, 0xC000, true, No, false}},
    {"ega-mono",
     {true, 0, 0, false, false, false, 0x5510, 0x22, 0x00, 0xC000, 0xC000, true, No, false}},
    {"mcga",
     {false, 0xFA, 0, false, false, false, 0x5510, 0x00, 0x10, 0xF000, 0xF000, true, No, false}},
    {"mcga-mono",
     {false, 0xFA, 1, false, false, false, 0x5510, 0x00, 0x14, 0xF000, 0xF000, true, No, false}},
    {"cga", {true, 0, 0, false, false, false, 0x5510, 0x00, 0x00, 0xF000, 0xF000, true, No, false}},
    {"mda",
     {true, 0, 0, false, false, false, 0x5510, 0x00, 0x00, 0xF000, 0xF000, false, Mda, true}},
    {"hercules",
     {true, 0, 0, false, false, false, 0x5510, 0x00, 0x00, 0xF000, 0xF000, false, Herc, false}},
    {"none",
     {true, 0, 0, false, false, false, 0x5510, 0x00, 0x00, 0xF000, 0xF000, false, No, false}},
    {"vga+mda",
     {false, 0xFC, 1, false, true, true, 0x0003, 0x60, 0x11, 0xC000, 0xC000, true, Mda, true}},
    {"cga+hercules",
     {true, 0, 0, false, false, false, 0x5510, 0x00, 0x00, 0xF000, 0xF000, true, Herc, false}},
    {"mcga-mono+mda",
     {false, 0xFA, 1, false, false, false, 0x5510, 0x00, 0x14, 0xF000, 0xF000, true, Mda, true}},
    {"dosbox-svga_s3",
     {false, 0xFC, 0, false, false, true, 0x0003, 0x60, 0x51, 0xC000, 0xF000, true, No, false}},
    {"dosbox-ega",
     {false, 0xFC, 0, false, false, false, 0x0003, 0x60, 0x51, 0xF000, 0xF000, true, No, false}},
    {"dosbox-cga",
     {false, 0xFC, 0, false, false, false, 0x5510, 0x60, 0x51, 0xF000, 0xF000, true, No, false}},
    {"dosbox-hercules",
     {false, 0xFC, 0, false, false, false, 0x5510, 0x60, 0x51, 0xF000, 0xF000, false, Herc, false}},
    {"dosbox-tandy",
     {false, 0xFF, 0x0A, false, false, false, 0x5510, 0x60, 0x51, 0xF000, 0xF000, true, No, false}},
};

TEST(AdapterProfiles, EveryProbeAnswersAsTheMachineDoes) {
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.adapter);
        std::optional<AdapterSetup> setup = ParseAdapterName(c.adapter);
        // Must stop the test here, since the setup is dereferenced below.
        ASSERT_TRUE(setup);
        // The name must survive the round trip from text to setup and back.
        EXPECT_EQ(AdapterName(*setup), c.adapter);
        Probes got = Measure(*setup);
        const Probes& want = c.probes;
        EXPECT_EQ(got.configCarry, want.configCarry);
        EXPECT_EQ(got.model, want.model);
        EXPECT_EQ(got.submodel, want.submodel);
        EXPECT_EQ(got.romEga, want.romEga);
        EXPECT_EQ(got.romVga, want.romVga);
        EXPECT_EQ(got.romIbm, want.romIbm);
        EXPECT_EQ(got.egaBx, want.egaBx);
        EXPECT_EQ(got.egaInfo87, want.egaInfo87);
        EXPECT_EQ(got.videoByte89, want.videoByte89);
        EXPECT_EQ(got.int43Segment, want.int43Segment);
        EXPECT_EQ(got.int10Segment, want.int10Segment);
        EXPECT_EQ(got.colourAnswers, want.colourAnswers);
        EXPECT_EQ(got.mono, want.mono);
        EXPECT_EQ(got.monoMirrored, want.monoMirrored);
    }
}

TEST(AdapterProfiles, CardRomsStartWithTheOptionRomMarkAndEmptySlotsReadFF) {
    for (const char* name : {"vga", "ega", "ega-mono", "dosbox-svga_s3"}) {
        Memory memory;
        SetUpFirmware(memory, *ParseAdapterName(name), 640, 0);
        // The option ROM mark is the bytes 55h, AAh, which read as a little-endian word give
        // AA55h.
        EXPECT_EQ(memory.Word(0xC000, 0), 0xAA55) << name;
    }
    for (const char* name : {"vga-mono", "mcga", "cga", "mda", "hercules", "none"}) {
        Memory memory;
        SetUpFirmware(memory, *ParseAdapterName(name), 640, 0);
        // An assertion that stops at the first wrong byte, instead of reporting up to 512 of them.
        for (uint16_t offset = 0; offset < 0x200; ++offset)
            ASSERT_EQ(memory.Byte(0xC000, offset), 0xFF) << name << " " << offset;
    }
    // The clone EGA names itself just past the stretch a search looks at.
    Memory memory;
    SetUpFirmware(memory, *ParseAdapterName("ega-mono"), 640, 0);
    // Indexed by linear address: C000h * 16 + 104h. Offset 260 is beyond the last start RomHolds
    // tries, 256, which is why the table has no EGA text for this profile.
    EXPECT_EQ(std::memcmp(&memory[0xC0104], "EGA", 3), 0);
}

TEST(AdapterProfiles, EquipmentWordMemorySizeAndDisketteAnswers) {
    struct Case {
        const char* adapter;
        int floppies;
        uint16_t equipment;
    };
    // Bits 4 and 5 give the display: 20h for 80-column colour, 30h for monochrome. Bit 0 says that
    // there are drives, and bits 6 and 7 hold their number less one. So "cga" with two drives is
    // 20h + 01h + 40h = 61h.
    for (Case c : {Case{"vga", 0, 0x0020}, Case{"mda", 1, 0x0031}, Case{"cga", 2, 0x0061},
                   Case{"hercules", 2, 0x0071}}) {
        Memory memory;
        SetUpFirmware(memory, *ParseAdapterName(c.adapter), 512, c.floppies);
        EXPECT_EQ(memory.Word(0x40, 0x10), c.equipment) << c.adapter;
        EXPECT_EQ(memory.Word(0x40, 0x13), 512);
    }

    // The first drive verifies without error; the second answers with error 80h in AH, which must
    // also set carry.
    std::array<std::optional<uint16_t>, 2> drives{uint16_t{0x0000}, uint16_t{0x8000}};
    DosResult ready = DisketteVerifyAnswer(drives, 0, 1);
    EXPECT_FALSE(ready.carry);
    EXPECT_EQ(ready.ax, 0x0000);
    DosResult open = DisketteVerifyAnswer(drives, 1, 1);
    EXPECT_TRUE(open.carry);
    EXPECT_EQ(open.ax, 0x8000);
    // An emptied entry means no drive at all, which gives a different error (AH 04h) from the
    // drive that failed above.
    drives[1].reset();
    DosResult absent = DisketteVerifyAnswer(drives, 1, 1);
    EXPECT_TRUE(absent.carry);
    EXPECT_EQ(absent.ax, 0x0401);
}

TEST(AdapterProfiles, AdapterNamesParseAsTheHostOptionSpellsThem) {
    EXPECT_EQ(ParseAdapterName("ega-mono+hercules")->second, SecondDisplay::Hercules);
    EXPECT_EQ(ParseAdapterName("ega-mono+hercules")->primary, AdapterProfile::EgaMono);
    // Refused are an empty name, capitals, a plus with nothing after it, a second display other
    // than a monochrome card, a second card beside a monochrome card, "none" or a DOSBox profile,
    // an unknown name, and a third part.
    for (const char* bad : {"", "VGA", "vga+", "vga+cga", "mda+hercules", "none+mda",
                            "hercules+mda", "dosbox-cga+mda", "svga", "vga+mda+mda"})
        EXPECT_FALSE(ParseAdapterName(bad)) << bad;
}

}  // namespace
