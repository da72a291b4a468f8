// SNAP.COM (also run as VXRUN.COM, standing in for the game): writes the
// 4,000 bytes of the colour text screen at B800:0000 to a new file
// Y:\SCRnnn.BIN, numbered from 000 so that successive dumps of one run are
// kept in order. Ends with exit code 0 and touches nothing else.
#include "dos/RealMachine.h"

namespace {
RealMachine TheMachine;
uint8_t Screen[4000];
char Name[] = "Y:\\SCR000.BIN";
}  // namespace

extern "C" void DosMain() {
    Machine& pc = TheMachine;
    for (uint16_t i = 0; i < sizeof Screen; ++i) Screen[i] = pc.PeekByte(0xB800, i);
    for (uint16_t n = 0; n < 1000; ++n) {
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
