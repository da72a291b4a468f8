/*
 * Turns DOS error codes into the program's own numbers, keeps them in the error trap and reports
 * the pending one to the user. The report reads the trap, prints, clears the trap and then waits
 * for a choice, so continuing returns with no error pending.
 */
#include "system/ErrorReport.h"

#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "system/EndProgram.h"

namespace {
// Indexed by error number, so the order must match the enum; entry 0 makes the report read "No
// Error".
const char* const errorTexts[] = {
    "No",
    "End of File",
    "Disk Full",
    "File Not Found",
    "File Not Open",
    "Bad File Name",
    "Bad File Number",
    "Write Only",
    "Read Only",
    "Position",
    "Disk",
    "Path",
    "Memory Allocation",
    "Denied Access",
    "File Already Open",
    "DOS File Limit",
    "Cannot Create LOCK",
    "Fatal Network (R/W/UNLOCK)",
};

Text reportLine;  // built here rather than on the small stack
}  // namespace

const char* ErrorText(uint8_t number) {
    // The bound is the last enum value, which keeps larger numbers from reading past the table.
    return number <= FatalNetwork ? errorTexts[number] : "";
}

uint8_t MapDosError(uint16_t dosCode) {
    switch (dosCode) {
        case 0x02:
            return FileNotFound;
        case 0x03:
            return PathError;
        case 0x04:
            return DosFileLimit;
        case 0x05:
            return DeniedAccess;
        case 0x06:
        case 0x0B:
            return BadFileName;
        case 0x0C:
            return 0;  // an invalid access code is taken for success
        default:
            return DiskError;
    }
}

void RecordDosError(uint16_t dosCode, uint8_t fileNumber) {
    uint8_t number = MapDosError(dosCode);
    if (number == 0)
        ClearError();
    else
        Record(number, fileNumber);
}

void StandardErrorReport() {
    reportLine.Assign(ErrorText(Trap.errorNumber));
    reportLine.Append(" Error");
    // File number 0 stands for no file and leaves this part out; others print as three digits, so
    // 7 gives "007".
    if (Trap.fileNumber != 0) {
        reportLine.Append(" in File #");
        reportLine.Append(static_cast<char>('0' + Trap.fileNumber / 100));
        reportLine.Append(static_cast<char>('0' + Trap.fileNumber / 10 % 10));
        reportLine.Append(static_cast<char>('0' + Trap.fileNumber % 10));
    }
    WriteText(reportLine);
    WriteChar(0x0D);
    WriteChar(0x0A);
    WriteText("(C)ontinue or (S)top?");
    WriteChar(0x0D);
    WriteChar(0x0A);
    ClearError();
    // Other keys are ignored without a new prompt.
    for (;;) {
        // Clearing bits 5 and 7 folds lower case onto capitals; F9 (195) and
        // Delete (211) fold onto C and S as well, a kept quirk.
        uint8_t key = WaitKey() & 0x5F;
        if (key == 'C') return;
        if (key == 'S') EndProgram();
    }
}
