// The host key: Ctrl+] and a second key, a chord for vt3 itself that the
// program on the PC never sees. No question of the program needs Ctrl+]
// (1Dh), and the chord Ctrl+] Ctrl+] still types it.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

constexpr uint8_t HostKeyPrefix = 0x1D;  // Ctrl+]

enum class HostCommand {
    TypePrefix,  // the program gets one Ctrl+]
    Quit,        // vt3 ends at once, the terminal given back
    Suspend,     // vt3 stops as by SIGTSTP; fg brings it back
    Screenshot,  // the screen as it is into vt3-screen-NNN.png, .txt and .bin
};

// What the key after the prefix asks for (`key` the byte typed, with or
// without Ctrl, either case); none for a key with no meaning, which is dropped.
std::optional<HostCommand> HostCommandFor(uint8_t key);

// The chord's keys and their meanings, a line each, for --help.
std::string HostKeyHelp(const char* indent);
