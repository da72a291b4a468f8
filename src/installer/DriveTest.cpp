#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/DiskSize.h"
#include "installer/Installer.h"
#include "installer/KeyAnswer.h"
#include "launcher/FileLayer.h"
#include "system/DirectoryServices.h"
#include "system/Sound.h"

namespace {

constexpr int16_t TotalSelector = 100;
constexpr DiskSize MinFreeBytes = 360000;
constexpr DiskSize FloppyLimit = 3000000;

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

    // Prove that a file can be made on the drive: create it empty, close, delete.
    Text probeFileName(State.TargetDrive);
    probeFileName.Append("TEST");
    OpenForOutput(probeFileName, 1);
    if (!Check()) return false;
    if (!CloseAllFiles()) return false;
    if (!DeleteFile(probeFileName)) return false;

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
