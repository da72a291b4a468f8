// How a run of the program on the emulated PC ended.
#pragma once

#include <stdint.h>

struct RunOutcome {
    enum class How : uint8_t {
        Exited,         // the program ended through DOS with exitCode
        KeysExhausted,  // a scripted run had no key left for a key request
        HostQuit,       // the user ended the run from the host (the host key)
    };
    How how = How::Exited;
    uint8_t exitCode = 0;
};

// Thrown by the emulated PC to unwind to EmulatedPc::Run; the program never
// catches it.
struct RunStop {
    RunOutcome outcome;
};
