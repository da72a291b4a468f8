// Writing and reading 8-bit RGB PNG files (libpng).
#pragma once

#include <filesystem>
#include <optional>

#include "host/ScreenImage.h"

// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::filesystem::path& path, const ScreenImage& image);

// nullopt when the file is not a PNG that libpng can read.
std::optional<ScreenImage> ReadPng(const std::filesystem::path& path);
