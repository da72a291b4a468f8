// Works out the display adapter once at start-up: sets State.AdapterCode and
// State.AdapterKind.
#pragma once

#include <stdint.h>

void DetectAdapter();

// The three-letter search in the video BIOS at C000:0000 (used by detection;
// exposed for its tests).
bool VideoBiosHolds(const char* text3);
