// The error numbers the error trap records, their texts, the mapping from
// DOS error codes, and the standard error report.
#pragma once

#include <stdint.h>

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

// The standard error report, reached from Check with no point armed.
// Returns when the user continues; Stop ends the program.
void StandardErrorReport();
