// The title picture: "VX3.SCR", a copy of text-mode video memory moved into
// State.VideoSegment, then a key.
#pragma once

#include <stdint.h>

constexpr uint16_t LoadAreaSize = 13920;

void ShowTitleImage();
// Start-up: the load area is all zero.
void ClearLoadArea();
