// One screen in three files: BASE.png (the picture), BASE.txt (25 lines of
// glyphs, UTF-8) and BASE.bin (the 4000 bytes of video memory).
#pragma once

#include <stdint.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/ScreenView.h"

// The files of the screen written last: a screen that has not changed since
// is written from them, not drawn and compressed again.
struct LastScreenFiles {
    std::array<uint8_t, ScreenBytes> cells{};
    std::string text;
    std::vector<uint8_t> png;  // empty before the first screen
};

// The three files made new in the directory `dir` (a descriptor), never
// over anything: false, with nothing left behind, when one of the names is
// taken, by a dangling link or a FIFO as much as by a file. Throws
// std::runtime_error naming the file that cannot be written; `shown` is the
// directory as the user knows it.
bool WriteScreenFiles(const ScreenView& view, int dir, const std::string& base,
                      const std::filesystem::path& shown, LastScreenFiles* last = nullptr);

// The screenshot key: the screen under the first free name vt3-screen-NNN in
// `dir`, never over an earlier one. Returns the base path, without extension.
std::filesystem::path TakeScreenshot(const ScreenView& view, const std::filesystem::path& dir);
