// Every variable of the program back to its start: 0 or empty. Start-up
// runs it first, so one process can run the program many times on the
// emulated PC; tests run it before each piece of program they run.
#pragma once

void ResetProgramState();
