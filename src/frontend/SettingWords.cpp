/*
 * Parses setting words without regard to case; a word that cannot be read gives nullopt instead of
 * an exception.
 */
#include "frontend/SettingWords.h"

#include <algorithm>
#include <cctype>
#include <charconv>

std::string LowerCase(std::string text) {
    // Going through unsigned char matters: tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<uint32_t> WholeNumber(const std::string& text, int base, uint32_t max) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, base);
    // from_chars stops at the first bad character, so "12x" is refused only because `p` is not
    // `end`.
    if (text.empty() || ec != std::errc() || p != end || value > max) return std::nullopt;
    return value;
}

std::optional<uint16_t> FloppyAnswer(const std::string& state) {
    std::string s = LowerCase(state);
    if (s == "ready") return 0x0000;
    if (s == "open") return 0x8000;         // time-out: no disk, or the door open
    if (s == "unformatted") return 0x0400;  // sector not found
    if (s == "changed") return 0x0600;      // disk changed
    // Both "8000h" and "0x8000" come down to "8000", which gives 0x8000.
    if (!s.empty() && s.back() == 'h') s.pop_back();
    if (s.size() > 2 && s.compare(0, 2, "0x") == 0) s = s.substr(2);
    if (const auto n = WholeNumber(s, 16, 0xFFFF)) return static_cast<uint16_t>(*n);
    return std::nullopt;
}
