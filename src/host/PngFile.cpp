#include "host/PngFile.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>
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

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// Four bits a pixel, no filter, libdeflate's level 6. Measured on the
// demonstration installation's screens: zlib's level 6 takes twice as long
// for 0.3 % more bytes in all (its lower levels are faster but give 7 to
// 67 % more, and no tuning of its search was faster at the same size), and
// the Up, Sub and Paeth filters and eight bits a pixel give larger files.
// libdeflate's level 5 gives 3 % more bytes, its level 7 takes half as long
// again for 3 % fewer.
std::vector<uint8_t> PngOfRows(int width, int height, const std::vector<uint8_t>& rows) {
    // One a thread, kept: making one takes longer than a picture.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(6));
    if (!compressor) throw std::runtime_error("no memory to compress a picture");
    thread_local std::vector<uint8_t> packed;
    packed.resize(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
    const size_t packedSize = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                                       packed.data(), packed.size());
    if (packedSize == 0) throw std::runtime_error("cannot compress a picture");

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(packedSize + 128);
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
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
    PutChunk(png, "IDAT", packed.data(), packedSize);
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

// Each row its filter byte (None), then two pixels a byte, the first in the high half.
void PackRow(const uint8_t* in, int width, uint8_t* out) {
    *out++ = 0;
    for (int x = 0; x + 1 < width; x += 2)
        *out++ = static_cast<uint8_t>((in[x] & 15) << 4 | (in[x + 1] & 15));
    if (width % 2) *out = static_cast<uint8_t>((in[width - 1] & 15) << 4);
}

}  // namespace

std::vector<uint8_t> PngBytes(const ScreenImage& image) {
    const size_t rowBytes = static_cast<size_t>(image.width + 1) / 2 + 1;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        PackRow(&image.pixels[static_cast<size_t>(y) * image.width], image.width,
                &rows[y * rowBytes]);
    return PngOfRows(image.width, image.height, rows);
}

// Drawn a line at a time into the rows, kept for the thread's next picture:
// no picture of a byte a pixel, no memory to fault in for each.
std::vector<uint8_t> ScreenPng(const uint8_t* cells) {
    constexpr size_t RowBytes = ScreenPixelWidth / 2 + 1;
    thread_local std::vector<uint8_t> rows(RowBytes * ScreenPixelHeight);
    uint8_t line[ScreenPixelWidth];
    for (int y = 0; y < ScreenPixelHeight; ++y) {
        RenderScreenLine(cells, y, line);
        PackRow(line, ScreenPixelWidth, &rows[y * RowBytes]);
    }
    return PngOfRows(ScreenPixelWidth, ScreenPixelHeight, rows);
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
