// The 80 x 25 text screen as a picture, as a VGA shows it in text mode 3:
// 9 x 16 cells (720 x 400 pixels), the 16 colours of the text palette.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "emu/ScreenCells.h"

inline constexpr int CellWidth = 9;
inline constexpr int CellHeight = 16;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The picture in the colours of the text palette.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows top to bottom, a palette index a pixel
    Rgb At(int x, int y) const;
};

// The text palette: 0 black ... 6 brown (AA5500h, not dark yellow) ... 15 white.
Rgb TextColour(int index);

// `cells` holds 4000 bytes, character then attribute. Attribute bit 7 is the
// blink bit: blinking cells are shown steady, on the dark background of bits
// 4 to 6, as they look in the visible half of a blink.
ScreenImage RenderScreen(const uint8_t* cells);

inline constexpr int ScreenPixelWidth = ScreenColumns * CellWidth;
inline constexpr int ScreenPixelHeight = ScreenRows * CellHeight;

// The palette indexes that picture shows, bit i for index i.
uint16_t ScreenColours(const uint8_t* cells);
// The same picture packed `bits` (1, 2 or 4) a pixel, the leftmost pixel of a
// byte in its high bits, each colour given as `indexOf` maps it (every colour
// shown must fit in `bits`): line y is the ScreenPixelWidth * bits / 8 bytes
// at out + y * stride.
void RenderScreenPacked(const uint8_t* cells, int bits, const uint8_t (&indexOf)[16], uint8_t* out,
                        size_t stride);
