/*
 * Holds the pointer behind Pc(), which is null until UseMachine runs.
 */
#include "pc/Machine.h"

namespace {
Machine* current = nullptr;
}

Machine& Pc() {
    return *current;
}
void UseMachine(Machine& machine) {
    current = &machine;
}
