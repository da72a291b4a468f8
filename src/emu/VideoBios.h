// The video BIOS (int 10h) over the memory image. Its state lives where a real
// BIOS keeps it, in the BIOS data area, so a program that reads 0040:0049h or
// 0040:0050h sees the same as the services report.
#pragma once

#include <stdint.h>

#include <array>
#include <functional>

#include "emu/Adapters.h"
#include "emu/Memory.h"
#include "pc/Machine.h"

class VideoBios {
  public:
    VideoBios(Memory& memory, const AdapterSetup& adapter);

    // int 10h services.
    void SetMode(uint8_t mode);                                         // 00h
    void SetCursorShape(uint8_t startLine, uint8_t endLine);            // 01h
    void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column);  // 02h
    CursorInfo GetCursor(uint8_t page) const;                           // 03h
    void ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right);                                                          // 06h
    void WriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count);  // 09h
    VideoModeInfo GetMode() const;                                                         // 0Fh
    EgaInformation EgaInfo(uint16_t bx) const;  // 12h, BL=10h
    void Function51(uint8_t) {}                 // 51h: no such service here
    // 0Eh on the active page, as the DOS console output uses it: CR, LF
    // (scrolling at the bottom), BS, tab and BEL act; every other byte is
    // stored keeping the cell's attribute.
    void Teletype(uint8_t ch);

    // Called for each bell the teletype output rings; the count is kept too.
    void OnBell(std::function<void()> handler) { onBell_ = std::move(handler); }
    uint32_t Bells() const { return bells_; }

    // For front ends.
    uint8_t Mode() const;
    uint16_t TextSegment() const;  // B000h in mode 7, else B800h
    uint8_t CursorRow() const { return GetCursor(0).row; }
    uint8_t CursorColumn() const { return GetCursor(0).column; }
    // The program hides the cursor with start line 15, end line 0; bit 5 of
    // the start line is the hardware's own off switch.
    bool CursorHidden() const;
    // The 80 x 25 cells of page 0, character then attribute.
    std::array<uint8_t, 4000> Screen() const;

  private:
    uint16_t PageBase(uint8_t page) const;
    uint8_t Columns() const;
    uint8_t Rows() const { return 25; }

    Memory& memory_;
    AdapterSetup adapter_;
    std::function<void()> onBell_;
    uint32_t bells_ = 0;
};
