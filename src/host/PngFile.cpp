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

// libdeflate's level. On the demonstration installation's 18 pictures
// (least bits a pixel) levels 1, 4, 6 and 9 gave 40,528, 40,029, 38,665 and
// 37,326 bytes for 11.6, 22.5, 24.9 and 54.0 million instructions in the
// compressor: level 6 saves 5 % of the bytes, about 100 a picture, for twice
// the work, a quarter more of a snapshot's CPU time. No row filter: Up gave
// 30 % more bytes.
constexpr int CompressionLevel = 1;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// One a thread, kept: making one takes longer than a picture.
libdeflate_compressor* Compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(CompressionLevel));
    if (!compressor) throw std::runtime_error("no memory to compress a picture");
    return compressor.get();
}

// `rows` are the picture's lines packed `bits` a pixel, each after its
// filter byte (None), in the colours of `palette`.
std::vector<uint8_t> PngOfRows(int width, int height, int bits, const uint8_t* rows, size_t size,
                               const uint8_t* palette, int colours) {
    libdeflate_compressor* const compressor = Compressor();
    thread_local std::vector<uint8_t> packed;
    packed.resize(libdeflate_zlib_compress_bound(compressor, size));
    const size_t packedSize =
        libdeflate_zlib_compress(compressor, rows, size, packed.data(), packed.size());
    if (packedSize == 0) throw std::runtime_error("cannot compress a picture");

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(packedSize + 128);
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    // Its bits a pixel, a palette, deflate, the standard filters, no interlace.
    header.insert(header.end(), {static_cast<uint8_t>(bits), 3, 0, 0, 0});
    PutChunk(png, "IHDR", header.data(), header.size());
    const uint8_t perceptual = 0;
    PutChunk(png, "sRGB", &perceptual, 1);
    PutChunk(png, "PLTE", palette, static_cast<size_t>(colours) * 3);
    PutChunk(png, "IDAT", packed.data(), packedSize);
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

void PutColour(uint8_t* to, int index) {
    const Rgb c = TextColour(index);
    to[0] = c.r;
    to[1] = c.g;
    to[2] = c.b;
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
    uint8_t palette[16 * 3];
    for (int i = 0; i < 16; ++i) PutColour(&palette[i * 3], i);
    return PngOfRows(image.width, image.height, 4, rows.data(), rows.size(), palette, 16);
}

// Only the colours the screen shows are in the palette, in their order: a
// screen of two colours, as most are, is drawn and compressed at one bit a
// pixel, a quarter of the bytes of four. Drawn straight into the rows, kept
// for the thread's next picture: no picture of a byte a pixel, no memory to
// fault in for each.
std::vector<uint8_t> ScreenPng(const uint8_t* cells) {
    const uint16_t shown = ScreenColours(cells);
    uint8_t indexOf[16] = {}, palette[16 * 3];
    int colours = 0;
    for (int i = 0; i < 16; ++i)
        if (shown >> i & 1) {
            PutColour(&palette[colours * 3], i);
            indexOf[i] = static_cast<uint8_t>(colours++);
        }
    const int bits = colours <= 2 ? 1 : colours <= 4 ? 2 : 4;
    const size_t rowBytes = static_cast<size_t>(ScreenPixelWidth) * bits / 8 + 1;
    thread_local std::vector<uint8_t> rows(static_cast<size_t>(ScreenPixelWidth / 2 + 1) *
                                           ScreenPixelHeight);
    for (int y = 0; y < ScreenPixelHeight; ++y) rows[y * rowBytes] = 0;
    RenderScreenPacked(cells, bits, indexOf, rows.data() + 1, rowBytes);
    return PngOfRows(ScreenPixelWidth, ScreenPixelHeight, bits, rows.data(),
                     rowBytes * ScreenPixelHeight, palette, colours);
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
