/*
 * Checks how the key typed after the host's prefix key is measured in bytes and turned into a host
 * command.
 */
#include <gtest/gtest.h>

#include "host/HostKey.h"
#include "host/KeyDecoder.h"

namespace {

// A letter, its capital and its Ctrl form give the same command: q, Q and 11h all quit. A key
// without a command gives nullopt.
TEST(HostKey, SecondKeysWithAndWithoutCtrlOrShift) {
    const struct {
        uint8_t key;
        std::optional<HostCommand> command;
    } cases[] = {
        {'q', HostCommand::Quit},
        {'Q', HostCommand::Quit},
        {0x11, HostCommand::Quit},
        {'z', HostCommand::Suspend},
        {0x1A, HostCommand::Suspend},
        {HostKeyPrefix, HostCommand::TypePrefix},
        {'s', HostCommand::Screenshot},
        {0x13, HostCommand::Screenshot},
        {'x', std::nullopt},
        {0x1B, std::nullopt},
        {']', std::nullopt},
        {0x00, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostCommandFor(c.key), c.command) << static_cast<int>(c.key);
    const std::string help = HostKeyHelp("  ");
    EXPECT_NE(help.find("Ctrl+] q"), std::string::npos) << help;
}

// The key after the prefix is one whole key, however many bytes it takes.
TEST(HostKey, SecondKeyLength) {
    // A length of 0 means that more bytes are needed. With true for settled input, a lone ESC
    // counts as a key.
    EXPECT_EQ(FirstKeyLength("q", false), 1u);
    EXPECT_EQ(FirstKeyLength("\x1b[A", false), 3u);
    EXPECT_EQ(FirstKeyLength("\x1b[", false), 0u);
    EXPECT_EQ(FirstKeyLength("\x1b", true), 1u);
    EXPECT_EQ(FirstKeyLength("\xc3\xa9x", false), 2u);
}

}  // namespace
