// SCREEN.COM file: puts back a text screen saved by vt3 before it handed a
// program to DOSBox, so the program starts on the screen it was started from
// instead of DOSBox's banner. `file` holds the 4,000 bytes of the text page,
// then the video mode, the cursor row and column, and the cursor's start and
// end scan lines. A missing or short file leaves the screen alone.
#include "CommandTail.h"
#include "realmode/RealMachine.h"

namespace {
RealMachine TheMachine;
constexpr uint16_t PageBytes = 4000;
uint8_t Saved[PageBytes + 5];
char Name[128];
}  // namespace

extern "C" void DosMain() {
    Machine& pc = TheMachine;
    uint16_t got = 0;
    if (ReadCommandTail(pc, Name)) {
        const DosResult open = pc.DosOpen(Name, 0);
        if (!open.carry) {
            const DosResult read = pc.DosRead(open.ax, Saved, sizeof Saved);
            if (!read.carry) got = read.ax;
            pc.DosClose(open.ax);
        }
    }
    if (got == sizeof Saved) {
        const uint8_t mode = Saved[PageBytes];
        pc.VideoSetMode(mode);
        // Monochrome text (mode 7) lives at B000h, colour text at B800h.
        const uint16_t video = mode == 7 ? 0xB000 : 0xB800;
        for (uint16_t i = 0; i < PageBytes; ++i) pc.PokeByte(video, i, Saved[i]);
        pc.VideoSetCursorPosition(0, Saved[PageBytes + 1], Saved[PageBytes + 2]);
        pc.VideoSetCursorShape(Saved[PageBytes + 3], Saved[PageBytes + 4]);
    }
    asm volatile("movw $0x4C00, %%ax\n\tint $0x21" ::: "eax");
}
