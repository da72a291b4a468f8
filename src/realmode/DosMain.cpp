// Where the start-up code hands over to the program.
#include "flow/MainSequence.h"
#include "realmode/RealMachine.h"

namespace {
RealMachine TheMachine;
}

extern "C" void DosMain() {
    UseMachine(TheMachine);
    ProgramMain();
}
