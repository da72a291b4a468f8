// What the user sees of the emulated PC: page 0 of the text video memory and
// the hardware cursor. The front ends only read it.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

#include "frontend/ScreenText.h"

class EmulatedPc;

struct ScreenView {
    std::array<uint8_t, ScreenBytes> cells{};  // character, attribute
    uint8_t cursorRow = 0, cursorColumn = 0;
    bool cursorVisible = false;
};

ScreenView ReadScreen(EmulatedPc& pc);

// What SCREEN.COM puts back in DOSBox before the game: the text page, the
// video mode, the cursor's row and column and its start and end lines.
std::vector<uint8_t> SavedScreenForDosBox(EmulatedPc& pc);
