/*
 * Puts freshly constructed structures over the shared ones, so a member added to them is reset
 * without a change here, then clears state held elsewhere.
 */
#include "flow/ProgramReset.h"

#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "launcher/FileLayer.h"
#include "launcher/TitleImage.h"
#include "system/EndProgram.h"

void ResetProgramState() {
    State = SharedState{};
    Con = ConsoleState{};
    Files = FileLayerState{};
    Trap = ErrorTrapState{};
    ClearLoadArea();
    ForgetDivisionVector();
    ForgetLeftProbe();
}
