/*
 * Looks up the key after the prefix, and writes the help, from one table, so that a chord added
 * there is both obeyed and listed.
 */
#include "host/HostKey.h"

namespace {

struct HostKeyBinding {
    char key;  // a lower-case letter, or the prefix itself
    HostCommand command;
    const char* name;     // as --help shows the chord
    const char* meaning;  // for --help
};

constexpr HostKeyBinding Bindings[] = {
    {'q', HostCommand::Quit, "Ctrl+] q", "end vt3 at once (exit status 4)"},
    {'z', HostCommand::Suspend, "Ctrl+] z", "suspend vt3; fg brings it back"},
    {'s', HostCommand::Screenshot, "Ctrl+] s", "save the screen: vt3-screen-NNN.png, .txt, .bin"},
    {static_cast<char>(HostKeyPrefix), HostCommand::TypePrefix, "Ctrl+] Ctrl+]",
     "type Ctrl+] on the PC"},
};

}  // namespace

std::optional<HostCommand> HostCommandFor(uint8_t key) {
    // Ctrl and a letter arrive as 01h to 1Ah: Ctrl+Q is 11h, and 'a' + 17 - 1 gives 'q'.
    if (key != HostKeyPrefix && key >= 0x01 && key <= 0x1A)
        key = static_cast<uint8_t>('a' + key - 1);
    if (key >= 'A' && key <= 'Z') key = static_cast<uint8_t>(key - 'A' + 'a');
    for (const HostKeyBinding& binding : Bindings)
        if (static_cast<uint8_t>(binding.key) == key) return binding.command;
    return std::nullopt;
}

std::string HostKeyHelp(const char* indent) {
    std::string out;
    for (const HostKeyBinding& binding : Bindings) {
        std::string line = indent + std::string(binding.name);
        // Pads to 25 columns, or by one space if the name reaches that far: after an indent of
        // two, "Ctrl+] q" takes 10 and gets 15 spaces.
        line.resize(line.size() < 25 ? 25 : line.size() + 1, ' ');
        out += line + binding.meaning + "\n";
    }
    return out;
}
