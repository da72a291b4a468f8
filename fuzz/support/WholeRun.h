// A whole run of the program on the emulated PC, for the targets that fuzz
// one of its files.
#pragma once

#include <stdint.h>

#include <optional>
#include <vector>

struct WholeRun {
    std::vector<uint8_t> title;                  // VX3.SCR in the start directory
    std::optional<std::vector<uint8_t>> record;  // VX3.DAT there, if any
    uint8_t setup = 0;                           // picks the adapter and the keys
};

// Runs the program from A:\ with the files of `run` and returns normally
// whatever the program does; a crash or a hang is the fuzzer's to find.
void RunWhole(const WholeRun& run);
