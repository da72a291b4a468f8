#include "system/EndProgram.h"

#include "console/Console.h"
#include "flow/ErrorTrap.h"
#include "launcher/FileLayer.h"
#include "pc/Machine.h"

namespace {
FarPointer divisionVector;
}

void RememberDivisionVector() {
    divisionVector = Pc().DosGetVector(0);
}

void ForgetDivisionVector() {
    divisionVector = FarPointer{};
}

void EndProgram() {
    Trap.ending = true;
    (void)CloseAllFiles();
    Pc().DosSetVector(0, divisionVector);
    // DOS makes the block as large as it can when asked for more than there is.
    (void)Pc().DosResizeMemory(Pc().ProgramSegment(), 0xFFFF);
    Pc().DosTerminate();
    __builtin_unreachable();  // the call is virtual, so the compiler cannot see it never returns
}

void BreakHandler() {
    WriteChar(0x0D);
    WriteChar(0x0A);
    WriteText("Break");
    WriteChar(0x0D);
    WriteChar(0x0A);
    EndProgram();
}
