/*
 * Opens the installation: it clears leftover error and file state, notes the drive it was started
 * from, shows the introduction and asks whether to go on. A declined question ends the program
 * here; false comes back only when closing the files failed and a recovery point took over.
 */
#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "installer/KeyAnswer.h"
#include "launcher/FileLayer.h"
#include "system/DirectoryServices.h"
#include "system/EndProgram.h"

namespace {

// Each line is followed by a line end; an empty entry is a line end alone.
// "will copied" is how the game's installer has always put it.
const char* const Introduction[] = {
    "",
    "Because Vantorix III makes full use of the capabilities of your",
    "computer, it must be installed before it can be played.  The",
    "installation will take about one minute.",
    "",
    "To install Vantorix III on a hard or floppy disk, please enter",
    "the drive letter to which you would like the files copied.",
    "For hard disk users, a subdirectory will be created (default: VT3),",
    "and all program files will be copied to this subdirectory.",
    "",
    "For floppy disk users, all files will copied to",
    "your disk, but no subdirectory will be created.",
    "",
};

}  // namespace

bool InstallerOpening() {
    // Cleared first, because a pending error would turn later opens, reads and writes into no-ops.
    ClearError();
    if (!CloseAllFiles()) return false;

    Text directory;
    CurrentDirectory(0, directory);
    State.SourceDrive.Clear();
    // With no directory text SourceDrive stays empty, so no stale byte is taken for a drive
    // letter.
    if (!directory.Empty()) State.SourceDrive.Append(directory.bytes[0]);

    SetForeground(7);
    SetBackground(0);
    ClearWindow();
    SetCursorVisible(1);
    for (const char* line : Introduction) {
        WriteText(line);
        NewLine();
    }
    WriteText("Do you wish to proceed with the installation? (Y/N) ");
    const Text& answer = KeyAnswer();
    ClearWindow();
    // Only N declines; other keys, ESC and Enter included, carry on with the installation.
    if (IsNo(answer)) EndProgram();
    NewLine();
    return true;
}
