#include "host/PngFile.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

void WritePng(const std::filesystem::path& path, const ScreenImage& image) {
    uint8_t colourMap[16 * 3];
    for (int i = 0; i < 16; ++i) {
        const Rgb c = TextColour(i);
        colourMap[i * 3] = c.r;
        colourMap[i * 3 + 1] = c.g;
        colourMap[i * 3 + 2] = c.b;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = 16;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, colourMap)) {
        const std::string why = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot write " + path.string() + ": " + why);
    }
}

Rgb RgbImage::At(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
}

std::optional<RgbImage> ReadPng(const std::filesystem::path& path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    RgbImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}
