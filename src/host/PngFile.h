// PNG files: the screen pictures written (libdeflate) with the 16 colours as their
// palette, and any PNG read back as RGB (libpng).
#pragma once

#include <stdint.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/ScreenImage.h"

// The PNG file of a screen picture.
std::vector<uint8_t> PngBytes(const ScreenImage& image);
// The same for the picture of `cells` (ScreenBytes), as RenderScreen draws it.
std::vector<uint8_t> ScreenPng(const uint8_t* cells);
// Throws std::runtime_error naming the file when it cannot be written.
void WritePng(const std::filesystem::path& path, const ScreenImage& image);

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
    Rgb At(int x, int y) const;
};

// nullopt when the file is not a PNG that libpng can read.
std::optional<RgbImage> ReadPng(const std::filesystem::path& path);
