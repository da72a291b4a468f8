#include "system/CommandShell.h"

#include "pc/Machine.h"

namespace {
constexpr uint8_t MaxCommand = 123;  // "/C " and the command fill a DOS command tail
// The most DOS gives an environment, for a block without a memory block
// header of its own.
constexpr uint16_t EnvironmentLimit = 0x8000;

uint8_t tail[128];
Text interpreter;
}  // namespace

void BuildCommandTail(const Text& command, uint8_t (&out)[128]) {
    uint8_t length = 0;
    if (!command.Empty()) {
        uint8_t count = command.length < MaxCommand ? command.length : MaxCommand;
        out[1] = '/';
        out[2] = 'C';
        out[3] = ' ';
        for (uint8_t i = 0; i < count; ++i) out[4 + i] = static_cast<uint8_t>(command.bytes[i]);
        length = static_cast<uint8_t>(3 + count);
    }
    out[0] = length;
    out[1 + length] = 0x0D;
}

// Where the environment's entries end: at the empty entry (a second 00h in
// a row), and never past the memory block that DOS gave it. What follows
// the block is no part of it, so the search stops there with nothing found.
uint16_t EnvironmentEnd(uint16_t segment) {
    uint16_t limit = EnvironmentLimit;
    const uint16_t header = static_cast<uint16_t>(segment - 1);
    const uint8_t kind = Pc().PeekByte(header, 0);
    const uint16_t paragraphs = Pc().PeekWord(header, 3);
    if ((kind == 'M' || kind == 'Z') && paragraphs < EnvironmentLimit / 16)
        limit = static_cast<uint16_t>(paragraphs * 16);
    uint8_t previous = 0;
    uint16_t at = 0;
    for (; at < limit; ++at) {
        const uint8_t c = Pc().PeekByte(segment, at);
        if (c == 0 && previous == 0) break;
        previous = c;
    }
    return at;
}

// An attempt that fails resumes right after the byte that differed, so the
// entry is also found in the middle of another one (and a few are missed).
bool FindComspec(uint16_t segment, Text& path) {
    static const char key[] = "COMSPEC=";
    const uint16_t end = EnvironmentEnd(segment);
    uint16_t at = 0;
    while (at < end) {
        uint8_t i = 0;
        while (key[i] && at + i < end &&
               Pc().PeekByte(segment, static_cast<uint16_t>(at + i)) ==
                   static_cast<uint8_t>(key[i]))
            ++i;
        if (!key[i]) {
            path.Clear();
            for (at = static_cast<uint16_t>(at + i); at < end; ++at) {
                uint8_t c = Pc().PeekByte(segment, at);
                if (c == 0) break;
                path.Append(static_cast<char>(c));
            }
            return true;
        }
        at = static_cast<uint16_t>(at + i + 1);
    }
    return false;
}

void CommandShell(const Text& command) {
    BuildCommandTail(command, tail);
    if (!FindComspec(Pc().PeekWord(Pc().ProgramSegment(), 0x2C), interpreter)) return;
    (void)Pc().DosExecute(interpreter.Chars(), tail);
}
