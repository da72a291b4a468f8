// Running a DOS program the built-in interpreter cannot run itself on the
// chosen engine (DosEngine.h): DOSBox with vt3's own hand-off, or the user's
// command given one -c per DOS command, as DOSBox-like runners take them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "emu/Hooks.h"
#include "frontend/DosBoxHandOff.h"
#include "host/DosEngine.h"

// The arguments that follow a user's runner command, one -c per DOS command;
// std::invalid_argument for what the runner would misread (see
// CheckDosRunnerRequest) and for commands too long for it.
std::vector<std::string> DosRunnerArguments(const DosProgramRequest& request);

struct DosRunSettings {
    std::string logPath;          // the runner's console output (DOSBox only)
    std::string screenHelper;     // SCREEN.COM, or empty: the screen is not put back
    std::vector<uint8_t> screen;  // what SCREEN.COM reads (DOSBox only)
    unsigned timeoutSeconds = 0;  // 0: wait as long as it runs
    // Asked while DOSBox runs: true ends it (the host key).
    std::function<bool()> quitAsked;
};

struct DosRunResult {
    enum class How {
        Ended,       // the program ran and ended; exitCode says how
        NotStarted,  // the runner could not be started
        Killed,      // the runner was ended by a signal
        TimedOut,    // the runner was stopped after timeoutSeconds
        Broke,       // the runner ended without running the program to its end
        QuitAsked,   // the host key ended the runner
    };
    How how = How::Ended;
    int exitCode = 0;        // Ended: 0, or the error code (DOSBox tells only 1: "1 or more")
    std::string cause;       // NotStarted, Killed, TimedOut, Broke: what happened, in words
    std::string advice;      // how to go on, when there is something to say
    std::string log;         // the log written, or empty
    std::string logTrouble;  // why the log was not written
    std::string logFailure;  // a write to the log that failed, in words
    std::string guard;       // what kept DOSBox to its drives, in words
    int signal = 0;          // Killed by a signal to vt3: that signal
};

DosRunResult RunDosProgramOn(const DosEngine& engine, const DosProgramRequest& request,
                             const DosRunSettings& settings);

// SCREEN.COM, built with VT3.COM: beside the executable, or where the build
// put it; empty when there is none (the screen is then not put back).
std::string FindScreenHelper();

// A new file for one DOSBox run's console output, in $XDG_CACHE_HOME/vt3 or
// ~/.cache/vt3: dosbox-YYYYMMDD-HHMMSS.UUUUUU-PID.log. The older logs there go
// but for the last few, so that they never pile up; empty, and `trouble`
// saying why, when there is no such directory and none can be made.
constexpr const char* DosBoxLogPrefix = "dosbox-";
constexpr size_t DosBoxLogsKept = 5;
std::string NewDosBoxLogPath(std::string& trouble);
