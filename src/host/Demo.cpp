#include "host/Demo.h"

#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#ifndef VT3_INSTALLED_DEMO
#define VT3_INSTALLED_DEMO "../share/vt3/demo"
#endif

namespace fs = std::filesystem;

fs::path FindDemoDisk() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the demonstration disk: " + ec.message());
    const fs::path dir = self.parent_path();
    const fs::path built = dir / "demo", installed = (dir / VT3_INSTALLED_DEMO).lexically_normal();
    for (const fs::path& disk : {built, installed})
        if (fs::exists(disk / "VX3.SCR", ec)) return fs::canonical(disk);
    throw std::runtime_error("the demonstration disk is neither in " + built.string() + " nor in " +
                             installed.string());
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
