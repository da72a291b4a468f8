// COPY: files by name, pattern or directory, into a directory, under a
// wildcard name, or joined into one file.
#pragma once

#include <string>

class DosKernel;

void CopyCommand(DosKernel& dos, const std::string& arguments);
