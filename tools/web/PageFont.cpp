// Writes the PC text font and the glyph table for the web page in one file:
// the 16 rows of each of the 256 codes (4,096 bytes, the leftmost pixel in
// the top bit), then each code's Unicode character as a 16-bit little-endian
// word (512 bytes), for the page's text mirror.
//
// Usage: page_font OUTPUT.bin
#include <cstdio>

#include "frontend/Glyphs.h"
#include "frontend/PcFont.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_font OUTPUT.bin\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "page_font: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fwrite(PcFontRows, 1, sizeof PcFontRows, out);
    for (int code = 0; code < 256; ++code) {
        const char32_t c = GlyphCodePoint(static_cast<uint8_t>(code));
        const unsigned char word[2] = {static_cast<unsigned char>(c),
                                       static_cast<unsigned char>(c >> 8)};
        std::fwrite(word, 1, 2, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
