/*
 * Turns text cells into UTF-8 through glyph code points, blanks kept, and a UTF-8 line back into
 * PC codes.
 */
#include "frontend/ScreenText.h"

#include "frontend/Glyphs.h"

std::string ScreenToText(const uint8_t* cells) {
    return ScreenCellsText(cells, Blanks::Kept, [](std::string& out, uint8_t code) {
        AppendUtf8(out, GlyphCodePoint(code));
    });
}

std::optional<std::vector<uint8_t>> TextToCodes(const std::string& line, std::string& bad) {
    std::vector<uint8_t> codes;
    for (size_t at = 0; at < line.size();) {
        const size_t from = at;
        const char32_t c = NextUtf8(line, at);
        const auto code = PcCodeOf(c);
        if (!code) {
            // `at` already stands past the glyph, so the bytes from `from` to `at` are that whole
            // glyph.
            bad = line.substr(from, at - from);
            return std::nullopt;
        }
        codes.push_back(*code);
    }
    return codes;
}
