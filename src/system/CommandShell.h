// Running a command line through the command interpreter named by COMSPEC.
#pragma once

#include <stdint.h>

#include "system/Text.h"

// Runs one command line through the interpreter named by COMSPEC. Never
// records an error.
void CommandShell(const Text& command);
// The DOS command tail for `command`: a length byte, "/C " and the command
// (at most 123 bytes of it), then CR; for the empty command only the CR.
void BuildCommandTail(const Text& command, uint8_t (&tail)[128]);
// The path after the first "COMSPEC=" found in the environment block at
// `segment`; false when the block's entries hold none.
bool FindComspec(uint16_t segment, Text& path);
