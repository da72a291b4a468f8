#include "host/Demo.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#ifndef VT3_DEMO_DISK
#define VT3_DEMO_DISK ""
#endif

#ifndef VT3_DEMO_IMAGE
#define VT3_DEMO_IMAGE ""
#endif

namespace fs = std::filesystem;

fs::path FindDemoDisk() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / "demo";
        if (fs::exists(beside / "VX3.SCR")) return beside;
    }
    const fs::path built = VT3_DEMO_DISK;
    if (!built.empty() && fs::exists(built / "VX3.SCR")) return built;
    throw std::runtime_error("the demonstration disk is not built (run make demo)");
}

fs::path FindDemoImage() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && fs::is_regular_file(self.parent_path() / "VT3DEMO.IMG"))
        return self.parent_path() / "VT3DEMO.IMG";
    const fs::path built = VT3_DEMO_IMAGE;
    if (!built.empty() && fs::is_regular_file(built)) return built;
    throw std::runtime_error("the demonstration diskette image is not built (run make)");
}

DemoWorkspace MakeDemoWorkspace(const fs::path& disk) {
    const fs::path temp = fs::temp_directory_path();
    std::string pattern = (temp / "vt3-demo-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a directory for the demonstration in " +
                                 temp.string());
    DemoWorkspace w{pattern, fs::path(pattern) / "A", fs::path(pattern) / "C"};
    fs::create_directory(w.driveA);
    fs::create_directory(w.driveC);
    fs::copy(disk, w.driveA, fs::copy_options::recursive);
    return w;
}
