// Where the start-up code hands over to the program.
#include "dos/RealMachine.h"
#include "flow/MainSequence.h"

namespace {
RealMachine TheMachine;
}

extern "C" void DosMain() {
    UseMachine(TheMachine);
    ProgramMain();
}
