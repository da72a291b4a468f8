/*
 * Turns the character cells of a text screen into UTF-8 lines, and a line of UTF-8 glyphs back
 * into PC codes, stopping at the first glyph that has none.
 */
#include "frontend/ScreenText.h"

#include <array>

#include "frontend/Glyphs.h"

// Each snapshot writes one: every code's UTF-8 made once, the text in one
// string of the size it takes at most.
std::string ScreenToText(const uint8_t* cells) {
    static const std::array<std::string, 256> utf8 = [] {
        std::array<std::string, 256> made;
        for (int code = 0; code < 256; ++code)
            AppendUtf8(made[code], GlyphCodePoint(static_cast<uint8_t>(code)));
        return made;
    }();
    std::string text;
    // Room for three bytes a glyph and one newline a row: with 4000 bytes of cells, 2000 * 3 + 25
    // = 6025.
    text.reserve(ScreenBytes / 2 * 3 + ScreenRows);
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column)
            text += utf8[cells[(row * ScreenColumns + column) * 2]];
        text += '\n';
    }
    return text;
}

std::optional<std::vector<uint8_t>> TextToCodes(const std::string& line, std::string& bad) {
    std::vector<uint8_t> codes;
    for (size_t at = 0; at < line.size();) {
        const size_t from = at;
        const char32_t c = NextUtf8(line, at);
        const auto code = PcCodeOf(c);
        if (!code) {
            // NextUtf8 has moved `at` past the glyph, so `from` to `at` spans exactly its bytes.
            bad = line.substr(from, at - from);
            return std::nullopt;
        }
        codes.push_back(*code);
    }
    return codes;
}
