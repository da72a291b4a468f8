/*
 * Passes directory, delete and lookup requests to DOS. Calls that change the disk turn the carry
 * flag into the error trap's state, while lookups show failure only in their result.
 */
#include "system/DirectoryServices.h"

#include "flow/ErrorTrap.h"
#include "pc/Machine.h"
#include "system/ErrorReport.h"

namespace {
// These run even while an error is pending: success clears it.
bool Settle(DosResult result) {
    if (result.carry)
        RecordDosError(result.ax, 0);
    else
        ClearError();
    return Check();
}
}  // namespace

bool MakeDirectory(const Text& name) {
    return Settle(Pc().DosMakeDirectory(name.Chars()));
}

bool ChangeDirectory(const Text& name) {
    return Settle(Pc().DosChangeDirectory(name.Chars()));
}

bool DeleteFile(const Text& name) {
    return Settle(Pc().DosDelete(name.Chars()));
}

const FindData* FindName(const Text& name) {
    constexpr uint16_t HiddenSystemDirectory = 0x16;
    // One static record serves every call, so a later lookup overwrites what an earlier pointer
    // shows.
    static FindData found;
    return Pc().DosFindFirst(name.Chars(), HiddenSystemDirectory, found).carry ? nullptr : &found;
}

void CurrentDirectory(uint8_t drive, Text& out) {
    out.Clear();
    // Drive 0 means the default drive, whose zero-based number is raised to the 1-for-A numbering
    // used below.
    if (drive == 0) drive = static_cast<uint8_t>(Pc().DosGetDefaultDrive() + 1);
    char path[64] = {};
    if (Pc().DosGetCurrentDirectory(drive, path).carry) return;
    out.Append(static_cast<char>('A' + drive - 1));
    out.Append(":\\");
    for (uint8_t i = 0; i < sizeof path && path[i]; ++i) out.Append(path[i]);
}
