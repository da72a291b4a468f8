// The interpreter's small internal commands, each a line or two of DOS.
#pragma once

#include <string>

class DosKernel;

// "A:": makes that drive current.
void ChangeDrive(DosKernel& dos, char drive);
// CD and CHDIR: shows the current directory, or changes it.
void ChangeDirectoryCommand(DosKernel& dos, const std::string& rest);
void Pause(DosKernel& dos);
void ClearScreen(DosKernel& dos);
// DIR: the files of a directory or a pattern, in DOS's columns.
void Directory(DosKernel& dos, const std::string& rest);
