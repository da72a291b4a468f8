// What vt3 gives DOSBox to run one DOS program: the user's DOSBox settings
// stay (DOSBox loads its own configuration as always), none of its
// [autoexec] runs (-noautoexec), and a batch file of ours, in a private
// directory mounted as a spare drive, mounts the drives, sets the drive and
// directory, puts the launcher's screen back and runs the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "emu/Hooks.h"

// What DOSBox 0.74 takes, measured: its command reader drops the control
// bytes 01h-07h, 0Bh, 0Ch, 0Eh-1Ah and 1Ch-1Fh and ends a line at 0Ah and
// 0Dh (so "game<01h>" mounts the directory "game"), a quote ends a quoted
// name, mount aborts DOSBox ("buffer overflow detected") for a directory of
// 239 bytes or more, a batch line of over 4094 bytes is not run, and the -c
// lines together hold at most 4065 bytes, each counted with 2 more.
constexpr size_t DosBoxMaxMountDirectory = 238;
constexpr size_t DosBoxMaxBatchLine = 4094;
constexpr size_t DosBoxMaxCommandLines = 4065;

// Why a host path (a directory to mount, or an image file) cannot be handed
// to a DOSBox-like runner, in words ("holds the control byte 01h"), or empty.
std::string DosRunnerPathProblem(const std::string& path, bool directory);
// Why DOS text of a command line (a path, a command tail) cannot: a control byte.
std::string DosRunnerTextProblem(const std::string& text);
// A host path with its control bytes shown as <01h>, for messages.
std::string ShownHostPath(const std::string& path);
// Throws std::invalid_argument naming the drive and what a DOSBox-like
// runner would misread in `request`: its mounts, images, program, directory
// or command tail.
void CheckDosRunnerRequest(const DosProgramRequest& request);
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
    std::vector<std::string> commands;   // its -c lines, for a DOSBox that takes an autoexec
    std::string batch;                   // HandOffBatch, lines ending in CR LF
};

// The imgmount line of an image drive: a diskette image as a floppy, a
// hard disk's with the geometry DOSBox needs (before any % is doubled).
std::string ImageMountLine(const DosProgramRequest::Image& image);

// The drive letter for the private directory: the last one before Z that
// the request does not mount, as a directory or an image.
char PrivateDriveFor(const DosProgramRequest& request);

// `privateDir` holds the batch file and, with `restoreScreen`, the screen
// helper and the saved screen. std::invalid_argument for what DOSBox would
// misread (CheckDosRunnerRequest), in the request or in `privateDir`.
// Without `exitAtEnd` DOSBox stays at its prompt once the status is
// written: a DOSBox in a page stops answering when it exits, so the page
// reads the files first and then ends it.
DosBoxHandOff MakeDosBoxHandOff(const DosProgramRequest& request, const std::string& privateDir,
                                bool restoreScreen, bool exitAtEnd = true);
