// The ways the program ends: its own end, and the break handler's.
#pragma once

// Closes the files and ends the process with exit code 0.
[[noreturn]] void EndProgram();

// The routine int 23h is pointed at: "Break" and the end of the program.
[[noreturn]] void BreakHandler();

// Start-up: keep the division-fault vector (int 0), which EndProgram puts back.
void RememberDivisionVector();
// Start-up, before that: no vector kept yet.
void ForgetDivisionVector();
