// The 80 x 25 text screen as text: what a snapshot's NNN.txt holds and what
// the title picture's source is written in.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "emu/ScreenCells.h"

// 25 lines of 80 glyphs, each line ended by "\n"; `cells` holds 4000 bytes,
// character then attribute.
std::string ScreenToText(const uint8_t* cells);

// The PC codes of one line of glyphs (UTF-8); nullopt names the first glyph
// that has no PC code through `bad`.
std::optional<std::vector<uint8_t>> TextToCodes(const std::string& line, std::string& bad);
