// Tones and pauses on the emulated PC's timer and speaker.
#include <gtest/gtest.h>

#include <memory>

#include "emu/EmulatedPc.h"
#include "system/Sound.h"

namespace {

// Clock steps in one unit of duration, so Delay(500) advances the clock by 150,000.
constexpr uint64_t Unit = 300;

// The test framework builds a new fixture object for each test, so the clock and the list of tones
// start empty.
class SoundTest : public testing::Test {
  protected:
    SoundTest() : pc(PcConfig{}) {}
    EmulatedPc pc;
};

TEST_F(SoundTest, DelayCountsUnitsOfThreeHundredSteps) {
    pc.Run([] { Delay(0); });
    EXPECT_EQ(pc.devices().Clock(), 0u);
    pc.Run([] { Delay(500); });
    EXPECT_EQ(pc.devices().Clock(), 500 * Unit);
}

// Divisors are the PC timer's 1,193,180 Hz over the frequency, rounded down: 500 Hz gives 2386 and
// 300 Hz gives 3977. The second tone starts just where the first ends.
TEST_F(SoundTest, ErrorBeepPlaysFiveHundredThenThreeHundred) {
    uint8_t gate = pc.devices().SpeakerGate();
    pc.Run(ErrorBeep);
    const auto& tones = pc.devices().Tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].divisor, 2386);
    EXPECT_EQ(tones[0].start, 0u);
    EXPECT_EQ(tones[0].end, 200 * Unit);
    EXPECT_EQ(tones[1].divisor, 3977);
    EXPECT_EQ(tones[1].start, 200 * Unit);
    EXPECT_EQ(tones[1].end, 400 * Unit);
    EXPECT_EQ(pc.devices().Counter2Control(), 0xBE);
    EXPECT_EQ(pc.devices().SpeakerGate(), gate);
}

// At 15 Hz the quotient would be 79,545, too large for the 16-bit counter, while 21 Hz gives
// 56,818, which fits.
TEST_F(SoundTest, LowFrequencyIsASilentWaitWithDivisorOne) {
    pc.Run([] {
        Tone(15, 100);
        Tone(21, 1);
    });
    const auto& tones = pc.devices().Tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].divisor, 1);
    EXPECT_EQ(tones[0].end, 100 * Unit);
    EXPECT_EQ(tones[1].divisor, 56818);
}

TEST_F(SoundTest, ZeroDurationTouchesNoPort) {
    uint8_t gate = pc.devices().SpeakerGate();
    pc.Run([] { Tone(300, 0); });
    EXPECT_TRUE(pc.devices().Tones().empty());
    EXPECT_EQ(pc.devices().Counter2Control(), 0);
    EXPECT_EQ(pc.devices().Counter2Divisor(), 0);
    EXPECT_EQ(pc.devices().SpeakerGate(), gate);
    EXPECT_EQ(pc.devices().Clock(), 0u);
}

}  // namespace
