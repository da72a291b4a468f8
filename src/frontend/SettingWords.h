// The words a run's settings are given in, read the same way by every front
// end (the Linux options, the page's settings); each says its own errors.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// A setting or option the user got wrong; the message names it.
struct SettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string LowerCase(std::string text);

// `text` as a whole number in `base` of at most `max`; nothing for anything else.
std::optional<uint32_t> WholeNumber(const std::string& text, int base, uint32_t max);

// What a diskette drive's verify answers in AX: ready, open (no disk, or the
// door open), unformatted, changed, or a hexadecimal word such as 8000h or
// 0x8000; nothing for anything else.
std::optional<uint16_t> FloppyAnswer(const std::string& state);
