#include "console/Console.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "installer/KeyAnswer.h"
#include "pc/Machine.h"
#include "system/Sound.h"

namespace {

// The verify call wants a buffer address; it stores nothing there.
uint8_t VerifyBuffer[16];

bool IsDriveLetter(const Text& answer) {
    return answer.length == 1 && answer[0] >= 'A' && answer[0] <= 'F';
}

// The BIOS status of a one-sector verify of track 1, sector 1, head 0: the
// returned AX as a signed number divided by 256, truncated toward zero.
int16_t ProbeStatus(uint8_t drive) {
    const DosResult r = Pc().DisketteVerify(1, 1, 1, 0, drive, VerifyBuffer);
    return static_cast<int16_t>(static_cast<int16_t>(r.ax) / 256);
}

bool IsReady(int16_t status) {
    return status == 0 || status == 6 || status == 96;
}

void NotReadyScreen() {
    ErrorBeep();
    WriteText("Drive ");
    WriteText(TargetDriveLetter());
    WriteText(" is not ready.");
    NewLine();
    WriteText("This is most likely because (1) the drive door is open,");
    NewLine();
    // As wide as "This is most likely because ", so the reasons line up.
    const char* const Indent = "                            ";
    WriteText(Indent);
    WriteText("(2) no disk is in the drive, or");
    NewLine();
    WriteText(Indent);
    WriteText("(3) the disk is unformatted.");
    NewLine();
    NewLine();
    WriteText("Please fix and press ESC to exit; any other key to retry. ");
    if (IsExit(KeyAnswer())) EndFromQuestion();
}

}  // namespace

Text TargetDriveLetter() {
    Text letter;
    letter.Append(State.TargetDrive.bytes[0]);
    return letter;
}

void DriveChoice() {
    for (;;) {
        NewLine();
        WriteText("On which drive should I install the software? (A-F) ");
        State.TargetDrive = KeyAnswer();
        if (!IsDriveLetter(State.TargetDrive)) {
            ErrorBeep();
            continue;
        }
        NewLine();
        State.DriveIndex = static_cast<int16_t>(State.TargetDrive[0] - 65);
        if (State.DriveIndex > 1) return;
        if (IsReady(ProbeStatus(static_cast<uint8_t>(State.DriveIndex)))) return;
        NotReadyScreen();
    }
}
