// The vt3 command: options, the machine, the run, the exit status.
#pragma once

#include <string>
#include <vector>

// 0: the program ended; 1: the host failed; 2: a bad option; 3: a headless
// run ran out of keys.
int RunHost(const std::vector<std::string>& args);
