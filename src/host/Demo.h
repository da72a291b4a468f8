// The demonstration: a fresh copy of the demonstration disk as drive A (a
// diskette drive with a disk in it) and an empty drive C, in a new temporary
// directory, so that the installer can be tried without touching anything.
#pragma once

#include <filesystem>

struct DemoWorkspace {
    std::filesystem::path root, driveA, driveC;
};

// The demonstration disk, found from where the executable is: "demo" beside
// it in the build tree, ../share/vt3/demo once installed.
std::filesystem::path FindDemoDisk();
// The demonstration disk as a 1.44 MB diskette image, VT3DEMO.IMG, found
// the same way.
std::filesystem::path FindDemoImage();

DemoWorkspace MakeDemoWorkspace(const std::filesystem::path& disk);
