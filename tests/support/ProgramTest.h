// The one way a test runs a piece of the program on the emulated PC: every
// program variable reset first, a PcConfig to fill in before the machine is
// first used, keys typed ahead, and the screen read as text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/ScreenCells.h"

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // The machine, made from `config` on first use.
    EmulatedPc& pc();
    // A fresh machine from `config` now; the program's variables stay.
    void Boot();

    void Keys(const std::vector<KeyStroke>& keys);
    // Each character as the key that types it.
    void Type(const std::string& text);
    // Runs `program` (any callable) as the program, on the machine.
    RunOutcome Run(const std::function<void()>& program) { return pc().Run(program); }

    // The screen as the console shows it (at its video segment).
    std::vector<uint8_t> ScreenBytes();
    // One row of it, trailing blanks cut.
    std::string Row(int row);

    PcConfig config;
    std::unique_ptr<EmulatedPc> machine;
};
