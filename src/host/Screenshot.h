// One screen in three files: BASE.png (the picture), BASE.txt (25 lines of
// glyphs, UTF-8) and BASE.bin (the 4000 bytes of video memory).
#pragma once

#include <filesystem>

#include "frontend/ScreenView.h"

// Throws std::runtime_error naming the file that cannot be written.
void WriteScreenFiles(const ScreenView& view, const std::filesystem::path& base);

// The screenshot key: the screen under the first free name vt3-screen-NNN in
// `dir`, never over an earlier one. Returns the base path, without extension.
std::filesystem::path TakeScreenshot(const ScreenView& view, const std::filesystem::path& dir);
