#include "system/CommandShell.h"

#include "pc/Machine.h"

namespace {
constexpr uint8_t MaxCommand = 123;  // "/C " and the command fill a DOS command tail
// Entries end in 0 bytes, but the search reads across them, so it is
// bounded here; an environment without the entry counts as a failed start.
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

// An attempt that fails resumes right after the byte that differed, so the
// entry is also found in the middle of another one (and a few are missed).
bool FindComspec(uint16_t segment, Text& path) {
    static const char key[] = "COMSPEC=";
    uint16_t at = 0;
    while (at < EnvironmentLimit) {
        uint8_t i = 0;
        while (key[i] && at + i < EnvironmentLimit &&
               Pc().PeekByte(segment, static_cast<uint16_t>(at + i)) ==
                   static_cast<uint8_t>(key[i]))
            ++i;
        if (!key[i]) {
            path.Clear();
            for (at = static_cast<uint16_t>(at + i); at < EnvironmentLimit; ++at) {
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
