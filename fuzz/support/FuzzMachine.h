// What the fuzz targets share: an emulated PC on memory drives with keys
// typed ahead, and hooks that stand in for a user at the keyboard.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>

#include "emu/EmulatedPc.h"

// A run has no terminal: keys come only from the input, and a run that
// wants one more stops. A batch job that goes on without end is answered
// as a user would: Ctrl+C, then Y.
struct FuzzHooks : PcHooks {
    size_t polls = 0;
    void PollKeys(Keyboard& keyboard) override;
};

// The bytes of `keys` typed ahead, each as the key that types it.
void TypeAhead(EmulatedPc& pc, std::string_view keys);

// Splits `data` at the first `separator`: the part before it goes to
// `head`, the rest is returned (empty when there is no separator).
std::string_view TakeUntil(std::string_view& data, char separator);

// A valid title picture and launch record, for the targets that fuzz the other file.
std::vector<uint8_t> PlainTitle();
std::vector<uint8_t> PlainRecord();
