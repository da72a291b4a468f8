// Running a DOS program the built-in interpreter cannot run itself, with a
// DOSBox-like command: every mapped drive mounted under its letter, the
// current drive and directory set, the program run, and the runner left.
#pragma once

#include <string>
#include <vector>

#include "emu/Hooks.h"

// Whether the runner can be given `directory` to mount: its shell has no way
// to quote a quote or a line break.
bool DosRunnerCanMount(const std::string& directory);

// The arguments that follow the runner's command, one -c per DOS command;
// std::invalid_argument for a mount the runner cannot be given.
std::vector<std::string> DosRunnerArguments(const DosProgramRequest& request);

// Runs `runner` (a shell command, such as "dosbox" or "dosbox -conf my.conf")
// with those arguments and waits for it; false when it could not be started.
bool RunDosRunner(const std::string& runner, const DosProgramRequest& request);
