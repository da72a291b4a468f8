/*
 * Saves one screen as text, raw cells and picture under a common base name. WriteScreenFiles
 * claims all three names before it writes to any of them, so a taken name ends the attempt without
 * a partial set. TakeScreenshot relies on that result to step through its numbered names until a
 * whole set is free.
 */
#include "host/Screenshot.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "frontend/ScreenText.h"
#include "host/HostFiles.h"
#include "host/PngFile.h"

namespace fs = std::filesystem;

bool WriteScreenFiles(const ScreenView& view, int dir, const std::string& base,
                      const fs::path& shown, LastScreenFiles* last) {
    LastScreenFiles made;
    LastScreenFiles& contents = last ? *last : made;
    // An empty png marks contents never filled. Without that test a first screen of all-zero cells
    // would equal the initial cells and be written with no picture.
    if (contents.png.empty() || contents.cells != view.cells) {
        contents.cells = view.cells;
        contents.text = ScreenToText(view.cells.data());
        contents.png = ScreenPng(view.cells.data());
    }
    const char* const extensions[] = {".txt", ".bin", ".png"};
    HostFile files[3];
    for (int i = 0; i < 3; ++i) {
        files[i] = CreateNewFile(dir, base + extensions[i]);
        if (files[i].IsOpen()) continue;
        // Kept before the clean-up, because unlinkat can change errno.
        const int error = errno;
        // Removes just the names this call made: with .png taken, i is 2, so .txt and .bin go.
        for (int made = 0; made < i; ++made) unlinkat(dir, (base + extensions[made]).c_str(), 0);
        if (error == EEXIST) return false;
        throw std::runtime_error("cannot write " + (shown / (base + extensions[i])).string() +
                                 ": " + std::strerror(error));
    }
    files[0].WriteAll(contents.text, (shown / (base + ".txt")).string());
    files[1].WriteAll(view.cells.data(), ScreenBytes, (shown / (base + ".bin")).string());
    files[2].WriteAll(contents.png.data(), contents.png.size(), (shown / (base + ".png")).string());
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
