// The adapter's ports, the timer's counter 2, the speaker gate, the virtual
// clock.
#pragma once

#include <stdint.h>

#include "emu/Adapters.h"
#include "emu/Memory.h"

class Devices {
public:
    Devices(Memory& memory, const AdapterSetup& adapter) : memory_(memory), adapter_(adapter) {}

private:
    Memory& memory_;
    AdapterSetup adapter_;
};
