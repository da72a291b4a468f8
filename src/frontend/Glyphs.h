// The PC character set as the terminal shows it: every one of the 256 codes
// has a Unicode glyph (the control range included, since video memory shows
// those bytes as pictures), and an ASCII stand-in for terminals without UTF-8.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

char32_t GlyphCodePoint(uint8_t code);
// The glyph as UTF-8 bytes.
std::string GlyphUtf8(uint8_t code);
char GlyphAscii(uint8_t code);
// The PC code whose glyph is `codePoint`, if there is one; the blank stands
// for both 00h and 20h, so it gives 20h.
std::optional<uint8_t> PcCodeOf(char32_t codePoint);

// Appends `codePoint` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes the UTF-8 sequence starting at `text[at]`; advances `at`. Invalid
// bytes give U+FFFD and advance by one.
char32_t NextUtf8(const std::string& text, size_t& at);
