// KEYS.COM file [/S] [/C]: puts the keys listed in `file` (16-bit BIOS key words,
// scan code high, character low, one after the other) into the BIOS keyboard
// buffer, so that the next program finds them already typed. Up to 15 keys
// fit the BIOS's own buffer (int 16h 05h); a longer list, or /S, makes it stay
// resident with a buffer of its own at which the BIOS buffer pointers point.
// With /S it also dumps the screen each time a program takes a key through
// DOS (once per key) or starts a child: Y:\S000.BIN and on, each listed in
// Y:\INDEX.TXT as "NNN key" or "NNN command TEXT"; once the keys have run out,
// the first read that finds none dumps the screen as "NNN wait", so a run
// that then hangs shows what it was waiting at.
#include "CommandTail.h"
#include "realmode/RealMachine.h"

extern "C" {
extern uint8_t BssEnd[];
void Int21Front();
// Shared with the int 21h front (KeyHook.S).
FarPointer OldInt21;
uint16_t HookAx, HookBx, HookDx, HookDs, HookEs, HookSs;
uint32_t HookSp;
alignas(4) uint8_t HookStack[1024];
}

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

uint16_t OwnSegment;
uint16_t ShellPsp;  // the shell that started us, and then the program
uint16_t SnapshotCount;
bool ForceColour;
bool SecondHalfDue;  // DOS hands over an extended key in two reads
bool Starved;
uint8_t Screen[4000];
char DumpName[] = "Y:\\S000.BIN";
char IndexName[] = "Y:\\INDEX.TXT";
char Line[160];

// int 16h 11h: the key word waiting, or -1. The enhanced call: DOSBox's 01h
// passes over F11 and F12.
int32_t KeyWaiting() {
    uint16_t ax = 0x1100;
    bool none;
    asm volatile("pushl %%ebp\n\tint $0x16\n\tpopl %%ebp" : "+a"(ax), "=@ccz"(none)::"memory");
    return none ? -1 : ax;
}

uint8_t PutNumber(uint8_t at, uint16_t n) {
    Line[at] = static_cast<char>('0' + n / 100);
    Line[at + 1] = static_cast<char>('0' + n / 10 % 10);
    Line[at + 2] = static_cast<char>('0' + n % 10);
    return at + 3;
}

void Append(const char* s, uint8_t& at) {
    while (*s) Line[at++] = *s++;
}

uint16_t CurrentPsp() {
    uint16_t ax = 0x6200, psp;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp" : "+a"(ax), "=b"(psp)::"memory");
    return psp;
}

void Snapshot(Machine& pc, const char* kind, uint16_t tailSegment, uint16_t tailOffset) {
    // The dump's handles come from our own PSP, not from the program's.
    const uint16_t callerPsp = CurrentPsp();
    uint16_t ax = 0x5000;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp" : "+a"(ax) : "b"(OwnSegment) : "memory");

    // Monochrome text (mode 7) lives at B000h, colour text at B800h.
    const uint16_t video = !ForceColour && pc.PeekByte(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
    for (uint16_t i = 0; i < sizeof Screen; ++i) Screen[i] = pc.PeekByte(video, i);
    const uint16_t n = SnapshotCount++;
    DumpName[4] = static_cast<char>('0' + n / 100);
    DumpName[5] = static_cast<char>('0' + n / 10 % 10);
    DumpName[6] = static_cast<char>('0' + n % 10);
    const DosResult dump = pc.DosCreate(DumpName, 0);
    if (!dump.carry) {
        pc.DosWrite(dump.ax, Screen, sizeof Screen);
        pc.DosClose(dump.ax);
    }
    uint8_t at = PutNumber(0, n);
    Line[at++] = ' ';
    Append(kind, at);
    if (tailSegment) {
        const uint8_t length = pc.PeekByte(tailSegment, tailOffset);
        for (uint8_t i = 0; i < length && at < sizeof Line - 3; ++i) {
            Line[at++] = static_cast<char>(pc.PeekByte(tailSegment, tailOffset + 1 + i));
        }
    }
    Line[at++] = '\r';
    Line[at++] = '\n';
    const DosResult index = pc.DosOpen(IndexName, 2);
    if (!index.carry) {
        pc.DosSeek(index.ax, 2, 0);
        pc.DosWrite(index.ax, Line, at);
        pc.DosClose(index.ax);
    }

    ax = 0x5000;
    asm volatile("pushl %%ebp\n\tint $0x21\n\tpopl %%ebp" : "+a"(ax) : "b"(callerPsp) : "memory");
}
}  // namespace

extern "C" void HookSnapshot() {
    Machine& pc = TheMachine;
    // Only the program the shell starts counts: neither the shell itself nor
    // the programs that program starts in turn.
    const uint16_t caller = CurrentPsp();
    if (caller == ShellPsp || pc.PeekWord(caller, 0x16) != ShellPsp) return;
    const uint8_t function = static_cast<uint8_t>(HookAx >> 8);
    if (function == 0x4B) {
        if ((HookAx & 0xFF) != 0) return;
        const uint16_t tailOffset = pc.PeekWord(HookEs, HookBx + 2);
        const uint16_t tailSegment = pc.PeekWord(HookEs, HookBx + 4);
        Snapshot(pc, "command ", tailSegment, tailOffset);
        return;
    }
    if (function == 0x06 && (HookDx & 0xFF) != 0xFF) return;  // output, not input
    if (SecondHalfDue) {
        SecondHalfDue = false;
        return;
    }
    const int32_t key = KeyWaiting();
    if (key < 0) {
        if (!Starved) Snapshot(pc, "wait", 0, 0);
        Starved = true;
        return;
    }
    const uint8_t ascii = static_cast<uint8_t>(key);
    SecondHalfDue = ascii == 0 || ascii == 0xE0;
    Snapshot(pc, "key", 0, 0);
}

extern "C" void DosMain() {
    Machine& pc = TheMachine;
    const uint16_t psp = pc.ProgramSegment();
    uint8_t n = ReadCommandTail(pc, Path);
    // Options after the file: /S snapshots, /C the colour screen at B800h
    // whatever the BIOS video mode says.
    bool snapshots = false;
    while (n > 2 && Path[n - 2] == '/') {
        const char option = static_cast<char>(Path[n - 1] & ~0x20);
        if (option == 'S') snapshots = true;
        if (option == 'C') ForceColour = true;
        n = static_cast<uint8_t>(n - 2);
        Path[n] = 0;
    }
    const DosResult open = pc.DosOpen(Path, 0);
    if (open.carry) Exit(1);
    const DosResult read = pc.DosRead(open.ax, Keys, MaxKeys * 2);
    pc.DosClose(open.ax);
    if (read.carry) Exit(1);
    const uint16_t count = read.ax / 2;

    if (count <= 15 && !snapshots) {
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
    if (snapshots) {
        OwnSegment = psp;
        ShellPsp = pc.PeekWord(psp, 0x16);
        const DosResult index = pc.DosCreate(IndexName, 0);
        if (!index.carry) pc.DosClose(index.ax);
        OldInt21 = pc.DosGetVector(0x21);
        pc.DosSetVector(0x21,
                        {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&Int21Front)), psp});
    }
    // Terminate and stay resident, keeping everything up to the end of data.
    const uint16_t paragraphs =
        static_cast<uint16_t>((reinterpret_cast<uintptr_t>(BssEnd) + 15) / 16);
    asm volatile("movw $0x3100, %%ax\n\tint $0x21" ::"d"(paragraphs) : "eax", "memory");
    __builtin_unreachable();
}
