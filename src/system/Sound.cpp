#include "system/Sound.h"

#include "pc/Machine.h"

namespace {
constexpr uint32_t TimerClockHz = 1193180;
constexpr uint16_t TimerControlPort = 0x43;
constexpr uint16_t Counter2Port = 0x42;
constexpr uint16_t SpeakerGatePort = 0x61;
// Counter 2, low byte then high byte, square wave, binary count.
constexpr uint8_t Counter2SquareWave = 0xBE;
}  // namespace

void Delay(uint16_t units) {
    for (uint16_t i = 0; i < units; ++i) Pc().CountDown(DelayUnitSteps);
}

void Tone(uint16_t frequency, uint16_t duration) {
    if (duration == 0) return;
    // At 20 Hz or less the divisor 1 gives a pitch far above hearing: a silent wait.
    uint16_t divisor = frequency <= 20 ? 1 : static_cast<uint16_t>(TimerClockHz / frequency);
    Machine& pc = Pc();
    pc.PortOut(TimerControlPort, Counter2SquareWave);
    pc.PortOut(Counter2Port, static_cast<uint8_t>(divisor));
    pc.PortOut(Counter2Port, static_cast<uint8_t>(divisor >> 8));
    uint8_t gate = pc.PortIn(SpeakerGatePort);
    pc.PortOut(SpeakerGatePort, static_cast<uint8_t>(gate | 0x03));
    Delay(duration);
    pc.PortOut(SpeakerGatePort, gate);
}

void ErrorBeep() {
    Tone(500, 200);
    Tone(300, 200);
}
