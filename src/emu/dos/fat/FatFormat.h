// Blank diskette images of the standard sizes, formatted FAT12 as DOS
// formats them, for the build's demonstration diskette.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <string>

// Writes a formatted, empty diskette of `kilobytes` (360, 720, 1200, 1440
// or 2880) into `file`; false with `why` otherwise.
bool FormatDisketteImage(const std::filesystem::path& file, int kilobytes, const std::string& label,
                         std::string& why);
