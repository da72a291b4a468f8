// The PC text font of the screen pictures: 16 rows of 8 pixels per code, the
// leftmost pixel in the top bit. Generated at build time from the Linux
// console fonts (tools/MakeFont.cpp).
#pragma once

#include <stdint.h>

extern const uint8_t PcFontRows[256][16];
