#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "launcher/FileLayer.h"
#include "launcher/LaunchRecord.h"
#include "system/CommandShell.h"
#include "system/DirectoryServices.h"
#include "system/Sound.h"

namespace {

const char* const CopySuffixes[] = {
    ":*.EXE", ":*.COM", ":*.EGA", ":*.GPH", ":*.DAT", ":*.SND", ":*.DOC", ":*.SCR",
};

constexpr uint16_t CompletionPause = 500;

// InstallDir.BAT in the root: change into the game's directory, start it,
// and come back to the root when it ends. One text serves the name and every
// line, as each text takes 256 bytes of the small real-mode stack.
void WriteStartupBatch() {
    Text line(State.InstallDir);
    line.Append(".BAT");
    OpenForOutput(line, 1);
    (void)Check();
    line.Assign("ECHO OFF");
    WriteFileText(1, line);
    WriteFileLineEnd(1);
    (void)Check();
    line.Assign("CD\\");
    line.Append(State.InstallDir);
    WriteFileText(1, line);
    WriteFileLineEnd(1);
    (void)Check();
    line.Assign("VT3");
    WriteFileText(1, line);
    WriteFileLineEnd(1);
    (void)Check();
    line.Assign("CD\\");
    WriteFileText(1, line);
    (void)Check();
    (void)CloseAllFiles();
}

}  // namespace

// Under the continue point every Check goes on, so nothing here is abandoned
// and the step always runs to its end.
void CopyFiles() {
    Arm(RecoveryPoint::Continue);
    (void)WriteLaunchRecord();

    WriteText("Copying files.");
    NewLine();
    NewLine();
    for (const char* suffix : CopySuffixes) {
        Text command("COPY ");
        command.Append(State.SourceDrive);
        command.Append(suffix);
        CommandShell(command);
    }
    NewLine();
    WriteText("Finished copying files.");
    NewLine();
    NewLine();

    const bool withDirectory = !State.InstallDir.Empty();
    if (withDirectory) {
        (void)ChangeDirectory("\\");
        WriteStartupBatch();
    }
    NewLine();
    WriteText("Installation complete.");
    NewLine();
    Delay(CompletionPause);

    CommandShell(State.TargetDrive);
    if (withDirectory) (void)ChangeDirectory(State.InstallDir);
    NewLine();
    NewLine();
}
