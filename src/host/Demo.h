// The demonstration: a fresh copy of the demonstration disk as drive A (a
// diskette drive with a disk in it) and an empty drive C, in a new temporary
// directory, so that the installer can be tried without touching anything.
#pragma once

#include <filesystem>

struct DemoWorkspace {
    std::filesystem::path root, driveA, driveC;
};

// The built demonstration disk: next to the executable, or where the build
// put it.
std::filesystem::path FindDemoDisk();
// The demonstration disk as a 1.44 MB diskette image, VT3DEMO.IMG, found
// the same way.
std::filesystem::path FindDemoImage();

DemoWorkspace MakeDemoWorkspace(const std::filesystem::path& disk);
