/*
 * Locates the demonstration disk and its diskette image, starting from the running executable, and
 * sets up a directory of its own for each run. MakeDemoWorkspace only adds a run;
 * ForgetOldDemoRuns does the pruning separately, so it has to be called after the workspace is
 * made and counts that workspace among those it keeps.
 */
#include "host/Demo.h"

#include <stdexcept>
#include <string>

#include "host/CacheDir.h"

#ifndef VT3_INSTALLED_DEMO
#define VT3_INSTALLED_DEMO "../share/vt3/demo"
#endif

#ifndef VT3_DEMO_IMAGE
#define VT3_DEMO_IMAGE ""
#endif

namespace fs = std::filesystem;

fs::path FindDemoDisk() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the demonstration disk: " + ec.message());
    const fs::path dir = self.parent_path();
    const fs::path built = dir / "demo", installed = (dir / VT3_INSTALLED_DEMO).lexically_normal();
    // The build tree is tried before the installed place, and a directory counts only when it
    // holds VX3.SCR.
    for (const fs::path& disk : {built, installed})
        if (fs::exists(disk / "VX3.SCR", ec)) return fs::canonical(disk);
    throw std::runtime_error("the demonstration disk is neither in " + built.string() + " nor in " +
                             installed.string());
}

fs::path FindDemoImage() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Failing to read the link is not fatal here, unlike in FindDemoDisk: the path compiled in can
    // still serve.
    if (!ec) {
        const fs::path dir = self.parent_path();
        // The image lies beside the installed demo directory: from /usr/bin the default gives
        // /usr/share/vt3/demo, whose parent leads to /usr/share/vt3/VT3DEMO.IMG.
        const fs::path installed =
            (dir / VT3_INSTALLED_DEMO).lexically_normal().parent_path() / "VT3DEMO.IMG";
        for (const fs::path& image : {dir / "VT3DEMO.IMG", installed})
            if (fs::is_regular_file(image, ec)) return image;
    }
    const fs::path built = VT3_DEMO_IMAGE;
    if (!built.empty() && fs::is_regular_file(built)) return built;
    throw std::runtime_error("the demonstration diskette image is not built (run make)");
}

DemoWorkspace MakeDemoWorkspace(const fs::path& disk, bool driveA, bool driveC) {
    std::string trouble;
    const fs::path runs = CacheDirectory("demo", trouble);
    if (runs.empty())
        throw std::runtime_error("cannot make a directory for the demonstration: " + trouble);
    DemoWorkspace w;
    w.root = runs / RunName("run-", "");
    std::error_code ec;
    // create_directory also returns false, with no error set, when the directory is already there;
    // that is refused too, so a run never shares another's drives.
    if (!fs::create_directory(w.root, ec))
        throw std::runtime_error("cannot make the directory " + w.root.string() + ": " +
                                 (ec ? ec.message() : "it exists"));
    if (driveA) {
        w.driveA = w.root / "A";
        // These calls take no error code, so a failure throws filesystem_error, which is a
        // std::runtime_error as the header promises.
        fs::create_directory(w.driveA);
        fs::copy(disk, w.driveA, fs::copy_options::recursive);
    }
    if (driveC) {
        w.driveC = w.root / "C";
        fs::create_directory(w.driveC);
    }
    return w;
}

// MakeRoom leaves one fewer than the number it is given, hence the + 1: it gets 6 and leaves 5.
void ForgetOldDemoRuns(const DemoWorkspace& kept) {
    // The new run is among them, and the newest.
    MakeRoom(kept.root.parent_path(), "run-", "", DemoRunsKept + 1);
}
