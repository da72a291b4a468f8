/*
 * Reads the screen and cursor through the PC's video BIOS, and packs that view with bytes from low
 * memory for the DOSBox helper.
 */
#include "frontend/ScreenView.h"

#include "emu/EmulatedPc.h"

ScreenView ReadScreen(EmulatedPc& pc) {
    VideoBios& video = pc.video();
    ScreenView view;
    view.cells = video.Screen();
    view.cursorRow = video.CursorRow();
    view.cursorColumn = video.CursorColumn();
    view.cursorVisible = !video.CursorHidden();
    return view;
}

std::vector<uint8_t> SavedScreenForDosBox(EmulatedPc& pc) {
    const ScreenView view = ReadScreen(pc);
    std::vector<uint8_t> bytes(view.cells.begin(), view.cells.end());
    bytes.push_back(pc.PeekByte(0x40, 0x49));
    bytes.push_back(view.cursorRow);
    bytes.push_back(view.cursorColumn);
    // The BIOS keeps the cursor's start line at 0x61 and its end line at 0x60, hence the falling
    // addresses.
    bytes.push_back(pc.PeekByte(0x40, 0x61));
    bytes.push_back(pc.PeekByte(0x40, 0x60));
    return bytes;
}
