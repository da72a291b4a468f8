/*
 * Answers the status, timer and speaker ports and keeps the virtual clock, logging each tone as it
 * starts and ends. A program selects the access mode through port 43h, sends the divisor to 42h
 * and opens the gate through 61h; CountDown then gives the tone its length, since nothing else
 * moves the clock.
 */
#include "emu/Devices.h"

#include "emu/Hooks.h"

namespace {

constexpr uint32_t TimerClock = 1193180;
// Reads between changes of the Hercules vertical-sync bit: far fewer than the
// 256 reads a detection pass makes, as a real retrace is to a fast loop.
constexpr uint32_t SyncPeriodReads = 64;

}  // namespace

Devices::Devices(const AdapterSetup& adapter, PcHooks& hooks)
    : adapter_(adapter),
      monoStatus_(MonoStatusOf(adapter)),
      colourStatus_(ProfileOf(adapter.primary).colourStatus),
      hooks_(hooks) {}

uint8_t Devices::PortIn(uint16_t port) {
    switch (port) {
        case 0x3DA: {
            if (!colourStatus_) return 0xFF;
            // Display enable and vertical retrace come and go as it is polled.
            uint32_t n = colourReads_++;
            // Bit 0 flips on each read and bit 3 on every eighth: reads 0, 1, 8 and 9 give 00h,
            // 01h, 08h and 09h.
            return static_cast<uint8_t>((n & 1) | ((n >> 3) & 1) << 3);
        }
        case 0x3BA: {
            uint32_t n = monoReads_++;
            switch (monoStatus_) {
                case MonoStatus::Absent:
                    return 0xFF;
                case MonoStatus::Constant:
                    return static_cast<uint8_t>(0xF0 | (n & 1) | ((n >> 3) & 1) << 3);
                case MonoStatus::Toggling:
                    // Bit 7 is clear for reads 0 to 63 and set for 64 to 127, so a pass of 256
                    // reads sees it change.
                    return static_cast<uint8_t>(0x70 | (n & 1) | ((n / SyncPeriodReads) & 1) << 7);
            }
            return 0xFF;
        }
        case 0x42: {
            // The flag is flipped before it is tested: after a control write the first read gives
            // the low byte, the second the high byte.
            readHighNext_ = !readHighNext_;
            return readHighNext_ ? static_cast<uint8_t>(divisor_)
                                 : static_cast<uint8_t>(divisor_ >> 8);
        }
        case 0x61:
            return port61_;
        default:
            return 0xFF;
    }
}

void Devices::PortOut(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x43:
            if ((value & 0xC0) != 0x80) return;  // only counter 2 drives the speaker
            if ((value & 0x30) == 0) return;     // a latch command
            control_ = value;
            highByteNext_ = (value & 0x30) == 0x20;
            readHighNext_ = false;
            break;
        case 0x42: {
            uint8_t access = control_ & 0x30;
            if (access == 0x10) {
                divisor_ = value;
            } else if (access == 0x20) {
                divisor_ = static_cast<uint16_t>(value << 8);
            } else if (!highByteNext_) {
                // The low byte waits here, so a sounding tone never plays a half-written divisor.
                // A9h then 04h make 04A9h, 1193, or 1000 Hz.
                latchedLow_ = value;
                highByteNext_ = true;
                return;
            } else {
                divisor_ = static_cast<uint16_t>(value << 8 | latchedLow_);
                highByteNext_ = false;
            }
            if (Sounding()) {
                // Closes the old record and opens the next at the same clock value, leaving no
                // gap.
                EndTone();
                StartTone();
            }
            break;
        }
        case 0x61: {
            // Sound needs both low bits, and only a change acts: 30h to 33h starts a tone, 33h
            // again does nothing.
            bool wasOn = (port61_ & 3) == 3, on = (value & 3) == 3;
            port61_ = value;
            if (on && !wasOn) StartTone();
            if (!on && wasOn) EndTone();
            break;
        }
        case 0x3BF:
            switchWrites_.push_back(value);
            break;
        default:
            break;
    }
}

void Devices::StartTone() {
    // A divisor of 0 counts as 65536, giving 18 Hz; the record keeps the 0.
    uint32_t divisor = divisor_ ? divisor_ : 0x10000;
    uint32_t frequency = TimerClock / divisor;
    tones_.push_back(ToneRecord{frequency, divisor_, clock_, std::nullopt});
    hooks_.ToneStarted(frequency);
}

void Devices::EndTone() {
    if (!Sounding()) return;
    ToneRecord& tone = tones_.back();
    tone.end = clock_;
    hooks_.ToneEnded(tone.frequency, clock_ - tone.start);
}

void Devices::CountDown(uint16_t steps) {
    clock_ += steps;
    hooks_.TimePassed(steps);
}
