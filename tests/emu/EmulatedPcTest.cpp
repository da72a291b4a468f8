/*
 * Runs the whole emulated machine instead of its single parts. One test runs the real display
 * detection on the DOSBox profiles, one calls the Machine interface and looks for the effect in
 * the devices, the hooks and the video memory, and one lets a program run out of keys. Code under
 * Run reaches the machine through Pc(), and its results come back through globals or statics.
 */
#include <gtest/gtest.h>

#include "console/AdapterDetection.h"
#include "emu/EmulatedPc.h"
#include "flow/ProgramReset.h"
#include "flow/State.h"

namespace {

PcConfig ConfigFor(const char* adapter) {
    PcConfig config;
    config.adapter = *ParseAdapterName(adapter);
    return config;
}

// What the detection finds under DOSBox: its answers imply an EGA-type BIOS
// with 256 KB nearly everywhere, whatever card it emulates.
TEST(EmulatedPc, DetectionOnTheDosboxProfiles) {
    struct Case {
        const char* adapter;
        uint16_t code;
    };
    for (Case c :
         {Case{"dosbox-svga_s3", 0x0004}, Case{"dosbox-ega", 0x0004}, Case{"dosbox-cga", 0x0004},
          Case{"dosbox-hercules", 0x0024}, Case{"dosbox-tandy", 0x0004}}) {
        EmulatedPc pc(ConfigFor(c.adapter));
        // The program state is global, so it is reset before the run; otherwise a code left by the
        // previous profile could pass for this one's.
        ResetProgramState();
        pc.Run(DetectAdapter);
        EXPECT_EQ(State.AdapterCode, c.code) << c.adapter;
    }
}

TEST(EmulatedPc, MachineServicesReachTheHardware) {
    struct Hooks : PcHooks {
        uint64_t steps = 0;
        std::vector<uint32_t> tones;
        void TimePassed(uint64_t n) override { steps += n; }
        void ToneStarted(uint32_t frequency) override { tones.push_back(frequency); }
    } hooks;
    PcConfig config = ConfigFor("mcga");
    config.memoryKb = 512;
    // The first drive answers with AX 0, a success; the second has no answer and counts as absent,
    // which gives carry and AH 04h below.
    config.floppyVerifyAx = {uint16_t{0x0000}, std::nullopt};
    // The config holds only a pointer, so the hooks are declared before the machine and outlive
    // it.
    config.hooks = &hooks;
    EmulatedPc pc(std::move(config));
    Machine& machine = pc;

    EXPECT_EQ(machine.MemorySizeKb(), 512);
    SystemConfigResult table = machine.SystemConfiguration();
    ASSERT_FALSE(table.carry);
    EXPECT_EQ(machine.PeekByte(table.es, static_cast<uint16_t>(table.bx + 2)), 0xFA);
    EXPECT_FALSE(machine.DisketteVerify(1, 0, 1, 0, 0, nullptr).carry);
    DosResult noDrive = machine.DisketteVerify(1, 0, 1, 0, 1, nullptr);
    EXPECT_TRUE(noDrive.carry);
    EXPECT_EQ(noDrive.ax >> 8, 0x04);

    machine.PortOut(0x43, 0xBE);
    machine.PortOut(0x42, 0x52);
    machine.PortOut(0x42, 0x09);
    machine.PortOut(0x61, static_cast<uint8_t>(machine.PortIn(0x61) | 3));
    machine.CountDown(300);
    machine.PortOut(0x61, 0x30);
    EXPECT_EQ(hooks.tones, std::vector<uint32_t>{500});
    EXPECT_EQ(hooks.steps, 300u);
    EXPECT_EQ(pc.devices().Tones().at(0).end, 300u);

    machine.VideoSetMode(3);
    // Row 24 starts at byte 24 * 160 = 3840. The character comes first and the attribute second,
    // so 'A' in 70h reads as the word 7041h.
    machine.VideoSetCursorPosition(0, 24, 0);
    machine.VideoWriteCharAttribute(0, 'A', 0x70, 1);
    machine.VideoSetCursorShape(15, 0);
    EXPECT_TRUE(pc.video().CursorHidden());
    EXPECT_EQ(pc.video().Screen()[24 * 160], 'A');
    EXPECT_EQ(pc.video().Screen()[24 * 160 + 1], 0x70);
    EXPECT_EQ(machine.PeekWord(0xB800, 24 * 160), 0x7041);
    machine.PokeWord(0xB800, 0, 0x1F42);
    EXPECT_EQ(pc.video().Screen()[0], 'B');
}

TEST(EmulatedPc, AScriptedRunStopsWhenTheProgramWaitsForAMissingKey) {
    EmulatedPc pc(ConfigFor("vga"));
    pc.keyboard().Push(Keys::F(2));
    // Static, so that the lambda can fill it without a capture.
    static uint8_t got[2];
    RunOutcome outcome = pc.Run([] {
        got[0] = Pc().DosDirectCharInput();
        got[1] = Pc().DosDirectConsoleInput().ch;
        // F2 has used up both reads, 0 and then its scan code 3Ch. This third read finds no key
        // and ends the run from inside the call.
        Pc().DosDirectCharInput();
    });
    EXPECT_EQ(outcome.how, RunOutcome::How::KeysExhausted);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0x3C);
}

}  // namespace
