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

// Line `y` of the screen's picture alone, into ScreenPixelWidth bytes at `pixels`.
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

// What the packed drawing looks up: each cell's line as nine pixels, the
// leftmost in bit 8, and those nine spread to 1, 2 and 4 bits a pixel.
struct PackedTables {
    uint16_t line[256][CellHeight];
    // Bit y: line y differs from line y - 1 (bit 0 always set).
    uint16_t changes[256];
    // Bit 0: some pixel shows the foreground; bit 1: some the background.
    uint8_t shows[256];
    uint64_t spread[3][512];  // by log2 of the bits a pixel
    PackedTables() : line(), changes(), shows(), spread() {
        for (int code = 0; code < 256; ++code)
            for (int y = 0; y < CellHeight; ++y) {
                const uint8_t bits = PcFontRows[code][y];
                const uint16_t nine =
                    static_cast<uint16_t>(bits << 1 | (NinthColumnRepeats(code) && (bits & 1)));
                line[code][y] = nine;
                shows[code] |= (nine != 0 ? 1 : 0) | (nine != 0x1FF ? 2 : 0);
                if (y == 0 || nine != line[code][y - 1]) changes[code] |= 1 << y;
            }
        for (int log = 0; log < 3; ++log)
            for (int nine = 0; nine < 512; ++nine)
                for (int x = 0; x < CellWidth; ++x)
                    spread[log][nine] = spread[log][nine] << (1 << log) |
                                        (nine & (0x100 >> x) ? (1u << (1 << log)) - 1 : 0);
    }
};
const PackedTables& Packed() {
    static const PackedTables tables;
    return tables;
}

}  // namespace

uint16_t ScreenColours(const uint8_t* cells) {
    const PackedTables& tables = Packed();
    uint16_t shown = 0;
    for (int i = 0; i < ScreenBytes; i += 2) {
        const uint8_t shows = tables.shows[cells[i]], attribute = cells[i + 1];
        if (shows & 1) shown |= 1 << (attribute & 0x0F);
        if (shows & 2) shown |= 1 << ((attribute >> 4) & 0x07);
    }
    return shown;
}

// A text row at a time: each cell's colours worked out once for its 16
// lines, and a line that shows what the line above it shows copied from it.
// A cell's pixels go into a word that is emptied 32 bits at a time: fewer
// than 32 are left in it before a cell, at 4 bits a pixel a multiple of 4,
// so the word holds at most 28 + 36 bits.
void RenderScreenPacked(const uint8_t* cells, int bits, const uint8_t (&indexOf)[16], uint8_t* out,
                        size_t stride) {
    const PackedTables& tables = Packed();
    const int log = bits == 1 ? 0 : bits == 2 ? 1 : 2;
    const int cellBits = CellWidth * bits;
    const size_t lineBytes = static_cast<size_t>(ScreenPixelWidth) * bits / 8;
    const uint64_t* const spread = tables.spread[log];
    const uint64_t ones = spread[0x1FF] / ((1u << bits) - 1);  // 1 in each pixel's low bit
    uint64_t background[ScreenColumns], differs[ScreenColumns];
    const uint16_t* lines[ScreenColumns];
    for (int row = 0; row < ScreenRows; ++row) {
        const uint8_t* cell = cells + row * ScreenColumns * 2;
        uint16_t changes = 1;
        for (int column = 0; column < ScreenColumns; ++column, cell += 2) {
            const uint8_t fg = indexOf[cell[1] & 0x0F], bg = indexOf[(cell[1] >> 4) & 0x07];
            background[column] = bg * ones;
            differs[column] = (fg ^ bg) * ones;
            lines[column] = tables.line[cell[0]];
            if (fg != bg) changes |= tables.changes[cell[0]];
        }
        for (int y = 0; y < CellHeight; ++y) {
            uint8_t* to = out + static_cast<size_t>(row * CellHeight + y) * stride;
            if (!(changes >> y & 1)) {
                std::memcpy(to, to - stride, lineBytes);
                continue;
            }
            uint64_t word = 0;
            int held = 0;
            for (int column = 0; column < ScreenColumns; ++column) {
                word = word << cellBits |
                       (background[column] ^ (spread[lines[column][y]] & differs[column]));
                held += cellBits;
                while (held >= 32) {
                    held -= 32;
                    const uint32_t four = static_cast<uint32_t>(word >> held);
                    const uint8_t bytes[4] = {
                        static_cast<uint8_t>(four >> 24), static_cast<uint8_t>(four >> 16),
                        static_cast<uint8_t>(four >> 8), static_cast<uint8_t>(four)};
                    std::memcpy(to, bytes, 4);
                    to += 4;
                }
            }
            while (held >= 8) {
                held -= 8;
                *to++ = static_cast<uint8_t>(word >> held);
            }
        }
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
