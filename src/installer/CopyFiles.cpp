#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "launcher/FileLayer.h"
#include "launcher/LaunchRecord.h"
#include "pc/Machine.h"
#include "system/CommandShell.h"
#include "system/DirectoryServices.h"
#include "system/ErrorReport.h"
#include "system/Sound.h"

namespace {

const char* const CopySuffixes[] = {
    ":*.EXE", ":*.COM", ":*.EGA", ":*.GPH", ":*.DAT", ":*.SND", ":*.DOC", ":*.SCR",
};

constexpr uint16_t CompletionPause = 500;

// DOS error codes the batch file step tells apart.
constexpr uint16_t DosFileNotFound = 0x02;
constexpr uint16_t DosAccessDenied = 0x05;

constexpr uint16_t BatchBytes = 128;
constexpr uint8_t MaxDirectory = 8;
const char BatchStart[] = "ECHO OFF\r\nCD\\";
const char BatchEnd[] = "\r\nVT3\r\nCD\\";
constexpr uint8_t StartLength = sizeof BatchStart - 1;
constexpr uint8_t EndLength = sizeof BatchEnd - 1;

bool Matches(const uint8_t* at, const char* text, uint8_t length) {
    for (uint8_t i = 0; i < length; ++i)
        if (at[i] != static_cast<uint8_t>(text[i])) return false;
    return true;
}

// Whether `bytes` are a start-up batch file as this installer writes one,
// for any directory name it can be given: the four lines, then 1Ah to 128.
bool IsStartupBatch(const uint8_t* bytes, uint16_t length) {
    if (length != BatchBytes || !Matches(bytes, BatchStart, StartLength)) return false;
    for (uint8_t name = 1; name <= MaxDirectory; ++name) {
        const uint8_t end = static_cast<uint8_t>(StartLength + name);
        if (!Matches(bytes + end, BatchEnd, EndLength)) continue;
        uint16_t i = static_cast<uint16_t>(end + EndLength);
        while (i < BatchBytes && bytes[i] == 0x1A) ++i;
        if (i == BatchBytes) return true;
    }
    return false;
}

// The DOS error that keeps the batch file from being written, or 0. A file
// of that name that is not one of ours is the user's: it is kept, and the
// step fails as a create refused by DOS would. So does a device that DOS
// finds under the name (CON.BAT is the console): it is neither read, which
// would wait for a typed line, nor written.
uint16_t BatchFileRefusal(const Text& name) {
    static uint8_t bytes[BatchBytes + 1];
    const DosResult opened = Pc().DosOpen(name.Chars(), 0);
    if (opened.carry) return opened.ax == DosFileNotFound ? 0 : opened.ax;
    const DeviceInfo info = Pc().DosGetDeviceInfo(opened.ax);
    DosResult read{0, true};
    if (!info.carry && !(info.dx & IsCharacterDevice))
        read = Pc().DosRead(opened.ax, bytes, sizeof bytes);
    (void)Pc().DosClose(opened.ax);
    if (!read.carry && IsStartupBatch(bytes, read.ax)) return 0;
    return DosAccessDenied;
}

// InstallDir.BAT in the root: change into the game's directory, start it,
// and come back to the root when it ends. One text serves the name and every
// line, as each text takes 256 bytes of the small real-mode stack.
void WriteStartupBatch() {
    Text line(State.InstallDir);
    line.Append(".BAT");
    if (!ErrorPending()) {
        const uint16_t refusal = BatchFileRefusal(line);
        if (refusal) RecordDosError(refusal, 1);
    }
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
