// The adapter's ports, the timer's counter 2, the speaker gate, the virtual
// clock.
#pragma once

#include <stdint.h>

#include <optional>
#include <vector>

#include "emu/Adapters.h"

class PcHooks;

// One tone of the speaker; times are on the virtual clock, in counting steps.
struct ToneRecord {
    uint32_t frequency;  // 1193180 / divisor
    uint16_t divisor;
    uint64_t start;
    std::optional<uint64_t> end;  // nullopt while it sounds
};

class Devices {
  public:
    Devices(const AdapterSetup& adapter, PcHooks& hooks);

    uint8_t PortIn(uint16_t port);
    void PortOut(uint16_t port, uint8_t value);
    // A busy loop of `steps` steps: the virtual clock moves on.
    void CountDown(uint16_t steps);

    uint64_t Clock() const { return clock_; }
    const std::vector<ToneRecord>& Tones() const { return tones_; }
    bool Sounding() const { return !tones_.empty() && !tones_.back().end; }
    uint16_t Counter2Divisor() const { return divisor_; }
    uint8_t Counter2Control() const { return control_; }
    uint8_t SpeakerGate() const { return port61_; }
    const std::vector<uint8_t>& HerculesSwitchWrites() const { return switchWrites_; }

  private:
    void StartTone();
    void EndTone();

    AdapterSetup adapter_;
    MonoStatus monoStatus_;
    bool colourStatus_;
    PcHooks& hooks_;
    uint64_t clock_ = 0;
    uint32_t colourReads_ = 0, monoReads_ = 0;
    uint8_t control_ = 0;
    uint16_t divisor_ = 0;
    bool highByteNext_ = false;
    uint8_t latchedLow_ = 0;
    bool readHighNext_ = false;
    // What an AT reads back after start-up: the refresh and timer-output
    // bits, with the speaker off.
    uint8_t port61_ = 0x30;
    std::vector<ToneRecord> tones_;
    std::vector<uint8_t> switchWrites_;
};
