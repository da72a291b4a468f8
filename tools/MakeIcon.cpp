// The desktop icon: the big "III" of the title picture (VX3.SCR), drawn as
// a VGA shows it and cut out square, every third pixel taken (48 x 48).
// Usage: make_icon VX3.SCR ICON.png
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "frontend/ScreenImage.h"
#include "host/PngFile.h"

namespace {

constexpr size_t HeaderBytes = 7;  // FDh, segment, offset, length
constexpr int Side = 48, Step = 3;
// The middle of the "III": between columns 33 and 45, rows 10 to 14.
constexpr int CentreX = 39 * CellWidth + CellWidth / 2, CentreY = 12 * CellHeight + CellHeight / 2;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon VX3.SCR ICON.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> cells(ScreenBytes, 0);
    for (size_t i = HeaderBytes; i < file.size() && i - HeaderBytes < cells.size(); ++i)
        cells[i - HeaderBytes] = file[i];
    const ScreenImage screen = RenderScreen(cells.data());
    ScreenImage icon;
    icon.width = icon.height = Side;
    const int left = CentreX - Side * Step / 2, top = CentreY - Side * Step / 2;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            icon.pixels.push_back(screen.pixels[(top + y * Step) * screen.width + left + x * Step]);
    try {
        WritePng(argv[2], icon);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
