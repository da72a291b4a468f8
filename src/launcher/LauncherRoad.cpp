/*
 * Runs the game from start to finish: it marks the launch record as in-game, shows the shareware
 * notice and a loading line, starts the game through the command interpreter, then clears the mark
 * and resets the screen. The record is written both before and after the game, so the flag on disk
 * is 1 while it runs.
 */
#include "launcher/LauncherRoad.h"

#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "launcher/LaunchRecord.h"
#include "system/CommandShell.h"
#include "system/DirectoryServices.h"
#include "system/EndProgram.h"

namespace {

const char* const Logo[] = {
    "          _______",
    "     ____|__     |               (R)",
    "  --|       |    |-------------------",
    "    |   ____|__  |  Association of",
    "    |  |       |_|  Shareware",
    "    |__|   o   |    Professionals",
    "  -----|   |   |---------------------",
    "       |___|___|    MEMBER",
};

const char* const Notice[] = {
    "Torvane Software is a member of the Association of Shareware",
    "Professionals (ASP).  ASP wants to make sure that the",
    "shareware principle works for you.  If you are unable to",
    "resolve a shareware-related problem with an ASP member by",
    "contacting the member directly, ASP may be able to help.",
    "The ASP Ombudsman can help you resolve a dispute or problem",
    "with an ASP member, but does not provide technical support",
    "for members' products.  Please write to the ASP Ombudsman at",
    "Ombudsman, 190 Larkspur Way, Fenwick, OR 97398, USA; or write",
    "by email via NetMail to the Ombudsman at ombud@asp.test.",
};

const char* const LoadingLine = " Loading Program -- Please wait ";

void NewLines(uint8_t count) {
    while (count--) NewLine();
}

// Printed from wherever the cursor stands: after the title prompt on the
// bottom row, its 29 line ends scroll the picture away.
void ShowNotice() {
    // The 29 line ends are 5 here, 8 for the logo, 3 between, 10 for the notice and 3 at the end;
    // changing either text changes how far the screen scrolls.
    NewLines(5);
    for (const char* line : Logo) {
        WriteText(line);
        NewLine();
    }
    NewLines(3);
    for (const char* line : Notice) {
        AdvanceToColumn(10);
        WriteText(line);
        NewLine();
    }
    NewLines(3);
}

}  // namespace

// Returns only false, when a recovery point took over; a completed run leaves through EndProgram.
bool LauncherRoad() {
    SetCursorVisible(0);
    State.InGameFlag = 1;
    // A failed write returns before the game is started.
    if (!WriteLaunchRecord()) return false;
    ShowNotice();

    SetForeground(0);
    SetBackground(7);
    MoveCursor(24, 23);
    WriteText(LoadingLine);
    // Normal colours come back before the game starts, so text written later is not shown in
    // reverse.
    SetForeground(7);
    SetBackground(0);

    // The game's outcome is not examined: a missing game only shows the
    // interpreter's complaint, which the screen reset below wipes.
    CommandShell("VXRUN");

    State.InGameFlag = 0;
    if (!WriteLaunchRecord()) return false;
    // Must follow the write above: the record's name has no path, so from the root it would land
    // in another directory.
    if (!ChangeDirectory("\\")) return false;
    SetScreenMode(11);
    ClearWindow();
    EndProgram();
}
