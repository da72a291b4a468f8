// How the interpreter reads what is typed and writes its own lines: the
// parsing every command shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emu/dos/DosPath.h"

class DosKernel;

inline constexpr const char* InvalidDriveMessage = "Invalid drive specification";

bool IsBlank(char c);
std::string Trim(std::string_view s);
std::string TrimLeading(std::string_view s);
// The words of an argument list, split at blanks and at , ; = as DOS does.
std::vector<std::string> Words(std::string_view s);
// The words that are not switches: the commands here take none, and ignore them.
std::vector<std::string> Operands(std::string_view s);
// A typed name as DOS reads it: upper case, a forward slash as a backslash.
std::string TypedPath(std::string_view typed);
// ".EXT" of a name, or empty.
std::string Extension(const std::string& name);
// A path as the interpreter shows it: "C:\GAMES".
std::string ShownPath(const DosPath& path);
// One line of the interpreter's output, ended with CR LF.
void Line(DosKernel& dos, const std::string& text);
