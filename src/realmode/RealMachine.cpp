// The machine interface on a real PC: each operation is the DOS or BIOS call
// it is named after. The program runs as a .COM, so CS, DS, ES and SS all
// hold the segment of its PSP, except inside a call that changes one of them
// and puts it back before returning.
#include "realmode/RealMachine.h"

extern "C" {
// Handed between C++ and the assembly of a call; addressed through CS, which
// stays ours even while DS or ES point elsewhere.
uint16_t CallEs;
uint16_t CallFlags;
uint32_t ExecStackPointer;
void (*BreakRoutine)();
void BreakEntry();
}

namespace {

constexpr uint16_t CarryFlag = 0x0001;
constexpr uint16_t ZeroFlag = 0x0040;

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t es = 0;  // 0: our own segment
    uint16_t flags = 0;
    bool Carry() const { return flags & CarryFlag; }
};

uint16_t OwnSegment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

uint16_t Offset(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// One software interrupt with the general registers and ES in and out. The
// carry is preset, so a BIOS that does not know a function and returns with
// the caller's flags reports a failure.
template <uint8_t Number>
__attribute__((noinline)) void Interrupt(Registers& r) {
    uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;
    CallEs = r.es ? r.es : OwnSegment();
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "pushl %%ebp\n\t"
        "movw %%cs:CallEs, %%es\n\t"
        "stc\n\t"
        "int %[number]\n\t"
        "pushfw\n\t"
        "popw %%cs:CallFlags\n\t"
        "movw %%es, %%cs:CallEs\n\t"
        "popl %%ebp\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di)
        : [number] "i"(Number)
        : "memory", "cc");
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.si = si, r.di = di;
    r.es = CallEs;
    r.flags = CallFlags;
}

Registers Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t si = 0) {
    Registers r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.si = si;
    Interrupt<0x21>(r);
    return r;
}

DosResult Result(const Registers& r) {
    return {r.ax, r.Carry()};
}

Registers Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
    Interrupt<0x10>(r);
    return r;
}

uint16_t Pair(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}

// Placeholders for the child's two default FCBs: no drive, a blank name.
uint8_t BlankFcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The EXEC parameter block: environment segment (0: the child inherits
// ours), then far pointers to the command tail and the two FCBs.
uint16_t ExecBlock[7];

}  // namespace

void RealMachine::DosDisplayOutput(uint8_t ch) {
    Dos(0x0200, 0, 0, ch);
}

ConsoleInput RealMachine::DosDirectConsoleInput() {
    const Registers r = Dos(0x0600, 0, 0, 0x00FF);
    if (r.flags & ZeroFlag) return {false, 0};
    return {true, static_cast<uint8_t>(r.ax)};
}

uint8_t RealMachine::DosDirectCharInput() {
    return static_cast<uint8_t>(Dos(0x0700).ax);
}

uint8_t RealMachine::DosGetDefaultDrive() {
    return static_cast<uint8_t>(Dos(0x1900).ax);
}

void RealMachine::DosSetVector(uint8_t number, FarPointer handler) {
    uint16_t ax = Pair(0x25, number);
    asm volatile(
        "pushw %%ds\n\t"
        "pushl %%ebp\n\t"
        "movw %w[segment], %%ds\n\t"
        "int $0x21\n\t"
        "popl %%ebp\n\t"
        "popw %%ds"
        : "+a"(ax)
        : "d"(handler.offset), [segment] "b"(handler.segment)
        : "memory", "cc");
}

FarPointer RealMachine::DosGetVector(uint8_t number) {
    const Registers r = Dos(Pair(0x35, number));
    return {r.bx, r.es};
}

uint16_t RealMachine::DosVersion() {
    return Dos(0x3000).ax;
}

FreeSpace RealMachine::DosGetFreeSpace(uint8_t drive) {
    const Registers r = Dos(0x3600, 0, 0, drive);
    return {r.ax, r.bx, r.cx, r.dx};
}

DosResult RealMachine::DosMakeDirectory(const char* name) {
    return Result(Dos(0x3900, 0, 0, Offset(name)));
}

DosResult RealMachine::DosChangeDirectory(const char* name) {
    return Result(Dos(0x3B00, 0, 0, Offset(name)));
}

DosResult RealMachine::DosCreate(const char* name, uint16_t attributes) {
    return Result(Dos(0x3C00, 0, attributes, Offset(name)));
}

DosResult RealMachine::DosOpen(const char* name, uint8_t mode) {
    return Result(Dos(Pair(0x3D, mode), 0, 0, Offset(name)));
}

DosResult RealMachine::DosClose(uint16_t handle) {
    return Result(Dos(0x3E00, handle));
}

DosResult RealMachine::DosRead(uint16_t handle, void* buffer, uint16_t count) {
    return Result(Dos(0x3F00, handle, count, Offset(buffer)));
}

DosResult RealMachine::DosWrite(uint16_t handle, const void* buffer, uint16_t count) {
    return Result(Dos(0x4000, handle, count, Offset(buffer)));
}

DosResult RealMachine::DosDelete(const char* name) {
    return Result(Dos(0x4100, 0, 0, Offset(name)));
}

SeekResult RealMachine::DosSeek(uint16_t handle, uint8_t origin, uint32_t offset) {
    const Registers r = Dos(Pair(0x42, origin), handle, static_cast<uint16_t>(offset >> 16),
                            static_cast<uint16_t>(offset));
    return {r.ax, r.dx, r.Carry()};
}

DosResult RealMachine::DosCreateNew(const char* name, uint16_t attributes) {
    return Result(Dos(0x5B00, 0, attributes, Offset(name)));
}

DeviceInfo RealMachine::DosGetDeviceInfo(uint16_t handle) {
    const Registers r = Dos(0x4400, handle);
    return {r.ax, r.dx, r.Carry()};
}

DosResult RealMachine::DosFindFirst(const char* name, uint16_t attributes, FindData& found) {
    Dos(0x1A00, 0, 0, Offset(&found));
    return Result(Dos(0x4E00, 0, attributes, Offset(name)));
}

DosResult RealMachine::DosGetCurrentDirectory(uint8_t drive, char* path) {
    return Result(Dos(0x4700, 0, 0, drive, Offset(path)));
}

DosResult RealMachine::DosResizeMemory(uint16_t segment, uint16_t paragraphs) {
    Registers r;
    r.ax = 0x4A00, r.bx = paragraphs, r.es = segment;
    Interrupt<0x21>(r);
    return Result(r);
}

DosResult RealMachine::DosExecute(const char* path, const uint8_t* commandTail) {
    const uint16_t segment = OwnSegment();
    ExecBlock[0] = 0;
    ExecBlock[1] = Offset(commandTail), ExecBlock[2] = segment;
    ExecBlock[3] = Offset(BlankFcb), ExecBlock[4] = segment;
    ExecBlock[5] = Offset(BlankFcb), ExecBlock[6] = segment;
    uint16_t ax = 0x4B00;
    bool carry;
    // DOS keeps neither our stack nor our data segment across the child's
    // run: both come back from CS, which is ours again when it returns.
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "pushl %%ebp\n\t"
        "movl %%esp, %%cs:ExecStackPointer\n\t"
        "int $0x21\n\t"
        "movw %%cs, %%bx\n\t"
        "cli\n\t"
        "movw %%bx, %%ss\n\t"
        "movl %%cs:ExecStackPointer, %%esp\n\t"
        "sti\n\t"
        "popl %%ebp\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "cld"
        : "+a"(ax), "=@ccc"(carry)
        : "b"(Offset(ExecBlock)), "d"(Offset(path))
        : "ecx", "esi", "edi", "memory");
    return {ax, carry};
}

#ifdef VT3_STACK_PROBE
extern "C" uint8_t StackTop[], StackBytes[];

namespace {
// The measuring build: how many bytes of the stack were ever used (the
// start-up code filled it and 2 KB below it with 5Ah) go into Y:\STACK.TXT
// as decimal digits and CR LF. More than the stack's size means it
// overflowed into the area below.
void ReportStackDepth(RealMachine& pc) {
    const uint8_t* p = StackTop - reinterpret_cast<uintptr_t>(StackBytes) - 2048;
    while (p < StackTop && *p == 0x5A) ++p;
    uint16_t used = static_cast<uint16_t>(StackTop - p);
    static char line[] = "00000\r\n";
    for (int i = 4; i >= 0; --i, used /= 10) line[i] = static_cast<char>('0' + used % 10);
    const DosResult file = pc.DosCreate("Y:\\STACK.TXT", 0);
    if (file.carry) return;
    pc.DosWrite(file.ax, line, 7);
    pc.DosClose(file.ax);
}
}  // namespace
#endif

void RealMachine::DosTerminate() {
#ifdef VT3_STACK_PROBE
    ReportStackDepth(*this);
#endif
    asm volatile("movb $0x00, %%ah\n\tint $0x21" ::: "eax", "memory");
    __builtin_unreachable();
}

uint16_t RealMachine::ProgramSegment() {
    return OwnSegment();
}

void RealMachine::InstallBreakHandler(void (*handler)()) {
    BreakRoutine = handler;
    DosSetVector(0x23, {Offset(reinterpret_cast<const void*>(&BreakEntry)), OwnSegment()});
}

void RealMachine::VideoSetMode(uint8_t mode) {
    Video(mode);
}

void RealMachine::VideoSetCursorShape(uint8_t startLine, uint8_t endLine) {
    Video(0x0100, 0, Pair(startLine, endLine));
}

void RealMachine::VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    Video(0x0200, Pair(page, 0), 0, Pair(row, column));
}

CursorInfo RealMachine::VideoGetCursor(uint8_t page) {
    const Registers r = Video(0x0300, Pair(page, 0));
    return {static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx),
            static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx)};
}

void RealMachine::VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                                uint8_t bottom, uint8_t right) {
    Video(Pair(0x06, lines), Pair(attribute, 0), Pair(top, left), Pair(bottom, right));
}

void RealMachine::VideoWriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute,
                                          uint16_t count) {
    Video(Pair(0x09, ch), Pair(page, attribute), count);
}

VideoModeInfo RealMachine::VideoGetMode() {
    const Registers r = Video(0x0F00);
    return {static_cast<uint8_t>(r.ax), static_cast<uint8_t>(r.ax >> 8),
            static_cast<uint8_t>(r.bx >> 8)};
}

EgaInformation RealMachine::VideoEgaInformation(uint16_t bx) {
    const Registers r = Video(0x1200, bx);
    return {r.bx, r.cx};
}

void RealMachine::VideoFunction51(uint8_t al) {
    Video(Pair(0x51, al));
}

DosResult RealMachine::DisketteVerify(uint8_t count, uint8_t cylinder, uint8_t sector, uint8_t head,
                                      uint8_t drive, void* buffer) {
    Registers r;
    r.ax = Pair(0x04, count), r.cx = Pair(cylinder, sector), r.dx = Pair(head, drive);
    r.bx = Offset(buffer);
    Interrupt<0x13>(r);
    return Result(r);
}

SystemConfigResult RealMachine::SystemConfiguration() {
    Registers r;
    r.ax = 0xC000;
    Interrupt<0x15>(r);
    return {r.Carry(), static_cast<uint8_t>(r.ax >> 8), r.es, r.bx};
}

uint16_t RealMachine::MemorySizeKb() {
    Registers r;
    Interrupt<0x12>(r);
    return r.ax;
}

uint8_t RealMachine::PeekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(uint32_t{offset})
                 : "memory");
    return value;
}

void RealMachine::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(uint32_t{offset}), "q"(value)
                 : "memory");
}

uint16_t RealMachine::PeekWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(uint32_t{offset})
                 : "memory");
    return value;
}

void RealMachine::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(uint32_t{offset}), "r"(value)
                 : "memory");
}

uint8_t RealMachine::PortIn(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void RealMachine::PortOut(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void RealMachine::CountDown(uint16_t steps) {
    asm volatile(
        "testw %0, %0\n\t"
        "jz 2f\n"
        "1:\n\t"
        "decw %0\n\t"
        "jnz 1b\n"
        "2:"
        : "+r"(steps));
}
