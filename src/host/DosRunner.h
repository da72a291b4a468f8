// Running a DOS program the built-in interpreter cannot run itself on the
// chosen engine (DosEngine.h): DOSBox with vt3's own hand-off, or the user's
// command given one -c per DOS command, as DOSBox-like runners take them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emu/Hooks.h"
#include "host/DosEngine.h"

// Whether the runner can be given `directory` to mount: its shell has no way
// to quote a quote or a line break.
bool DosRunnerCanMount(const std::string& directory);
// A command as a DOSBox-style shell must read it: it takes each line as a
// batch line, where % brings in a variable, so every % is doubled.
std::string DosBatchEscaped(const std::string& command);

// The arguments that follow a user's runner command, one -c per DOS command;
// std::invalid_argument for a mount the runner cannot be given.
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
    int exitCode = 0;   // Ended: 0, or the error code (DOSBox tells only 1: "1 or more")
    std::string cause;  // NotStarted, Killed, TimedOut, Broke: what happened, in words
};

DosRunResult RunDosProgramOn(const DosEngine& engine, const DosProgramRequest& request,
                             const DosRunSettings& settings);

// A new file for one DOSBox run's console output, in $XDG_CACHE_HOME/vt3 or
// ~/.cache/vt3: dosbox-YYYYMMDD-HHMMSS.UUUUUU-PID.log. The older logs there go
// but for the last few, so that they never pile up; empty when there is no
// such directory and none can be made.
constexpr const char* DosBoxLogPrefix = "dosbox-";
constexpr size_t DosBoxLogsKept = 5;
std::string NewDosBoxLogPath();
