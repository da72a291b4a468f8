/*
 * Maps a PC character code to a line-drawing letter by searching a constant table of groups, each
 * holding the codes that share one letter.
 */
#include "host/AcsGlyphs.h"

#include <cstring>

namespace {

struct AcsGroup {
    char letter;
    const char* codes;  // the PC codes shown by it
};

// No code stands in two groups, so the order of the groups does not affect the answer; keep it so
// when adding one.
constexpr AcsGroup Groups[] = {
    {'x', "\xB3\xBA"},          // │ ║
    {'q', "\xC4\xCD"},          // ─ ═
    {'l', "\xDA\xC9\xD5\xD6"},  // ┌ ╔ ╒ ╓
    {'k', "\xBF\xBB\xB7\xB8"},  // ┐ ╗ ╖ ╕
    {'m', "\xC0\xC8\xD3\xD4"},  // └ ╚ ╙ ╘
    {'j', "\xD9\xBC\xBD\xBE"},  // ┘ ╝ ╜ ╛
    {'t', "\xC3\xCC\xC6\xC7"},  // ├ ╠ ╞ ╟
    {'u', "\xB4\xB9\xB5\xB6"},  // ┤ ╣ ╡ ╢
    {'w', "\xC2\xCB\xD1\xD2"},  // ┬ ╦ ╤ ╥
    {'v', "\xC1\xCA\xCF\xD0"},  // ┴ ╩ ╧ ╨
    {'n', "\xC5\xCE\xD7\xD8"},  // ┼ ╬ ╫ ╪
    {'0', "\xDB"},              // █
    {'h', "\xB0"},              // ░
    {'a', "\xB1\xB2"},          // ▒ ▓
    {'f', "\xF8"},              // °
    {'g', "\xF1"},              // ±
    {'y', "\xF3"},              // ≤
    {'z', "\xF2"},              // ≥
    {'{', "\xE3"},              // π
    {'}', "\x9C"},              // £
    {'~', "\x07\xF9\xFA"},      // • ∙ ·
    {'`', "\x04"},              // ♦
    {'-', "\x18\x1E"},          // ↑ ▲
    {'.', "\x19\x1F"},          // ↓ ▼
    {'+', "\x1A\x10"},          // → ►
    {',', "\x1B\x11"},          // ← ◄
};

}  // namespace

char AcsLetter(uint8_t code) {
    // strchr also finds the ending zero of a string, so without this test code 0 would match the
    // first group and come back as 'x'.
    if (code == 0) return 0;
    for (const AcsGroup& group : Groups)
        if (std::strchr(group.codes, static_cast<char>(code)) != nullptr) return group.letter;
    return 0;
}
