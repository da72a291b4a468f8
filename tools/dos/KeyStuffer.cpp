// KEYS.COM file: puts the keys listed in `file` (16-bit BIOS key words,
// scan code high, character low, one after the other) into the BIOS keyboard
// buffer, so that the next program finds them already typed. Up to 15 keys
// fit the BIOS's own buffer (int 16h 05h); a longer list gets a buffer of its
// own, which stays resident while the BIOS points its buffer pointers at it.
#include "dos/RealMachine.h"

extern "C" uint8_t BssEnd[];

namespace {
RealMachine TheMachine;
constexpr uint16_t MaxKeys = 512;
uint16_t Keys[MaxKeys + 1];
char Path[128];

constexpr uint16_t Bios = 0x0040;
constexpr uint16_t Head = 0x1A, Tail = 0x1C, BufferStart = 0x80, BufferEnd = 0x82;

[[noreturn]] void Exit(uint8_t code) {
    asm volatile("movb $0x4C, %%ah\n\tint $0x21" ::"a"(code) : "memory");
    __builtin_unreachable();
}

bool Stuff(uint16_t key) {
    uint16_t ax = 0x0500, cx = key;
    asm volatile("pushl %%ebp\n\tint $0x16\n\tpopl %%ebp" : "+a"(ax), "+c"(cx)::"memory", "cc");
    return (ax & 0xFF) == 0;
}
}  // namespace

extern "C" void DosMain() {
    Machine& pc = TheMachine;
    const uint16_t psp = pc.ProgramSegment();
    // The command tail: its length at 80h, the text from 81h.
    const uint8_t length = pc.PeekByte(psp, 0x80);
    uint8_t n = 0;
    for (uint8_t i = 0; i < length && n + 1u < sizeof Path; ++i) {
        const char c = static_cast<char>(pc.PeekByte(psp, 0x81 + i));
        if (c != ' ' && c != '\r') Path[n++] = c;
    }
    Path[n] = 0;
    const DosResult open = pc.DosOpen(Path, 0);
    if (open.carry) Exit(1);
    const DosResult read = pc.DosRead(open.ax, Keys, MaxKeys * 2);
    pc.DosClose(open.ax);
    if (read.carry) Exit(1);
    const uint16_t count = read.ax / 2;

    if (count <= 15) {
        for (uint16_t i = 0; i < count; ++i)
            if (!Stuff(Keys[i])) Exit(2);
        Exit(0);
    }
    // The buffer's offsets count from segment 0040h.
    const uint32_t linear = uint32_t{psp} * 16 + reinterpret_cast<uintptr_t>(Keys);
    const uint16_t start = static_cast<uint16_t>(linear - 0x400);
    asm volatile("cli");
    pc.PokeWord(Bios, BufferStart, start);
    pc.PokeWord(Bios, BufferEnd, static_cast<uint16_t>(start + 2 * (count + 1)));
    pc.PokeWord(Bios, Head, start);
    pc.PokeWord(Bios, Tail, static_cast<uint16_t>(start + 2 * count));
    asm volatile("sti");
    // Terminate and stay resident, keeping everything up to the end of data.
    const uint16_t paragraphs =
        static_cast<uint16_t>((reinterpret_cast<uintptr_t>(BssEnd) + 15) / 16);
    asm volatile("movw $0x3100, %%ax\n\tint $0x21" ::"d"(paragraphs) : "eax", "memory");
    __builtin_unreachable();
}
