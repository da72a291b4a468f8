#include "pc/Machine.h"
#include "system/DosServices.h"

namespace {
constexpr uint8_t MaxCommand = 123;  // "/C " and the command fill a DOS command tail
// The block ends with two 0 bytes, but the search reads across entries, so
// it is bounded here; an environment without the entry is a failed start.
constexpr uint16_t EnvironmentLimit = 0x8000;

uint8_t tail[128];
Text interpreter;

// An attempt that fails resumes right after the byte that differed, so an
// entry is found in the middle of another one too (and some are missed).
bool FindInterpreter(uint16_t environment) {
    static const char key[] = "COMSPEC=";
    uint16_t at = 0;
    while (at < EnvironmentLimit) {
        uint8_t i = 0;
        while (key[i] && at + i < EnvironmentLimit &&
               Pc().PeekByte(environment, static_cast<uint16_t>(at + i)) ==
                   static_cast<uint8_t>(key[i]))
            ++i;
        if (!key[i]) {
            at = static_cast<uint16_t>(at + i);
            interpreter.Clear();
            for (; at < EnvironmentLimit; ++at) {
                uint8_t c = Pc().PeekByte(environment, at);
                if (c == 0) break;
                interpreter.Append(static_cast<char>(c));
            }
            return true;
        }
        at = static_cast<uint16_t>(at + i + 1);
    }
    return false;
}
}  // namespace

void CommandShell(const Text& command) {
    uint8_t length = 0;
    if (!command.Empty()) {
        uint8_t count = command.length < MaxCommand ? command.length : MaxCommand;
        tail[1] = '/';
        tail[2] = 'C';
        tail[3] = ' ';
        for (uint8_t i = 0; i < count; ++i) tail[4 + i] = static_cast<uint8_t>(command.bytes[i]);
        length = static_cast<uint8_t>(3 + count);
    }
    tail[0] = length;
    tail[1 + length] = 0x0D;
    uint16_t environment = Pc().PeekWord(Pc().ProgramSegment(), 0x2C);
    if (!FindInterpreter(environment)) return;
    (void)Pc().DosExecute(interpreter.Chars(), tail);
}
