// The PC glyphs a terminal without UTF-8 can still show through its
// alternate character set: lines, corners, shades, blocks and a few signs.
#pragma once

#include <stdint.h>

// The glyph's letter in the terminal's alternate character set (the letters
// of the `acsc` capability, as `q` for a horizontal line), or 0 when it has
// none. Double lines become single ones, the nearest such a set has.
char AcsLetter(uint8_t code);
