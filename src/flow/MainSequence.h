// The program: start-up, then the single road of control from the title
// picture to the end. Never returns; the machine ends the run.
#pragma once

#include <stdint.h>

[[noreturn]] void ProgramMain();

// The program's memory block, from its PSP: program, constants and data,
// the load area of the title picture and the stack.
constexpr uint32_t ProgramBlockBytes = 47872;

// The least memory size, in KB, with which the program started at the
// segment `psp` goes on; with less it ends at once, showing nothing.
constexpr uint32_t LeastMemoryKb(uint16_t psp) {
    return (uint32_t{psp} * 16 + ProgramBlockBytes) / 1024 + 2;
}
