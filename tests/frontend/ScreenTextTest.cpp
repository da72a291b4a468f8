/*
 * Checks the mapping between PC character codes and Unicode, then the conversion of a whole text
 * screen. Sampled codes pin down exact glyphs and their ASCII substitutes, and a sweep shows that
 * glyphs lead back to their codes. The screen test builds on that: its text can be parsed back
 * into the same cells only because the glyphs are distinct.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frontend/Glyphs.h"
#include "frontend/ScreenText.h"

namespace {

TEST(Glyphs, KnownCodesInEachRange) {
    const struct {
        uint8_t code;
        char32_t glyph;
        char ascii;
    } cases[] = {
        {0x00, U' ', ' '},      {0x01, U'☺', '@'}, {0x0D, U'♪', '!'}, {0x1B, U'←', '<'},
        {0x20, U' ', ' '},      {0x41, U'A', 'A'}, {0x7E, U'~', '~'}, {0x7F, U'⌂', '^'},
        {0x80, U'Ç', 'C'},      {0x82, U'é', 'e'}, {0xB0, U'░', '#'}, {0xB3, U'│', '|'},
        {0xC4, U'─', '-'},      {0xC9, U'╔', '+'}, {0xCD, U'═', '='}, {0xBA, U'║', '|'},
        {0xDB, U'█', '#'},      {0xE1, U'ß', 'b'}, {0xE3, U'π', 'p'}, {0xFE, U'■', '#'},
        {0xFF, U'\u00A0', ' '},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlyphCodePoint(c.code), c.glyph) << static_cast<int>(c.code);
        EXPECT_EQ(GlyphAscii(c.code), c.ascii) << static_cast<int>(c.code);
    }
    EXPECT_EQ(GlyphUtf8(0xC9), "╔");
    EXPECT_EQ(GlyphUtf8(0x7F), "⌂");
}

// Codes 00h and 20h both show as a blank, so neither is tried. FFh is included, since its no-break
// space is a character of its own.
TEST(Glyphs, EveryCodeButTheBlankHasItsOwnGlyph) {
    for (int code = 1; code < 256; ++code) {
        if (code == 0x20) continue;
        EXPECT_EQ(PcCodeOf(GlyphCodePoint(static_cast<uint8_t>(code))), code) << code;
    }
    EXPECT_EQ(PcCodeOf(U'€'), std::nullopt);
}

TEST(ScreenText, WholeScreenRoundTrip) {
    std::vector<uint8_t> cells(ScreenBytes);
    for (int i = 0; i < ScreenBytes / 2; ++i) {
        // The formula runs from 1 to 255 and starts over: cell 254 gets 255 and cell 255 gets 1. A
        // 00h would come back as 20h and break the comparison.
        cells[2 * i] = static_cast<uint8_t>(i % 255 + 1);  // every code but 00h, in every column
        cells[2 * i + 1] = static_cast<uint8_t>(i);
    }
    const std::string text = ScreenToText(cells.data());
    std::vector<std::string> lines;
    // Only text closed by a newline counts as a line, so a missing final newline would leave one
    // row too few.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    ASSERT_EQ(lines.size(), static_cast<size_t>(ScreenRows));
    EXPECT_EQ(text.back(), '\n');
    for (int row = 0; row < ScreenRows; ++row) {
        std::string bad;
        const auto codes = TextToCodes(lines[row], bad);
        ASSERT_TRUE(codes) << row << " " << bad;
        // The size counts codes, not bytes, as many glyphs take several bytes in UTF-8.
        ASSERT_EQ(codes->size(), static_cast<size_t>(ScreenColumns)) << row;
        for (int column = 0; column < ScreenColumns; ++column)
            EXPECT_EQ((*codes)[column], cells[(row * ScreenColumns + column) * 2])
                << row << "," << column;
    }
}

}  // namespace
