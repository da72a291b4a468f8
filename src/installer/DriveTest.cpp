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

void AppendDigits(Text& text, uint16_t value) {
    char digits[5];
    uint8_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value);
    while (count) text.Append(digits[--count]);
}

// Proves that a file can be made on the drive: create it empty, close,
// delete. The probe file takes a name that no file has, so that no file of
// the user's is emptied: TEST, or TEST1 to TEST9999 while that is taken. A
// drive where every one is taken counts as one that cannot take a new file.
bool ProbeFile() {
    Text name;
    for (uint16_t attempt = 0;; ++attempt) {
        name.Assign(State.TargetDrive.Chars());
        name.Append("TEST");
        if (attempt) AppendDigits(name, attempt);
        if (OpenNewForOutput(name, 1)) break;
        if (attempt == LastProbeSuffix) {
            RecordDosError(DosFileExists, 1);
            break;
        }
    }
    if (!Check()) return false;
    if (!CloseAllFiles()) {
        // The probe is ours: it goes even when its close failed.
        (void)Pc().DosDelete(name.Chars());
        return false;
    }
    return DeleteFile(name);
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
