// SNAP.COM [file] (also run as VXRUN.COM, standing in for the game): writes
// the 4,000 bytes of the text screen to `file`, or with
// no file to a new Y:\SCRnnn.BIN, numbered from 000 so that successive dumps
// of one run are kept in order. Ends with exit code 0 and touches nothing
// else.
#include "CommandTail.h"
#include "realmode/RealMachine.h"

namespace {
RealMachine TheMachine;
uint8_t Screen[4000];
char Name[] = "Y:\\SCR000.BIN";
char Given[128];
}  // namespace

extern "C" void DosMain() {
    Machine& pc = TheMachine;
    // Monochrome text (mode 7) lives at B000h, colour text at B800h.
    const uint16_t video = pc.PeekByte(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
    for (uint16_t i = 0; i < sizeof Screen; ++i) Screen[i] = pc.PeekByte(video, i);
    if (ReadCommandTail(pc, Given)) {
        const DosResult create = pc.DosCreate(Given, 0);
        if (!create.carry) {
            pc.DosWrite(create.ax, Screen, sizeof Screen);
            pc.DosClose(create.ax);
        }
    }
    for (uint16_t n = 0; n < 1000 && !Given[0]; ++n) {
        Name[6] = static_cast<char>('0' + n / 100);
        Name[7] = static_cast<char>('0' + n / 10 % 10);
        Name[8] = static_cast<char>('0' + n % 10);
        const DosResult open = pc.DosOpen(Name, 0);
        if (!open.carry) {
            pc.DosClose(open.ax);
            continue;
        }
        const DosResult create = pc.DosCreate(Name, 0);
        if (create.carry) break;
        pc.DosWrite(create.ax, Screen, sizeof Screen);
        pc.DosClose(create.ax);
        break;
    }
    asm volatile("movw $0x4C00, %%ax\n\tint $0x21" ::: "eax");
}
