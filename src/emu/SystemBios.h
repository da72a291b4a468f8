// The system BIOS: what it and the display card's BIOS leave in memory after
// start-up, and the services that answer from fixed settings (int 12h, 13h
// 04h, 15h C0h).
#pragma once

#include <stdint.h>

#include <array>
#include <optional>

#include "emu/Adapters.h"
#include "emu/Memory.h"
#include "pc/Machine.h"

// The video ROM, the vectors 10h, 42h and 43h, the equipment word, the memory
// size and the EGA/VGA bytes of the BIOS data area, the configuration table.
void SetUpFirmware(Memory& memory, const AdapterSetup& adapter, uint16_t memoryKb,
                   int floppyDrives);

SystemConfigResult SystemConfiguration(const AdapterSetup& adapter);

// int 13h 04h on drive `drive` with `count` sectors, given the AX word each
// diskette drive answers (nullopt: no drive there).
DosResult DisketteVerifyAnswer(const std::array<std::optional<uint16_t>, 2>& drives, uint8_t drive,
                               uint8_t count);
