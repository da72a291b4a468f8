#include "host/PngFile.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "host/HostFiles.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, type and data, and the CRC of the type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
    Put32(out, static_cast<uint32_t>(size));
    const size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    Put32(out, static_cast<uint32_t>(
                   ::crc32(0, out.data() + from, static_cast<uInt>(out.size() - from))));
}

}  // namespace

// Four bits a pixel, no filter, zlib's level 6: measured on the demonstration
// installation's screens, the Up and Sub filters, eight bits a pixel, and the
// filtered and run-length strategies all give larger files, levels below 6
// give 7 to 67 % more bytes, and no tuning of level 6's search (chain, lazy
// and nice lengths, window, memory level) was faster at the same size.
std::vector<uint8_t> PngBytes(const ScreenImage& image) {
    const size_t rowBytes = static_cast<size_t>(image.width + 1) / 2;
    std::vector<uint8_t> rows((rowBytes + 1) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in = &image.pixels[static_cast<size_t>(y) * image.width];
        uint8_t* out = &rows[y * (rowBytes + 1)];
        *out++ = 0;  // filter type None
        for (int x = 0; x + 1 < image.width; x += 2)
            *out++ = static_cast<uint8_t>((in[x] & 15) << 4 | (in[x + 1] & 15));
        if (image.width % 2) *out = static_cast<uint8_t>((in[image.width - 1] & 15) << 4);
    }

    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
    std::vector<uint8_t> packed(deflateBound(&z, rows.size()));
    z.next_in = rows.data();
    z.avail_in = static_cast<uInt>(rows.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const int done = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (done != Z_STREAM_END) throw std::runtime_error("zlib cannot compress");

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(packed.size() + 128);
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(image.width));
    Put32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, a palette, deflate, no interlace
    PutChunk(png, "IHDR", header.data(), header.size());
    const uint8_t perceptual = 0;
    PutChunk(png, "sRGB", &perceptual, 1);
    uint8_t colourMap[16 * 3];
    for (int i = 0; i < 16; ++i) {
        const Rgb c = TextColour(i);
        colourMap[i * 3] = c.r;
        colourMap[i * 3 + 1] = c.g;
        colourMap[i * 3 + 2] = c.b;
    }
    PutChunk(png, "PLTE", colourMap, sizeof colourMap);
    PutChunk(png, "IDAT", packed.data(), packed.size());
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

void WritePng(const std::filesystem::path& path, const ScreenImage& image) {
    const std::vector<uint8_t> bytes = PngBytes(image);
    ReplaceFile(path).WriteAll(bytes.data(), bytes.size(), path.string());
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
