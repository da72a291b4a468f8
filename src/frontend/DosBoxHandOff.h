// What vt3 gives DOSBox to run one DOS program: the user's DOSBox settings
// stay (DOSBox loads its own configuration as always), none of its
// [autoexec] runs (-noautoexec), and a batch file of ours, in a private
// directory mounted as a spare drive, mounts the drives, sets the drive and
// directory, puts the launcher's screen back and runs the program.
#pragma once

#include <string>
#include <vector>

#include "emu/Hooks.h"

// Whether a DOSBox-style shell can be given `directory` to mount: it has no
// way to quote a quote or a line break.
bool DosRunnerCanMount(const std::string& directory);
// A command as a DOSBox-style shell must read it: it takes each line as a
// batch line, where % brings in a variable, so every % is doubled.
std::string DosBatchEscaped(const std::string& command);

// The files of the private directory.
constexpr const char* HandOffBatch = "VT3RUN.BAT";
constexpr const char* HandOffScreenHelper = "SCREEN.COM";
constexpr const char* HandOffScreen = "SCREEN.BIN";
// Written by the batch file: just before the program starts, and after it
// ended with "ok" or "error" (its exit code 0, or 1 and more).
constexpr const char* HandOffStarted = "STARTED.TXT";
constexpr const char* HandOffStatus = "STATUS.TXT";

struct DosBoxHandOff {
    char privateDrive;
    std::vector<std::string> arguments;  // after the DOSBox command
    std::string batch;                   // HandOffBatch, lines ending in CR LF
};

// The imgmount line of an image drive: a diskette image as a floppy, a
// hard disk's with the geometry DOSBox needs (before any % is doubled).
// std::invalid_argument as for a directory DOSBox cannot mount.
std::string ImageMountLine(const DosProgramRequest::Image& image);

// The drive letter for the private directory: the last one before Z that
// the request does not mount, as a directory or an image.
char PrivateDriveFor(const DosProgramRequest& request);

// `privateDir` holds the batch file and, with `restoreScreen`, the screen
// helper and the saved screen. std::invalid_argument for a directory DOSBox
// cannot be given to mount (see DosRunnerCanMount).
DosBoxHandOff MakeDosBoxHandOff(const DosProgramRequest& request, const std::string& privateDir,
                                bool restoreScreen);
