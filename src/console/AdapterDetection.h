// Works out the display adapter once at start-up: sets State.AdapterCode and
// State.AdapterKind.
#pragma once

#include <stdint.h>

// AdapterCode: the adapter kind in the low 4 bits and a second display in the
// next 4, or one of the values of its own.
constexpr uint16_t AdapterCodeSecondMono = 0x0010;      // added to the kind
constexpr uint16_t AdapterCodeSecondHercules = 0x0020;  // added to the kind
constexpr uint16_t AdapterCodeEgaMono = 0x0002;         // an EGA on a monochrome display, alone
constexpr uint16_t AdapterCodeHercules = 0x0003;        // a Hercules card and nothing else
constexpr uint16_t AdapterCodeMonoText = 0x00FF;  // a monochrome text adapter and nothing else
constexpr uint16_t AdapterCodeNone = 0xFFFF;      // nothing answered

void DetectAdapter();

// The three-letter search in the video BIOS at C000:0000 (used by detection;
// exposed for its tests).
bool VideoBiosHolds(const char* text3);
