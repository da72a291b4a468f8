/*
 * Wraps another machine and leaves a line of text in out_ for each call forwarded here: the
 * interrupt with its input registers, then an arrow and the answer where there is one. A method
 * builds the request text first and hands it, with a lambda that calls inner_, to Traced or
 * TracedVoid. These write the line once the call is over, so lines stand in the order in which
 * calls finish. DosTerminate does not come back, so it writes its line beforehand. The helpers at
 * the top only format; answers go back to the program unchanged.
 */
#include "emu/TracingMachine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The buffer takes names of up to 11 characters beside the "=", two digits, "h" and the NUL;
// snprintf cuts off anything longer. The longest name used here, "attribute", gives
// "attribute=10h".
std::string Byte(const char* name, uint8_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%s=%02Xh", name, v);
    return text;
}

// Four digits leave room for a name of at most 9 characters.
std::string Word(const char* name, uint16_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%s=%04Xh", name, v);
    return text;
}

// Segment first, then offset, as in "ES:BX=F000:E6F5".
std::string Far(const char* name, FarPointer p) {
    char text[24];
    std::snprintf(text, sizeof text, "%s=%04X:%04X", name, p.segment, p.offset);
    return text;
}

// A DOS name or text in quotes: a quote, and bytes outside printable ASCII,
// as \xNN (a backslash stays itself, as DOS paths are full of them).
std::string Quoted(const char* name, const char* text, size_t length) {
    // The length is explicit, so the text may lack a terminator or contain NULs, which come out as
    // \x00.
    std::string q = std::string(name) + "=\"";
    for (size_t i = 0; i < length; ++i) {
        // Where char is signed, byte 80h would be negative: it would miss the test against 7Fh and
        // print as FFFFFF80.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            q += hex;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

// For NUL-terminated text; strlen reads it, so it must not be null.
std::string Quoted(const char* name, const char* text) {
    return Quoted(name, text, std::strlen(text));
}

// Calls that need a subfunction in the same register, such as AX=4400h and AX=4B00h, spell out
// their own prefix instead.
std::string Dos(uint8_t ah) {
    return "int21 " + Byte("AH", ah);
}

std::string Video(uint8_t ah) {
    return "int10 " + Byte("AH", ah);
}

// AX is shown either way: DOS puts the error code there when carry is set and the call's value
// when it is clear. A successful open giving handle 5 reads "CF=0 AX=0005h". Many methods pass
// this function directly as their formatter.
std::string Result(DosResult r) {
    return std::string("CF=") + (r.carry ? "1 " : "0 ") + Word("AX", r.ax);
}

}  // namespace

// The formatter runs after the call, so one that captures an output buffer by reference sees it
// filled in. An exception such as RunStop is noted as "stopped" and rethrown as the same object:
// it has to reach EmulatedPc::Run, and there is no result to return in its place.
template <typename Call, typename Out>
auto TracingMachine::Traced(const std::string& in, Call call, Out out) {
    try {
        auto result = call();
        out_ << in << " -> " << out(result) << '\n';
        return result;
    } catch (...) {
        out_ << in << " -> stopped\n";
        throw;
    }
}

// Separate from Traced because a void result cannot be stored or formatted. A line without an
// arrow therefore means the call returned normally.
template <typename Call>
void TracingMachine::TracedVoid(const std::string& in, Call call) {
    try {
        call();
        out_ << in << '\n';
    } catch (...) {
        out_ << in << " -> stopped\n";
        throw;
    }
}

// ---- DOS ----

void TracingMachine::DosDisplayOutput(uint8_t ch) {
    TracedVoid(Dos(0x02) + " " + Byte("DL", ch), [&] { inner_.DosDisplayOutput(ch); });
}

// ZF=1 means no key was ready, so the character is left out. An extended key takes two calls: Up
// gives AL=00h first, then AL=48h from the next 06h or 07h.
ConsoleInput TracingMachine::DosDirectConsoleInput() {
    return Traced(
        Dos(0x06) + " DL=FFh", [&] { return inner_.DosDirectConsoleInput(); },
        [](ConsoleInput r) { return r.available ? "ZF=0 " + Byte("AL", r.ch) : "ZF=1"; });
}

// This call blocks, so its line appears only once a key arrives. A scripted run that is out of
// keys gives "int21 AH=07h -> stopped".
uint8_t TracingMachine::DosDirectCharInput() {
    return Traced(
        Dos(0x07), [&] { return inner_.DosDirectCharInput(); },
        [](uint8_t al) { return Byte("AL", al); });
}

uint8_t TracingMachine::DosGetDefaultDrive() {
    return Traced(
        Dos(0x19), [&] { return inner_.DosGetDefaultDrive(); },
        [](uint8_t al) { return Byte("AL", al); });
}

void TracingMachine::DosSetVector(uint8_t number, FarPointer handler) {
    TracedVoid(Dos(0x25) + " " + Byte("AL", number) + " " + Far("DS:DX", handler),
               [&] { inner_.DosSetVector(number, handler); });
}

FarPointer TracingMachine::DosGetVector(uint8_t number) {
    return Traced(
        Dos(0x35) + " " + Byte("AL", number), [&] { return inner_.DosGetVector(number); },
        [](FarPointer p) { return Far("ES:BX", p); });
}

uint16_t TracingMachine::DosVersion() {
    return Traced(
        Dos(0x30), [&] { return inner_.DosVersion(); }, [](uint16_t ax) { return Word("AX", ax); });
}

// DL counts from 1 for A, with 0 for the current drive, whereas the answer of 19h counts from 0
// for A.
FreeSpace TracingMachine::DosGetFreeSpace(uint8_t drive) {
    return Traced(
        Dos(0x36) + " " + Byte("DL", drive), [&] { return inner_.DosGetFreeSpace(drive); },
        [](FreeSpace f) {
            return Word("AX", f.ax) + " " + Word("BX", f.bx) + " " + Word("CX", f.cx) + " " +
                   Word("DX", f.dx);
        });
}

DosResult TracingMachine::DosMakeDirectory(const char* name) {
    return Traced(
        Dos(0x39) + " " + Quoted("DS:DX", name), [&] { return inner_.DosMakeDirectory(name); },
        Result);
}

DosResult TracingMachine::DosChangeDirectory(const char* name) {
    return Traced(
        Dos(0x3B) + " " + Quoted("DS:DX", name), [&] { return inner_.DosChangeDirectory(name); },
        Result);
}

DosResult TracingMachine::DosCreate(const char* name, uint16_t attributes) {
    return Traced(
        Dos(0x3C) + " " + Word("CX", attributes) + " " + Quoted("DS:DX", name),
        [&] { return inner_.DosCreate(name, attributes); }, Result);
}

DosResult TracingMachine::DosCreateNew(const char* name, uint16_t attributes) {
    return Traced(
        Dos(0x5B) + " " + Word("CX", attributes) + " " + Quoted("DS:DX", name),
        [&] { return inner_.DosCreateNew(name, attributes); }, Result);
}

// DOS answers in different registers: the error code in AX when carry is set, the device word in
// DX otherwise. Only the one that applies is shown.
DeviceInfo TracingMachine::DosGetDeviceInfo(uint16_t handle) {
    return Traced(
        "int21 AX=4400h " + Word("BX", handle), [&] { return inner_.DosGetDeviceInfo(handle); },
        [](DeviceInfo r) {
            return r.carry ? "CF=1 " + Word("AX", r.ax) : "CF=0 " + Word("DX", r.dx);
        });
}

DosResult TracingMachine::DosFindFirst(const char* name, uint16_t attributes, FindData& found) {
    return Traced(
        Dos(0x4E) + " " + Word("CX", attributes) + " " + Quoted("DS:DX", name),
        [&] { return inner_.DosFindFirst(name, attributes, found); },
        [&](DosResult r) {
            // The found entry is read only when carry is clear, since a failed search need not
            // have filled it in.
            return r.carry ? Result(r)
                           : Result(r) + " " + Byte("attribute", found.attribute) + " " +
                                 Quoted("name", found.name);
        });
}

DosResult TracingMachine::DosOpen(const char* name, uint8_t mode) {
    return Traced(
        Dos(0x3D) + " " + Byte("AL", mode) + " " + Quoted("DS:DX", name),
        [&] { return inner_.DosOpen(name, mode); }, Result);
}

DosResult TracingMachine::DosClose(uint16_t handle) {
    return Traced(
        Dos(0x3E) + " " + Word("BX", handle), [&] { return inner_.DosClose(handle); }, Result);
}

// The data itself is not traced, only the count asked for in CX and the count delivered in AX. An
// AX below CX on a file means its end was reached.
DosResult TracingMachine::DosRead(uint16_t handle, void* buffer, uint16_t count) {
    return Traced(
        Dos(0x3F) + " " + Word("BX", handle) + " " + Word("CX", count),
        [&] { return inner_.DosRead(handle, buffer, count); }, Result);
}

DosResult TracingMachine::DosWrite(uint16_t handle, const void* buffer, uint16_t count) {
    return Traced(
        Dos(0x40) + " " + Word("BX", handle) + " " + Word("CX", count),
        [&] { return inner_.DosWrite(handle, buffer, count); }, Result);
}

DosResult TracingMachine::DosDelete(const char* name) {
    return Traced(
        Dos(0x41) + " " + Quoted("DS:DX", name), [&] { return inner_.DosDelete(name); }, Result);
}

// The 32-bit offset is split as DOS takes it, high word in CX: 10200h prints as CX:DX=0001:0200.
// The whole line needs 45 bytes with its NUL.
SeekResult TracingMachine::DosSeek(uint16_t handle, uint8_t origin, uint32_t offset) {
    char in[64];
    std::snprintf(in, sizeof in, "int21 AH=42h AL=%02Xh BX=%04Xh CX:DX=%04X:%04X", origin, handle,
                  static_cast<unsigned>(offset >> 16), static_cast<unsigned>(offset & 0xFFFF));
    return Traced(
        in, [&] { return inner_.DosSeek(handle, origin, offset); },
        [](SeekResult r) {
            // Both returns must have the same type for the lambda's result to be deduced, hence
            // the std::string built around the local array below.
            if (r.carry) return "CF=1 " + Word("AX", r.ax);
            char text[32];
            std::snprintf(text, sizeof text, "CF=0 DX:AX=%04X:%04X", r.dx, r.ax);
            return std::string(text);
        });
}

// The path is an output, so it is missing from the request and quoted only after success.
DosResult TracingMachine::DosGetCurrentDirectory(uint8_t drive, char* path) {
    return Traced(
        Dos(0x47) + " " + Byte("DL", drive),
        [&] { return inner_.DosGetCurrentDirectory(drive, path); },
        [&](DosResult r) { return r.carry ? Result(r) : Result(r) + " " + Quoted("DS:SI", path); });
}

DosResult TracingMachine::DosResizeMemory(uint16_t segment, uint16_t paragraphs) {
    return Traced(
        Dos(0x4A) + " " + Word("ES", segment) + " " + Word("BX", paragraphs),
        [&] { return inner_.DosResizeMemory(segment, paragraphs); }, Result);
}

DosResult TracingMachine::DosExecute(const char* path, const uint8_t* commandTail) {
    std::string in = "int21 AX=4B00h " + Quoted("DS:DX", path);
    // The tail starts with its length byte and needs no terminator: 03h 20h 2Fh 43h prints as
    // tail=" /C". A null tail is left out of the line.
    if (commandTail)
        in += " " + Quoted("tail", reinterpret_cast<const char*>(commandTail + 1), commandTail[0]);
    return Traced(
        in, [&] { return inner_.DosExecute(path, commandTail); }, Result);
}

void TracingMachine::DosTerminate() {
    out_ << Dos(0x00) << '\n';
    inner_.DosTerminate();
    // Never reached: the compiler does not carry noreturn through a virtual call.
    std::abort();
}

// The handler is a native function pointer with no segment and offset to print, so fixed text
// stands in for DS:DX.
void TracingMachine::InstallBreakHandler(void (*handler)()) {
    TracedVoid(Dos(0x25) + " AL=23h (the break handler)",
               [&] { inner_.InstallBreakHandler(handler); });
}

// ---- Video BIOS ----

void TracingMachine::VideoSetMode(uint8_t mode) {
    TracedVoid(Video(0x00) + " " + Byte("AL", mode), [&] { inner_.VideoSetMode(mode); });
}

void TracingMachine::VideoSetCursorShape(uint8_t startLine, uint8_t endLine) {
    TracedVoid(Video(0x01) + " " + Byte("CH", startLine) + " " + Byte("CL", endLine),
               [&] { inner_.VideoSetCursorShape(startLine, endLine); });
}

void TracingMachine::VideoSetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    TracedVoid(
        Video(0x02) + " " + Byte("BH", page) + " " + Byte("DH", row) + " " + Byte("DL", column),
        [&] { inner_.VideoSetCursorPosition(page, row, column); });
}

CursorInfo TracingMachine::VideoGetCursor(uint8_t page) {
    return Traced(
        Video(0x03) + " " + Byte("BH", page), [&] { return inner_.VideoGetCursor(page); },
        [](CursorInfo c) {
            return Byte("DH", c.row) + " " + Byte("DL", c.column) + " " + Byte("CH", c.startLine) +
                   " " + Byte("CL", c.endLine);
        });
}

void TracingMachine::VideoScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                                   uint8_t bottom, uint8_t right) {
    // CH and CL are the top left corner, DH and DL the bottom right. Clearing the full screen with
    // attribute 7 reads AL=00h BH=07h CH=00h CL=00h DH=18h DL=4Fh.
    TracedVoid(Video(0x06) + " " + Byte("AL", lines) + " " + Byte("BH", attribute) + " " +
                   Byte("CH", top) + " " + Byte("CL", left) + " " + Byte("DH", bottom) + " " +
                   Byte("DL", right),
               [&] { inner_.VideoScrollUp(lines, attribute, top, left, bottom, right); });
}

void TracingMachine::VideoWriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute,
                                             uint16_t count) {
    // Registers are listed in their own order, not that of the parameters: the character in AL
    // comes before the page in BH.
    TracedVoid(Video(0x09) + " " + Byte("AL", ch) + " " + Byte("BH", page) + " " +
                   Byte("BL", attribute) + " " + Word("CX", count),
               [&] { inner_.VideoWriteCharAttribute(page, ch, attribute, count); });
}

VideoModeInfo TracingMachine::VideoGetMode() {
    return Traced(
        Video(0x0F), [&] { return inner_.VideoGetMode(); },
        [](VideoModeInfo m) {
            // The column count is in hexadecimal too, so 80 columns show as AH=50h.
            return Byte("AL", m.mode) + " " + Byte("AH", m.columns) + " " + Byte("BH", m.page);
        });
}

EgaInformation TracingMachine::VideoEgaInformation(uint16_t bx) {
    // BX carries both the request and the answer. A BIOS without this service leaves it alone, so
    // the same BX on both sides of the arrow points to no EGA or VGA.
    return Traced(
        Video(0x12) + " " + Word("BX", bx), [&] { return inner_.VideoEgaInformation(bx); },
        [](EgaInformation e) { return Word("BX", e.bx) + " " + Word("CX", e.cx); });
}

void TracingMachine::VideoFunction51(uint8_t al) {
    TracedVoid(Video(0x51) + " " + Byte("AL", al), [&] { inner_.VideoFunction51(al); });
}

// ---- Other BIOS services ----

DosResult TracingMachine::DisketteVerify(uint8_t count, uint8_t cylinder, uint8_t sector,
                                         uint8_t head, uint8_t drive, void* buffer) {
    // The buffer is passed on but not shown. For a missing drive PcConfig describes carry set with
    // AH unchanged, so AX is then not a status from the drive.
    return Traced(
        "int13 AH=04h " + Byte("AL", count) + " " + Byte("CH", cylinder) + " " +
            Byte("CL", sector) + " " + Byte("DH", head) + " " + Byte("DL", drive),
        [&] { return inner_.DisketteVerify(count, cylinder, sector, head, drive, buffer); },
        Result);
}

SystemConfigResult TracingMachine::SystemConfiguration() {
    return Traced(
        "int15 AH=C0h", [&] { return inner_.SystemConfiguration(); },
        [](SystemConfigResult r) {
            // FarPointer takes the offset first, so BX precedes ES here although the text prints
            // ES first. The registers are printed even when carry reports an error.
            return std::string("CF=") + (r.carry ? "1 " : "0 ") + Byte("AH", r.ah) + " " +
                   Far("ES:BX", FarPointer{r.bx, r.es});
        });
}

uint16_t TracingMachine::MemorySizeKb() {
    // Int 12h takes no input. 640 KB shows as AX=0280h.
    return Traced(
        "int12", [&] { return inner_.MemorySizeKb(); }, [](uint16_t ax) { return Word("AX", ax); });
}
