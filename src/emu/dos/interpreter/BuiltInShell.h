// The one place that knows the built-in interpreter as a program: the
// kernel's Exec and the interpreter's own COMMAND lines both come here.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>

#include "emu/dos/DosPath.h"

class DosKernel;

// Whether a program's command tail is "/C line" (a command line handed over
// for a shell to carry out), and the line when it is.
bool HandedCommandLine(std::string_view tail, std::string& line);

// Whether `program` is Z:\COMMAND.COM on the interpreter's own drive.
bool IsBuiltInShell(const DosKernel& dos, const DosPath& program);

// Runs `program` as the built-in interpreter when it is that: a tail of
// "/C line" runs the line and ends, any other tail reads lines until EXIT.
// Nothing when `program` is not the interpreter; otherwise 0 once it has
// run, or DOS error 8 when the memory it takes is not free. With `report`,
// the line is handed to the front end first (a command the program itself
// handed on).
std::optional<uint16_t> RunIfBuiltInShell(DosKernel& dos, const DosPath& program,
                                          std::string_view tail, bool report);
