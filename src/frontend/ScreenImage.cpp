#include "frontend/ScreenImage.h"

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

ScreenImage RenderScreen(const uint8_t* cells) {
    ScreenImage image;
    image.width = ScreenColumns * CellWidth;
    image.height = ScreenRows * CellHeight;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const uint8_t code = cells[(row * ScreenColumns + column) * 2];
            const uint8_t attribute = cells[(row * ScreenColumns + column) * 2 + 1];
            const uint8_t fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
            for (int y = 0; y < CellHeight; ++y) {
                const uint8_t bits = PcFontRows[code][y];
                uint8_t* p =
                    &image.pixels[(static_cast<size_t>(row) * CellHeight + y) * image.width +
                                  column * CellWidth];
                for (int x = 0; x < CellWidth; ++x) {
                    const bool on = x < 8 ? (bits & (0x80 >> x)) != 0
                                          : NinthColumnRepeats(code) && (bits & 1) != 0;
                    p[x] = on ? fg : bg;
                }
            }
        }
    }
    return image;
}
