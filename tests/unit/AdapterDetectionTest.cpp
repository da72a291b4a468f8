// Adapter detection over every emulated adapter profile, and the search of
// the video BIOS text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "console/AdapterDetection.h"
#include "emu/EmulatedPc.h"
#include "flow/ProgramReset.h"
#include "flow/State.h"
#include "support/TestNames.h"

namespace {

// In the code the low four bits are the kind and the next four the second display: 0x10 for Mda,
// 0x20 for Hercules. 0x00FF and 0xFFFF stand apart as whole values.
struct DetectionCase {
    AdapterProfile primary;
    SecondDisplay second;
    uint16_t code;
};

std::string Name(const DetectionCase& c) {
    return TestName(AdapterSetup{c.primary, c.second});
}

// gtest finds this through the argument's type, so it has to stay in the namespace of
// DetectionCase.
void PrintTo(const DetectionCase& c, std::ostream* out) {
    *out << AdapterName(AdapterSetup{c.primary, c.second});
}

// Resets the program's variables along with making the machine, so no result of an earlier
// detection can satisfy a test.
std::unique_ptr<EmulatedPc> Boot(AdapterProfile primary,
                                 SecondDisplay second = SecondDisplay::None) {
    PcConfig config;
    config.adapter = {primary, second};
    ResetProgramState();
    return std::make_unique<EmulatedPc>(std::move(config));
}

class DetectionTable : public testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTable, ProfileGivesItsAdapterCode) {
    DetectionCase c = GetParam();
    auto pc = Boot(c.primary, c.second);
    // Read before detection, so the comparison afterwards shows that this byte of monochrome
    // memory ends as it began.
    uint8_t monoByte = pc->memory().Byte(0xB000, 0x3FFF);
    pc->Run(DetectAdapter);
    EXPECT_EQ(State.AdapterCode, c.code);
    // The kind is the low four bits even for the special codes: 0x0024 gives 4, 0x00FF and 0xFFFF
    // give 15.
    EXPECT_EQ(State.AdapterKind, c.code & 0x0F);
    EXPECT_EQ(pc->memory().Byte(0xB000, 0x3FFF), monoByte);
    // The expected writes follow from the code: one write of 3 for a Hercules alone, one write of
    // 1 when it is the second display, otherwise none. DosboxHercules, with 0x0024, falls under
    // the second rule.
    std::vector<uint8_t> switchWrites;
    if (c.code == 0x0003)
        switchWrites = {3};
    else if ((c.code & 0xF0) == 0x20 && c.code != 0xFFFF)
        switchWrites = {1};
    EXPECT_EQ(pc->devices().HerculesSwitchWrites(), switchWrites);
}

std::vector<DetectionCase> AllCases() {
    struct Kind {
        AdapterProfile profile;
        uint16_t kind;
    };
    // Kind 3 is absent here because it is the code of a Hercules standing alone, added below.
    const Kind kinds[] = {
        {AdapterProfile::Cga, 0},      {AdapterProfile::Ega, 1},     {AdapterProfile::EgaMono, 2},
        {AdapterProfile::Vga, 4},      {AdapterProfile::VgaMono, 5}, {AdapterProfile::Mcga, 6},
        {AdapterProfile::McgaMono, 7},
    };
    std::vector<DetectionCase> cases;
    for (Kind k : kinds) {
        cases.push_back({k.profile, SecondDisplay::None, k.kind});
        cases.push_back({k.profile, SecondDisplay::Mda, static_cast<uint16_t>(k.kind + 0x10)});
        // For example Vga with a Hercules: 4 + 0x20 = 0x24.
        cases.push_back({k.profile, SecondDisplay::Hercules, static_cast<uint16_t>(k.kind + 0x20)});
    }
    cases.push_back({AdapterProfile::Mda, SecondDisplay::None, 0x00FF});
    cases.push_back({AdapterProfile::Hercules, SecondDisplay::None, 0x0003});
    cases.push_back({AdapterProfile::None, SecondDisplay::None, 0xFFFF});
    // DOSBox reports 256 KB in 0040:0087h, or answers the EGA service with it,
    // whatever card it stands in for.
    cases.push_back({AdapterProfile::DosboxSvgaS3, SecondDisplay::None, 0x0004});
    cases.push_back({AdapterProfile::DosboxEga, SecondDisplay::None, 0x0004});
    cases.push_back({AdapterProfile::DosboxCga, SecondDisplay::None, 0x0004});
    // Kind 4 like the other DOSBox profiles, plus 0x20 because the Hercules counts as the second
    // display.
    cases.push_back({AdapterProfile::DosboxHercules, SecondDisplay::None, 0x0024});
    cases.push_back({AdapterProfile::DosboxTandy, SecondDisplay::None, 0x0004});
    return cases;
}

// Test names come from the adapter pair alone, and gtest refuses duplicates, so AllCases may list
// a pair only once.
INSTANTIATE_TEST_SUITE_P(Detection, DetectionTable, testing::ValuesIn(AllCases()),
                         [](const auto& info) { return Name(info.param); });

// A machine with a blank video ROM: only what a test pokes there is found.
class RomSearch : public testing::Test {
  protected:
    void SetUp() override {
        pc = Boot(AdapterProfile::None);
        // Clears 1024 bytes, well past the furthest text poked by these tests, which ends at 259.
        for (uint16_t i = 0; i < 0x400; ++i) pc->memory().SetByte(0xC000, i, 0);
    }
    // Writes the characters without a terminating zero.
    void Poke(uint16_t offset, const char* text) {
        for (size_t i = 0; i < std::strlen(text); ++i)
            pc->memory().SetByte(0xC000, static_cast<uint16_t>(offset + i),
                                 static_cast<uint8_t>(text[i]));
    }
    // The text and the answer pass through static members, which the lambda can reach without
    // capturing anything.
    bool Holds() {
        pc->Run([] { found = VideoBiosHolds(wanted); });
        return found;
    }
    static inline bool found = false;
    static inline const char* wanted = "EGA";
    std::unique_ptr<EmulatedPc> pc;
};

TEST_F(RomSearch, FindsTheTextAnywhereUpToTheLastStart) {
    for (uint16_t offset : {0, 1, 77, 255, 256}) {
        // Called again by hand to get a fresh machine; otherwise the text from the previous offset
        // would still be found.
        SetUp();
        Poke(offset, "EGA");
        EXPECT_TRUE(Holds()) << offset;
    }
    SetUp();
    // One past the last start: the text is there in full, but no attempt begins at 257.
    Poke(257, "EGA");
    EXPECT_FALSE(Holds());
}

TEST_F(RomSearch, ResumesAfterTheByteThatDiffered) {
    // The attempt at 10 matches E and fails at 11, so the next starts at 12 and passes over the
    // "EGA" that begins at 11.
    Poke(10, "EEGA");
    EXPECT_FALSE(Holds());
    SetUp();
    Poke(10, "EGEGA");  // the attempt at 10 fails at 12, the next starts at 13
    EXPECT_FALSE(Holds());
    SetUp();
    Poke(10, "EXEGA");  // the attempt at 10 fails at 11, the next starts at 12
    EXPECT_TRUE(Holds());
    SetUp();
    // The attempt at 10 fails at 12, so the next starts at 13, just where "EGA" stands.
    Poke(10, "EGXEGA");
    EXPECT_TRUE(Holds());
}

// The ROM text decides only within its search range: shaped on machines
// whose other probes find nothing better (a CGA) or answer first (an EGA
// service reporting 64 KB).
struct RomCase {
    AdapterProfile profile;
    SecondDisplay second;
    uint16_t offset;
    const char* text;
    uint16_t code;
};

void PrintTo(const RomCase& c, std::ostream* out) {
    *out << AdapterName(AdapterSetup{c.profile, c.second}) << " \"" << c.text << "\" at "
         << c.offset;
}

class RomDetection : public testing::TestWithParam<RomCase> {};

TEST_P(RomDetection, TextInTheVideoBiosSetsTheKind) {
    RomCase c = GetParam();
    auto pc = Boot(c.profile, c.second);
    // Written over the ROM the profile came with, which is not cleared first as it is in
    // RomSearch.
    for (size_t i = 0; i < std::strlen(c.text); ++i)
        pc->memory().SetByte(0xC000, static_cast<uint16_t>(c.offset + i),
                             static_cast<uint8_t>(c.text[i]));
    pc->Run(DetectAdapter);
    EXPECT_EQ(State.AdapterCode, c.code);
}

// "VGA" gives kind 4, "EGA" and "IBM" kind 1, and a second display still adds its 0x10 or 0x20.
// With "VGAEGA" both texts are present and "EGA" decides. Text at 257 or later changes nothing:
// the Cga stays 0 and the Ega stays 1. "EEGA" is missed through the same resume rule as in
// RomSearch.
INSTANTIATE_TEST_SUITE_P(
    Detection, RomDetection,
    testing::Values(RomCase{AdapterProfile::Cga, SecondDisplay::None, 256, "VGA", 0x0004},
                    RomCase{AdapterProfile::Cga, SecondDisplay::Mda, 256, "VGA", 0x0014},
                    RomCase{AdapterProfile::Cga, SecondDisplay::Hercules, 0, "VGA", 0x0024},
                    RomCase{AdapterProfile::Cga, SecondDisplay::None, 257, "VGA", 0x0000},
                    RomCase{AdapterProfile::Cga, SecondDisplay::None, 10, "EEGA", 0x0000},
                    RomCase{AdapterProfile::Cga, SecondDisplay::None, 40, "VGAEGA", 0x0001},
                    RomCase{AdapterProfile::Cga, SecondDisplay::None, 200, "IBM", 0x0001},
                    RomCase{AdapterProfile::Ega, SecondDisplay::None, 300, "VGA", 0x0001}),
    [](const auto& info) {
        const RomCase& c = info.param;
        // The offset is needed in the name: the Cga cases with "VGA" at 256 and 257 would
        // otherwise share one.
        return TestName(AdapterSetup{c.profile, c.second}) + "_" + c.text + "At" +
               std::to_string(c.offset);
    });

}  // namespace
