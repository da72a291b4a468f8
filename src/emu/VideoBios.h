// The video BIOS (int 10h) over the memory image.
#pragma once

#include <stdint.h>

#include "emu/Memory.h"

class VideoBios {
public:
    explicit VideoBios(Memory& memory) : memory_(memory) {}

private:
    Memory& memory_;
};
