/*
 * Ends a scripted run by exception when it needs another key.
 */
#include "emu/Hooks.h"

#include "emu/RunOutcome.h"

void PcHooks::KeyWanted(Keyboard&, bool) {
    throw RunStop{RunOutcome{RunOutcome::How::KeysExhausted, 0}};
}
