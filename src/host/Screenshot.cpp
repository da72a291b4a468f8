#include "host/Screenshot.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/HostFiles.h"
#include "host/PngFile.h"
#include "host/ScreenImage.h"
#include "host/ScreenText.h"

namespace fs = std::filesystem;

bool WriteScreenFiles(const ScreenView& view, int dir, const std::string& base,
                      const fs::path& shown) {
    const char* const extensions[] = {".txt", ".bin", ".png"};
    HostFile files[3];
    for (int i = 0; i < 3; ++i) {
        files[i] = CreateNewFile(dir, base + extensions[i]);
        if (files[i].IsOpen()) continue;
        const int error = errno;
        for (int made = 0; made < i; ++made) unlinkat(dir, (base + extensions[made]).c_str(), 0);
        if (error == EEXIST) return false;
        throw std::runtime_error("cannot write " + (shown / (base + extensions[i])).string() +
                                 ": " + std::strerror(error));
    }
    files[0].WriteAll(ScreenToText(view.cells.data()), (shown / (base + ".txt")).string());
    files[1].WriteAll(view.cells.data(), ScreenBytes, (shown / (base + ".bin")).string());
    const std::string png = (shown / (base + ".png")).string();
    std::FILE* stream = fdopen(files[2].Fd(), "wb");
    if (!stream) throw std::runtime_error("cannot write " + png);
    files[2].Release();
    try {
        WritePng(stream, png, RenderScreen(view.cells.data()));
    } catch (...) {
        std::fclose(stream);
        throw;
    }
    if (std::fclose(stream) != 0) throw std::runtime_error("cannot write " + png);
    return true;
}

fs::path TakeScreenshot(const ScreenView& view, const fs::path& dir) {
    const HostFile directory(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.IsOpen())
        throw std::runtime_error("cannot write " + dir.string() + ": " + std::strerror(errno));
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "vt3-screen-%03d", n);
        if (WriteScreenFiles(view, directory.Fd(), name, dir)) return dir / name;
    }
    throw std::runtime_error("no free screenshot name left in " + dir.string());
}
