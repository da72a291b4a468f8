// The text console: the 80 x 25 screen through the video BIOS (or straight
// into video memory) and the keyboard through the DOS console input services.
// Rows and columns count from 0. No operation reports an error.
#pragma once

#include <stdint.h>

#include "system/Text.h"

struct ConsoleState {
    uint8_t activeMode = 0;  // the BIOS video mode found at start-up
    uint8_t TextAttribute = 0x07;
    // The values last requested: part of the console's state, though no step
    // reads them back.
    uint8_t foreground = 7, background = 0;
    uint8_t windowTop = 0, windowLeft = 0, windowBottom = 24, windowRight = 79;
    uint8_t columnCount = 0;
    uint8_t cursorStart = 0, cursorEnd = 0;  // the shape read back after a mode request
    uint8_t cursorVisible = 0;
    uint16_t videoSegment = 0xB800;
    bool directOutput = false;  // WriteText stores straight into video memory
    uint8_t lineLimit = 255;
    Text line;  // the last line entered
};

extern ConsoleState Con;

// Start-up: take the mode already active, without changing the screen.
void ConfigureConsoleForActiveMode();

void SetScreenMode(uint16_t request);
void SetCursorVisible(uint16_t flag);
void MoveCursor(uint16_t row, uint16_t column);
void SetForeground(uint16_t value);
void SetBackground(uint16_t value);
void ClearWindow();
void WriteText(const Text& text);
void WriteText(const char* text);
void WriteChar(uint8_t c);
void NewLine();
void AdvanceToColumn(uint16_t n);
// Leaves 0, 1 or 2 bytes in `key`; never waits.
void ReadKeyNoWait(Text& key);
uint8_t WaitKey();
void SetLineLimit(uint16_t n);
// Returns the entered line (also kept in Con.line).
const Text& ReadLine(const Text& prompt);
