// The installer's steps, in the order they run. A step that returns false
// was abandoned because a recovery point took over (see flow/ErrorTrap.h).
#pragma once

#include "system/Text.h"

[[nodiscard]] bool InstallerOpening();
void AdapterConfirmation();
void DriveChoice();
// The chosen drive's letter alone, as the messages name it.
Text TargetDriveLetter();
// `firstVisit`: coming from the drive question (the colon is appended);
// false for the disk-problem retry. Sets `floppy` for the floppy road.
[[nodiscard]] bool DriveTest(bool firstVisit, bool& floppy);
// Part of the reset: no probe file of an earlier run is the drive test's.
void ForgetLeftProbe();
[[nodiscard]] bool DirectoryStep(bool floppy);
void CopyFiles();  // never abandoned: it runs under the continue point
// The two recovery screens; each returns when the user wants to retry.
[[nodiscard]] bool DiskProblemScreen();
void DirectoryProblemScreen();
