/*
 * Starts the program and then drives it as a loop over Road values: a step does its work and names
 * the next place, and a step that reports failure leaves the choice to Recovery. A good launch
 * record leads straight to the launcher; otherwise the installer's opening, drive choice, drive
 * test and file copy come first and lead to the same launcher. The recovery point is kept outside
 * the loop, so one is armed before the record is read.
 */
#include "flow/MainSequence.h"

#include "console/AdapterDetection.h"
#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/ProgramReset.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "launcher/FileLayer.h"
#include "launcher/LaunchRecord.h"
#include "launcher/LauncherRoad.h"
#include "launcher/TitleImage.h"
#include "pc/Machine.h"
#include "system/EndProgram.h"

namespace {

void StartUp() {
    ResetProgramState();
    // For a PSP of 1000h the check below wants (65536 + 47872) / 1024 + 2 = 112 KB, the division
    // dropping its fraction. The resize counts in paragraphs of 16 bytes: 47872 / 16 = 2992.
    const uint16_t psp = Pc().ProgramSegment();
    // Too little memory: end at once, before anything is shown.
    if (Pc().MemorySizeKb() < LeastMemoryKb(psp)) Pc().DosTerminate();
    (void)Pc().DosResizeMemory(psp, ProgramBlockBytes / 16);
    RememberDivisionVector();
    DetectAdapter();
    ConfigureConsoleForActiveMode();
    Pc().InstallBreakHandler(BreakHandler);
}

uint16_t ChooseVideoSegment(uint16_t adapterCode) {
    if (adapterCode == AdapterCodeEgaMono || adapterCode == AdapterCodeHercules ||
        adapterCode == AdapterCodeMonoText)
        return 0xB000;
    return 0xB800;
}

// The places control can be in after the record read; each trapped failure
// leads to the one its recovery point names.
enum class Road : uint8_t {
    Launcher,
    InstallerOpening,
    DriveChoice,
    DriveTest,
    DriveRetest,
    DiskProblem,
    DirectoryProblem,
};

// The default covers InstallerEntry, the point armed before the launch record is read, so a record
// that fails to load opens the installer.
Road Recovery() {
    switch (TakenPoint()) {
        case RecoveryPoint::DiskProblem:
            return Road::DiskProblem;
        case RecoveryPoint::DirectoryProblem:
            return Road::DirectoryProblem;
        default:
            return Road::InstallerOpening;
    }
}

}  // namespace

void ProgramMain() {
    StartUp();
    SetScreenMode(3);
    SetCursorVisible(0);
    State.VideoSegment = ChooseVideoSegment(State.AdapterCode);
    ShowTitleImage();

    Arm(RecoveryPoint::InstallerEntry);
    Road road = ReadLaunchRecord() ? Road::Launcher : Recovery();
    for (;;) {
        bool floppy = false;
        switch (road) {
            case Road::Launcher:
                (void)LauncherRoad();  // returns only when abandoned
                road = Recovery();
                break;
            case Road::InstallerOpening:
                if (!InstallerOpening()) {
                    road = Recovery();
                    break;
                }
                AdapterConfirmation();
                road = Road::DriveChoice;
                break;
            case Road::DriveChoice:
                DriveChoice();
                road = Road::DriveTest;
                break;
            case Road::DriveTest:
            case Road::DriveRetest:
                // DirectoryStep runs only once DriveTest has succeeded. The first argument is true
                // for a first test and false for a retest after the disk problem screen.
                if (!DriveTest(road == Road::DriveTest, floppy) || !DirectoryStep(floppy)) {
                    road = Recovery();
                    break;
                }
                CopyFiles();
                road = Road::Launcher;
                break;
            case Road::DiskProblem:
                road = DiskProblemScreen() ? Road::DriveRetest : Recovery();
                break;
            case Road::DirectoryProblem:
                DirectoryProblemScreen();
                road = Road::DriveChoice;
                break;
        }
    }
}
