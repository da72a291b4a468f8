#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "system/CommandShell.h"
#include "system/DirectoryServices.h"

namespace {

// One field from the typed line: leading blanks skipped; a quoted value runs
// to the next quote; otherwise the value runs to the first comma.
void TakeField(const Text& line, Text& value) {
    value.Clear();
    uint8_t i = 0;
    while (i < line.length && line[i] == ' ') ++i;
    if (i < line.length && line[i] == '"') {
        for (++i; i < line.length && line[i] != '"'; ++i) value.Append(line.bytes[i]);
    } else {
        for (; i < line.length && line[i] != ','; ++i) value.Append(line.bytes[i]);
    }
}

void AskDirectoryName() {
    NewLine();
    SetLineLimit(8);
    TakeField(ReadLine("Which directory name do you choose? [VT3] "), State.InstallDir);
    if (State.InstallDir.Empty()) State.InstallDir = "VT3";
    if (State.InstallDir[0] == '\\') {
        // Only the first backslash goes: "\\GAMES" keeps one.
        Text rest;
        for (uint8_t i = 1; i < State.InstallDir.length; ++i)
            rest.Append(State.InstallDir.bytes[i]);
        State.InstallDir = rest;
    }
}

}  // namespace

bool DirectoryStep(bool floppy) {
    if (!floppy) AskDirectoryName();

    // DOS keeps the current drive system-wide, so the change made by the
    // interpreter stays in force after it returns.
    CommandShell(State.TargetDrive);
    if (State.InstallDir.Empty()) return true;

    Arm(RecoveryPoint::DirectoryProblem);
    WriteText("Creating directory.");
    NewLine();
    CommandShell("CD\\");
    if (!MakeDirectory(State.InstallDir)) return false;
    return ChangeDirectory(State.InstallDir);
}
