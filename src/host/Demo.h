// The demonstration: a fresh copy of the demonstration disk as drive A (a
// diskette drive with a disk in it) and an empty drive C, in a folder of the
// user's cache, so that the installer can be tried without touching anything.
#pragma once

#include <filesystem>

struct DemoWorkspace {
    std::filesystem::path root, driveA, driveC;  // driveA, driveC: empty when not made
};

// The demonstration disk, found from where the executable is: "demo" beside
// it in the build tree, ../share/vt3/demo once installed.
std::filesystem::path FindDemoDisk();
// The demonstration disk as a 1.44 MB diskette image, VT3DEMO.IMG, found
// the same way.
std::filesystem::path FindDemoImage();

// The runs kept in $XDG_CACHE_HOME/vt3/demo, this one included.
constexpr size_t DemoRunsKept = 5;

// A new run's folder, $XDG_CACHE_HOME/vt3/demo/run-TIME-PID, with A (a copy
// of `disk`) and C (empty) where asked for. Throws std::runtime_error when it
// cannot.
DemoWorkspace MakeDemoWorkspace(const std::filesystem::path& disk, bool driveA, bool driveC);
// Once the run is sure to go on: the oldest runs removed, DemoRunsKept left.
void ForgetOldDemoRuns(const DemoWorkspace& kept);
