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
