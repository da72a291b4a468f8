// Running a DOS program the built-in interpreter cannot run itself, with a
// DOSBox-like command: every mapped drive mounted under its letter, the
// current drive and directory set, the program run, and the runner left.
#pragma once

#include <string>
#include <vector>

#include "emu/Hooks.h"

// The arguments that follow the runner's command, one -c per DOS command.
std::vector<std::string> DosRunnerArguments(const DosProgramRequest& request);

// Runs `runner` (a shell command, such as "dosbox" or "dosbox -conf my.conf")
// with those arguments and waits for it; false when it could not be started.
bool RunDosRunner(const std::string& runner, const DosProgramRequest& request);
