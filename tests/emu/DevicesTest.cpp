/*
 * Plays a DOS program's part at the timer and speaker ports and checks the tones that come out.
 * Port writes load a divisor and open or close the gate, CountDown moves the virtual clock, and
 * the results are read both from the tone records, timed in clock steps, and from what the hooks
 * were told. The last test leaves the speaker and checks the writes to port 3BFh.
 */
#include <gtest/gtest.h>

#include "emu/Devices.h"
#include "emu/Hooks.h"

namespace {

struct ToneHooks : PcHooks {
    std::vector<uint32_t> started;
    uint64_t passed = 0;
    void ToneStarted(uint32_t frequency) override { started.push_back(frequency); }
    void TimePassed(uint64_t steps) override { passed += steps; }
};

struct SpeakerFixture : ::testing::Test {
    // Members are built in this order, so the hooks exist by the time the devices are given them.
    ToneHooks hooks;
    Devices devices{AdapterSetup{}, hooks};

    // What a tone routine does: program counter 2, open the gate, wait, close.
    void Tone(uint16_t divisor, int units) {
        devices.PortOut(0x43, 0xBE);
        devices.PortOut(0x42, static_cast<uint8_t>(divisor));
        devices.PortOut(0x42, static_cast<uint8_t>(divisor >> 8));
        uint8_t kept = devices.PortIn(0x61);
        // Sound needs both low bits. The value read before is kept, so that closing the gate puts
        // the other bits back as they were.
        devices.PortOut(0x61, kept | 3);
        for (int i = 0; i < units; ++i) devices.CountDown(300);
        devices.PortOut(0x61, kept);
    }
};

TEST_F(SpeakerFixture, EachGateOpeningIsOneToneOnTheVirtualClock) {
    uint8_t before = devices.PortIn(0x61);
    // 2386 is 0952h, sent as 52h, then 09h. 1193180 / 2386 gives 500 Hz, and 200 waits of 300
    // steps last 60000.
    Tone(2386, 200);
    Tone(3977, 200);
    ASSERT_EQ(devices.Tones().size(), 2u);
    const ToneRecord& first = devices.Tones()[0];
    const ToneRecord& second = devices.Tones()[1];
    EXPECT_EQ(first.frequency, 500u);
    EXPECT_EQ(first.divisor, 2386);
    EXPECT_EQ(first.start, 0u);
    EXPECT_EQ(first.end, 60000u);
    EXPECT_EQ(second.frequency, 300u);
    EXPECT_EQ(second.start, 60000u);
    EXPECT_EQ(second.end, 120000u);
    EXPECT_EQ(hooks.started, (std::vector<uint32_t>{500, 300}));
    EXPECT_EQ(hooks.passed, 120000u);
    EXPECT_EQ(devices.Clock(), 120000u);
    EXPECT_EQ(devices.PortIn(0x61), before);
    EXPECT_FALSE(devices.Sounding());
    EXPECT_EQ(devices.Counter2Control(), 0xBE);
}

TEST_F(SpeakerFixture, DivisorOneIsAnInaudibleToneAndHalfAGateIsNone) {
    Tone(1, 100);
    ASSERT_EQ(devices.Tones().size(), 1u);
    EXPECT_EQ(devices.Tones()[0].frequency, 1193180u);
    EXPECT_EQ(devices.Tones()[0].end, 30000u);

    devices.PortOut(0x61, 0x31);  // the timer gate alone moves no speaker
    devices.CountDown(300);
    devices.PortOut(0x61, 0x30);
    EXPECT_EQ(devices.Tones().size(), 1u);
    EXPECT_EQ(devices.SpeakerGate(), 0x30);
}

TEST_F(SpeakerFixture, NewDivisorWhileSoundingStartsANewTone) {
    devices.PortOut(0x43, 0xB6);
    devices.PortOut(0x42, 0x52);
    devices.PortOut(0x42, 0x09);
    devices.PortOut(0x61, 0x33);
    devices.CountDown(100);
    EXPECT_TRUE(devices.Sounding());
    // The gate stays open and no control byte is sent: the high byte completes 0F89h (3977), which
    // ends the first tone at step 100.
    devices.PortOut(0x42, 0x89);
    devices.PortOut(0x42, 0x0F);
    devices.CountDown(100);
    devices.PortOut(0x61, 0x30);
    ASSERT_EQ(devices.Tones().size(), 2u);
    EXPECT_EQ(devices.Tones()[0].end, 100u);
    EXPECT_EQ(devices.Tones()[1].divisor, 3977);
    EXPECT_EQ(devices.Tones()[1].end, 200u);
}

TEST(StatusPorts, HerculesSwitchWritesAreRecorded) {
    PcHooks hooks;
    Devices devices{*ParseAdapterName("hercules"), hooks};
    devices.PortOut(0x3BF, 3);
    devices.PortOut(0x3BF, 1);
    EXPECT_EQ(devices.HerculesSwitchWrites(), (std::vector<uint8_t>{3, 1}));
    EXPECT_EQ(devices.PortIn(0x3BF), 0xFF);
}

}  // namespace
