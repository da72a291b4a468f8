/*
 * Shows the two screens that follow a failed disk or directory step, then waits for a key. Both
 * clear the pending error before anything else and share one question, where ESC ends the program
 * and another key returns for a retry.
 */
#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "installer/KeyAnswer.h"
#include "launcher/FileLayer.h"
#include "system/Sound.h"

namespace {

// The answer's echo ends its line; one more line end follows. ESC gives up.
void AskRetry(const char* question) {
    WriteText(question);
    const Text& answer = KeyAnswer();
    NewLine();
    if (IsExit(answer)) EndFromQuestion();
}

}  // namespace

bool DiskProblemScreen() {
    ClearError();
    // The failed step may have left file number 1 open; a retry could not open it again.
    if (!CloseAllFiles()) return false;
    ErrorBeep();
    NewLine();
    WriteText("There is a problem with the disk.  Please correct.");
    NewLine();
    AskRetry("Press ESC to exit; any other key to continue. ");
    return true;
}

void DirectoryProblemScreen() {
    ClearError();
    ErrorBeep();
    NewLine();
    WriteText("Unable to create directory.  This is probably because a");
    NewLine();
    Text line("directory named \"");
    line.Append(State.InstallDir);
    line.Append("\" already exists on your hard drive.");
    WriteText(line);
    NewLine();
    NewLine();
    AskRetry("Press ESC to exit; any other key to try another directory name. ");
}
