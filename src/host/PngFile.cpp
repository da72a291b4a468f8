#include "host/PngFile.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

#include "host/HostFiles.h"

void WritePng(std::FILE* file, const std::string& shown, const ScreenImage& image) {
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
    if (!png_image_write_to_stdio(&png, file, 0, image.pixels.data(), 0, colourMap) ||
        std::fflush(file) != 0) {
        const std::string why = png.message[0] ? png.message : "write error";
        png_image_free(&png);
        throw std::runtime_error("cannot write " + shown + ": " + why);
    }
}

void WritePng(const std::filesystem::path& path, const ScreenImage& image) {
    HostFile file = ReplaceFile(path);
    std::FILE* stream = fdopen(file.Fd(), "wb");
    if (!stream) throw std::runtime_error("cannot write " + path.string());
    file.Release();
    try {
        WritePng(stream, path.string(), image);
    } catch (...) {
        std::fclose(stream);
        throw;
    }
    if (std::fclose(stream) != 0) throw std::runtime_error("cannot write " + path.string());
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
