// Blank disk images formatted as DOS formats them: diskettes of the standard
// sizes (FAT12), for the build's demonstration diskette, and hard disks
// (one FAT16 partition), for a drive C the web page hands out.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <string>

// Writes a formatted, empty diskette of `kilobytes` (360, 720, 1200, 1440
// or 2880) into `file`; false with `why` otherwise.
bool FormatDisketteImage(const std::filesystem::path& file, int kilobytes, const std::string& label,
                         std::string& why);

// Writes a hard disk of about `megabytes` (8 to 128) with one FAT16 primary
// partition, formatted and empty, into `file`; false with `why` otherwise.
bool FormatHardDiskImage(const std::filesystem::path& file, int megabytes, const std::string& label,
                         std::string& why);
