// The DOS services beyond the file layer: the command interpreter, directory
// operations, the error numbers and their report, and the end of the program.
#pragma once

#include <stdint.h>

#include "system/Text.h"

// Error numbers recorded in the error trap, with their report texts.
enum ErrorNumber : uint8_t {
    EndOfFile = 1,
    DiskFull = 2,
    FileNotFound = 3,
    FileNotOpen = 4,
    BadFileName = 5,
    BadFileNumber = 6,
    WriteOnly = 7,
    ReadOnly = 8,
    PositionError = 9,
    DiskError = 10,
    PathError = 11,
    MemoryAllocation = 12,
    DeniedAccess = 13,
    FileAlreadyOpen = 14,
    DosFileLimit = 15,
    CannotCreateLock = 16,
    FatalNetwork = 17,
};
const char* ErrorText(uint8_t number);

// The error number for the DOS error code of a failing open, create,
// directory or delete call. Code 0Ch is not an error: returns 0.
uint8_t MapDosError(uint16_t dosCode);
// Records the mapped error for a failing DOS call, or clears the pending
// error when the code maps to none.
void RecordDosError(uint16_t dosCode, uint8_t fileNumber);

// Runs one command line through the interpreter named by COMSPEC. Never
// records an error.
void CommandShell(const Text& command);
// The DOS command tail for `command`: a length byte, "/C " and the command
// (at most 123 bytes of it), then CR; for the empty command only the CR.
void BuildCommandTail(const Text& command, uint8_t (&tail)[128]);
// The path after the first "COMSPEC=" found in the environment block at
// `segment`; false when the block's entries hold none.
bool FindComspec(uint16_t segment, Text& path);

// Each runs even while an error is pending, clears it on success, records
// the mapped error (file number 0) on failure, then Checks.
[[nodiscard]] bool MakeDirectory(const Text& name);
[[nodiscard]] bool ChangeDirectory(const Text& name);
[[nodiscard]] bool DeleteFile(const Text& name);

// "X:\" and the path, or the empty text when DOS cannot tell.
void CurrentDirectory(uint8_t drive, Text& out);

// The standard error report, reached from Check with no point armed.
// Returns when the user continues; Stop ends the program.
void StandardErrorReport();

// Closes the files and ends the process with exit code 0.
[[noreturn]] void EndProgram();

// The routine int 23h is pointed at: "Break" and the end of the program.
[[noreturn]] void BreakHandler();

// Start-up: keep the division-fault vector (int 0), which EndProgram puts back.
void RememberDivisionVector();
