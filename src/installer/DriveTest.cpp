#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/DiskSize.h"
#include "installer/Installer.h"
#include "installer/KeyAnswer.h"
#include "launcher/FileLayer.h"
#include "pc/Machine.h"
#include "system/DirectoryServices.h"
#include "system/ErrorReport.h"
#include "system/Sound.h"

namespace {

constexpr int16_t TotalSelector = 100;
constexpr DiskSize MinFreeBytes = 360000;
constexpr DiskSize FloppyLimit = 3000000;
constexpr uint16_t LastProbeSuffix = 9999;  // TEST9999 still fits a DOS name
constexpr uint16_t DosFileExists = 0x50;
constexpr uint16_t DosAccessDenied = 0x05;
constexpr uint8_t DirectoryAttribute = 0x10;

// One more than the suffix of the probe file this run made and could not
// delete; 0 while there is none.
uint16_t LeftProbe = 0;

void AppendDigits(Text& text, uint16_t value) {
    char digits[5];
    uint8_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value);
    while (count) text.Append(digits[--count]);
}

void ProbeName(Text& name, uint16_t suffix) {
    name.Assign(State.TargetDrive.Chars());
    name.Append("TEST");
    if (suffix) AppendDigits(name, suffix);
}

// The probe file an earlier try left goes first, so that retries on a disk
// that will not delete leave one probe file, not one more each. It is taken
// for ours only while it is an empty file: the disk may have been changed
// for one that holds a user's file of that name.
bool DeleteLeftProbe(Text& name) {
    if (!LeftProbe) return true;
    ProbeName(name, static_cast<uint16_t>(LeftProbe - 1));
    const FindData* left = FindName(name);
    if (left && !(left->attribute & DirectoryAttribute) && !left->sizeLow && !left->sizeHigh) {
        const DosResult deleted = Pc().DosDelete(name.Chars());
        // Whether it went is looked at: DOSBox answers a refused delete with
        // 02h, as if there had been nothing to delete.
        if (FindName(name)) {
            RecordDosError(deleted.carry ? deleted.ax : DosAccessDenied, 0);
            return Check();
        }
    }
    LeftProbe = 0;
    return true;
}

// Proves that a file can be made on the drive: create it empty, close,
// delete. The probe file takes a name that nothing has, so that no file of
// the user's is emptied: TEST, or TEST1 to TEST9999 while that is taken. A
// drive where every one is taken counts as one that cannot take a new file.
bool ProbeFile() {
    Text name;
    if (!DeleteLeftProbe(name)) return false;
    uint16_t suffix = 0;
    for (;; ++suffix) {
        ProbeName(name, suffix);
        if (OpenNewForOutput(name, 1)) break;
        if (suffix == LastProbeSuffix) {
            RecordDosError(DosFileExists, 1);
            break;
        }
    }
    if (!Check()) return false;
    LeftProbe = static_cast<uint16_t>(suffix + 1);
    if (!CloseAllFiles()) {
        // The probe is ours: it goes even when its close failed.
        if (!Pc().DosDelete(name.Chars()).carry) LeftProbe = 0;
        return false;
    }
    if (!DeleteFile(name)) return false;
    LeftProbe = 0;
    return true;
}

void SizeReport(DiskSize total, DiskSize free) {
    if (total < -1) {
        WriteText("Drive ");
        WriteText(TargetDriveLetter());
        WriteText(" has more than 32mb total space.");
        NewLine();
    } else if (total > -1) {
        Text line("Drive ");
        line.Append(TargetDriveLetter());
        line.Append(" has");
        AppendDiskSize(line, total);
        line.Append("total bytes,");
        AppendDiskSize(line, free);
        line.Append("available.");
        WriteText(line);
        NewLine();
    }
}

void NotEnoughSpaceScreen() {
    ErrorBeep();
    NewLine();
    WriteText("You do not have enough free space on drive ");
    WriteText(TargetDriveLetter());
    WriteText(".");
    NewLine();
    WriteText("Please replace the disk or delete existing files.");
    NewLine();
    WriteText("Press ESC to exit; any other key to continue. ");
    const Text& answer = KeyAnswer();
    NewLine();
    if (IsExit(answer)) EndFromQuestion();
    NewLine();
}

}  // namespace

void ForgetLeftProbe() {
    LeftProbe = 0;
}

bool DriveTest(bool firstVisit, bool& floppy) {
    if (firstVisit) State.TargetDrive.Append(':');
    Arm(RecoveryPoint::DiskProblem);

    if (!ProbeFile()) return false;

    DiskSize free, total;
    for (;;) {
        const int16_t driveNumber = static_cast<int16_t>(State.DriveIndex + 1);
        free = DriveSpace(driveNumber);
        total = DriveSpace(static_cast<int16_t>(driveNumber + TotalSelector));
        SizeReport(total, free);
        if (!(free < MinFreeBytes && free > -1)) break;
        NotEnoughSpaceScreen();
    }

    floppy = total < FloppyLimit && total > -2;
    if (floppy) State.InstallDir.Clear();
    return true;
}
