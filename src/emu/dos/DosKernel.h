// The emulated DOS kernel: drives, current directories, open files, the
// program's PSP and environment, and the built-in command interpreter.
#pragma once

class EmulatedPc;

class DosKernel {
public:
    explicit DosKernel(EmulatedPc& pc) : pc_(pc) {}

private:
    EmulatedPc& pc_;
};
