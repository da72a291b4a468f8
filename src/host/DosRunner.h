// Running a DOS program the built-in interpreter cannot run itself on the
// chosen engine (DosEngine.h): DOSBox with vt3's own hand-off, or the user's
// command given one -c per DOS command, as DOSBox-like runners take them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "emu/Hooks.h"
#include "host/DosEngine.h"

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

// The arguments that follow a user's runner command, one -c per DOS command;
// std::invalid_argument for what the runner would misread (see
// CheckDosRunnerRequest) and for commands too long for it.
std::vector<std::string> DosRunnerArguments(const DosProgramRequest& request);

struct DosRunSettings {
    std::string logPath;          // the runner's console output (DOSBox only)
    std::string screenHelper;     // SCREEN.COM, or empty: the screen is not put back
    std::vector<uint8_t> screen;  // what SCREEN.COM reads (DOSBox only)
    unsigned timeoutSeconds = 0;  // 0: wait as long as it runs
};

struct DosRunResult {
    enum class How {
        Ended,       // the program ran and ended; exitCode says how
        NotStarted,  // the runner could not be started
        Killed,      // the runner was ended by a signal
        TimedOut,    // the runner was stopped after timeoutSeconds
        Broke,       // the runner ended without running the program to its end
    };
    How how = How::Ended;
    int exitCode = 0;        // Ended: 0, or the error code (DOSBox tells only 1: "1 or more")
    std::string cause;       // NotStarted, Killed, TimedOut, Broke: what happened, in words
    std::string advice;      // how to go on, when there is something to say
    std::string log;         // the log written, or empty
    std::string logTrouble;  // why the log was not written
};

DosRunResult RunDosProgramOn(const DosEngine& engine, const DosProgramRequest& request,
                             const DosRunSettings& settings);

// A new file for one DOSBox run's console output, in $XDG_CACHE_HOME/vt3 or
// ~/.cache/vt3: dosbox-YYYYMMDD-HHMMSS.UUUUUU-PID.log. The older logs there go
// but for the last few, so that they never pile up; empty, and `trouble`
// saying why, when there is no such directory and none can be made.
constexpr const char* DosBoxLogPrefix = "dosbox-";
constexpr size_t DosBoxLogsKept = 5;
std::string NewDosBoxLogPath(std::string& trouble);
