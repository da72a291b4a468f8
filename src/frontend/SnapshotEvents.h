// The events of a run, as --screens lists them in index.txt and the page
// reads them: what every front end calls them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// "key 0D": the bytes the program took (0 and the scan code for an extended key).
std::string KeyEvent(const std::vector<uint8_t>& bytes);
// "command COPY A:*.EXE": a line handed to the command interpreter.
std::string CommandEvent(const std::string& line);
// "tone 500 200": the pitch in Hz and the length in delay units, once the
// tone has stopped after `steps` counting steps of the clock.
std::string ToneEvent(uint32_t frequency, uint64_t steps);
inline const std::string BellEvent = "bell";
inline const std::string EndEvent = "end";
