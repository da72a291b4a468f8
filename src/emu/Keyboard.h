// The keyboard buffer: (character, scan code) pairs, fed by a front end or a
// test, read through the DOS direct console services.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>

#include "emu/KeyCodes.h"
#include "pc/Machine.h"

class PcHooks;

class Keyboard {
  public:
    // The BIOS's buffer holds 15 keys (16 slots, one always free).
    static constexpr size_t BiosKeys = 15;

    // A script's keys (tests, --keys): as many as it gives.
    void Push(KeyStroke key) { buffer_.push_back(key); }
    // A key typed now: false, the key lost, when the PC's buffer is full, as
    // the BIOS loses it (and beeps).
    bool Type(KeyStroke key) {
        if (buffer_.size() >= BiosKeys) return false;
        buffer_.push_back(key);
        return true;
    }
    bool Empty() const { return buffer_.empty(); }
    size_t Waiting() const { return buffer_.size(); }
    void Clear() { buffer_.clear(); }

    // int 21h 06h with DL=FFh. An empty buffer asks the hooks once for keys.
    // An extended key gives 0 now and its scan code on the next 06h/07h call.
    ConsoleInput ReadNoWait(PcHooks& hooks);
    // int 21h 07h: asks the hooks until a key arrives.
    uint8_t ReadWait(PcHooks& hooks);

    // The break check of the DOS output services: Ctrl+C at the head of the
    // buffer (and no scan code half-read).
    bool CtrlCWaiting() const;
    // Removes that Ctrl+C; it counts as a key taken.
    void ConsumeCtrlC(PcHooks& hooks);

    // The break check between batch lines: the keys that have arrived are
    // fetched without waiting, and a Ctrl+C anywhere among them is taken
    // with the keys typed before it, as DOS empties the type-ahead when it
    // acts on a break.
    bool TakeBreak(PcHooks& hooks);

  private:
    uint8_t Take(PcHooks& hooks);

    std::deque<KeyStroke> buffer_;
    bool scanPending_ = false;
    uint8_t pendingScan_ = 0;
};
