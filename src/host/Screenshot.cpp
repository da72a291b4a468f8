#include "host/Screenshot.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "host/PngFile.h"
#include "host/ScreenImage.h"

namespace fs = std::filesystem;

namespace {

fs::path With(const fs::path& base, const char* extension) {
    return fs::path(base.string() + extension);
}

}  // namespace

void WriteScreenFiles(const ScreenView& view, const fs::path& base, LastScreenFiles* last) {
    LastScreenFiles made;
    LastScreenFiles& files = last ? *last : made;
    if (files.png.empty() || files.cells != view.cells) {
        files.cells = view.cells;
        files.text = ScreenToText(view.cells.data());
        files.png = PngBytes(RenderScreen(view.cells.data()));
    }
    const fs::path textPath = With(base, ".txt"), binPath = With(base, ".bin");
    std::ofstream text(textPath, std::ios::binary | std::ios::trunc);
    text << files.text;
    text.close();
    if (!text) throw std::runtime_error("cannot write " + textPath.string());
    std::ofstream bin(binPath, std::ios::binary | std::ios::trunc);
    bin.write(reinterpret_cast<const char*>(view.cells.data()), ScreenBytes);
    bin.close();
    if (!bin) throw std::runtime_error("cannot write " + binPath.string());
    WriteBytes(With(base, ".png"), files.png);
}

fs::path TakeScreenshot(const ScreenView& view, const fs::path& dir) {
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "vt3-screen-%03d", n);
        const fs::path base = dir / name;
        std::error_code ec;
        if (fs::exists(With(base, ".png"), ec) || fs::exists(With(base, ".txt"), ec) ||
            fs::exists(With(base, ".bin"), ec))
            continue;
        WriteScreenFiles(view, base);
        return base;
    }
    throw std::runtime_error("no free screenshot name left in " + dir.string());
}
