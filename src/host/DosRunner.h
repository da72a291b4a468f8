// Running a DOS program the built-in interpreter cannot run itself on the
// chosen engine (DosEngine.h): DOSBox with vt3's own hand-off, or the user's
// command given one -c per DOS command, as DOSBox-like runners take them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "emu/Hooks.h"
#include "frontend/DosBoxHandOff.h"
#include "host/DosEngine.h"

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

// SCREEN.COM, built with VT3.COM: beside the executable, or where the build
// put it; empty when there is none (the screen is then not put back).
std::string FindScreenHelper();

// Where DOSBox's console output goes: $XDG_CACHE_HOME/vt3/dosbox.log, or
// ~/.cache/vt3/dosbox.log.
std::string DosBoxLogPath();
