#include "frontend/ScreenImage.h"

#include <bit>
#include <cstring>

#include "frontend/PcFont.h"
#include "frontend/ScreenText.h"

namespace {

constexpr Rgb Palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The VGA's ninth column: a copy of the eighth for the line-drawing codes, so
// that horizontal lines join; blank for every other code.
bool NinthColumnRepeats(uint8_t code) {
    return code >= 0xC0 && code <= 0xDF;
}

}  // namespace

Rgb TextColour(int index) {
    return Palette[index & 15];
}

Rgb ScreenImage::At(int x, int y) const {
    return Palette[pixels[static_cast<size_t>(y) * width + x] & 15];
}

namespace {

// Each glyph line's eight pixels as a byte mask a pixel, so that a cell's line
// is drawn in one step: the background, with the foreground where the mask is set.
struct LineMasks {
    uint64_t of[256];
    constexpr LineMasks() : of() {
        for (int bits = 0; bits < 256; ++bits)
            for (int x = 0; x < 8; ++x)
                if (bits & (0x80 >> x)) of[bits] |= uint64_t{0xFF} << (8 * x);
    }
};
constexpr LineMasks Masks;

}  // namespace

void RenderScreenLine(const uint8_t* cells, int y, uint8_t* pixels) {
    constexpr uint64_t Spread = 0x0101010101010101u;  // a byte into all eight
    const uint8_t* cell = cells + (y / CellHeight) * ScreenColumns * 2;
    const int glyphLine = y % CellHeight;
    for (int column = 0; column < ScreenColumns; ++column, cell += 2, pixels += CellWidth) {
        const uint8_t code = cell[0], attribute = cell[1];
        const uint8_t fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
        const uint8_t bits = PcFontRows[code][glyphLine];
        // Byte x of the word is pixel x on a little-endian machine; the
        // bytes are put one by one elsewhere.
        const uint64_t line = bg * Spread ^ (Masks.of[bits] & (fg ^ bg) * Spread);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(pixels, &line, 8);
        } else {
            for (int x = 0; x < 8; ++x) pixels[x] = static_cast<uint8_t>(line >> (8 * x));
        }
        pixels[8] = NinthColumnRepeats(code) && (bits & 1) ? fg : bg;
    }
}

ScreenImage RenderScreen(const uint8_t* cells) {
    ScreenImage image;
    image.width = ScreenPixelWidth;
    image.height = ScreenPixelHeight;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        RenderScreenLine(cells, y, &image.pixels[static_cast<size_t>(y) * image.width]);
    return image;
}
