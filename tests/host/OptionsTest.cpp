/*
 * Holds the command line to its rules from both ends: wrong input goes through RunHost, which must
 * answer with status 2 and a message on stderr, while good input goes to ParseOptions, whose
 * HostOptions are read field by field. The example in the help text is put through a real shell
 * and back into ParseOptions, and the key notation is parsed on its own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "emu/KeyCodes.h"
#include "frontend/KeyNotation.h"
#include "host/HostMain.h"
#include "host/Options.h"

namespace {

TEST(Options, BadOptionsAndValuesExitWithTwoAndAreNamed) {
    // The text in named is a part of the message, enough to tell the option and often the reason.
    // Some cases sit at an edge: C=1,2,3 is one number short of four, 70000 does not fit in 16
    // bits, and c=/ repeats drive C because the letter's case does not count. An unknown option
    // before --help is still refused.
    const struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--drive"}, "--drive: needs a value"},
        {{"--drive", "C"}, "--drive"},
        {{"--drive", "C=/no/such/directory"},
         "--drive: no such directory or disk image file: No such file or directory"},
        {{"--floppy", "C=ready"}, "--floppy"},
        {{"--floppy", "A=sideways"}, "\"A=sideways\""},
        {{"--start", "C:GAMES"}, "--start"},
        {{"--start", "Q:\\"}, "--start: drive Q is not mapped"},
        {{"--adapter", "tandy"}, "--adapter"},
        {{"--disk", "C=1,2,3"}, "--disk"},
        {{"--disk", "C=1,2,3,70000"}, "--disk"},
        {{"--memory", "lots"}, "--memory"},
        {{"--env", "NOVALUE"}, "--env"},
        {{"--keys", "ab<Foo>"}, "<Foo>"},
        {{"--keys", "<Enter"}, "--keys"},
        {{"--headless=yes"}, "--headless: takes no value"},
        {{"--version=1"}, "--version: takes no value"},
        {{"--demo", "stray"}, "unexpected argument 'stray'"},
        {{"--", "--demo"}, "unexpected argument '--demo'"},
        {{"-x"}, "-x: unknown option"},
        {{"--d"},
         "--d: ambiguous option; it could be --drive, --disk, --dos-runner, --dos-timeout, --demo"},
        {{"--dos-t=9", "--do"}, "--do: ambiguous option; it could be --dos-runner, --dos-timeout"},
        {{"--bogus=1"}, "--bogus: unknown"},
        {{"--dos-runner", ""}, "--dos-runner: needs auto, none or a command"},
        {{"--dos-timeout", "0"}, "--dos-timeout"},
        {{"--dos-timeout", "soon"}, "--dos-timeout"},
        {{"--drive", "C=/tmp", "--drive", "c=/"}, "--drive: drive C given twice; give it once"},
        {{"--floppy", "A=open", "--floppy", "A=ready"}, "--floppy: drive A given twice"},
        {{"--disk", "C=1,2,3,4", "--disk", "C=1,2,3,4"}, "--disk: drive C given twice"},
        {{"--memory", "256", "--memory=512"}, "--memory: given twice; give it once (\"512\")"},
        {{"--adapter", "ega", "--adapter", "ega"}, "--adapter: given twice"},
        {{"--start", "C:\\", "--start", "C:\\"}, "--start: given twice"},
        {{"--bogus", "--help"}, "--bogus: unknown"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int status = RunHost(c.args);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.args[0];
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
}

TEST(Options, ValuesAreUnderstood) {
    const HostOptions o =
        ParseOptions({"--floppy", "a=open", "--floppy=B=8001h", "--adapter", "VGA+mda", "--disk",
                      "c=4,100,512,2000", "--memory", "256", "--env", "COMSPEC=C:\\CMD.COM",
                      "--drive", "d=/tmp", "--start", "D:\\X"});
    EXPECT_EQ(o.floppyAx[0], 0x8000);
    // A hex number is taken as AX itself, written 8001h or 0x0180; drive A is element 0 and B
    // element 1.
    EXPECT_EQ(o.floppyAx[1], 0x8001);
    EXPECT_EQ(o.adapter.primary, AdapterProfile::Vga);
    EXPECT_EQ(o.adapter.second, SecondDisplay::Mda);
    // The four numbers of --disk go to AX, BX, CX and DX in that order. The drive letter is stored
    // as a capital; at() throws if it is missing.
    const FreeSpace disk = o.disks.at('C');
    EXPECT_EQ(disk.ax, 4);
    EXPECT_EQ(disk.bx, 100);
    EXPECT_EQ(disk.cx, 512);
    EXPECT_EQ(disk.dx, 2000);
    EXPECT_EQ(o.memoryKb, 256);
    EXPECT_EQ(o.environment.at(0).first, "COMSPEC");
    EXPECT_EQ(o.drives.at('D'), "/tmp");
    EXPECT_EQ(o.start, "D:\\X");
    // std::pair on the first entry fixes the type for the plain braces after it.
    for (const auto& [state, ax] : {std::pair{"ready", 0x0000},
                                    {"unformatted", 0x0400},
                                    {"changed", 0x0600},
                                    {"0x0180", 0x0180}})
        EXPECT_EQ(ParseOptions({"--floppy", std::string("A=") + state}).floppyAx[0], ax) << state;
}

TEST(Options, GnuConventions) {
    // A value after "=" or as the next word; a unique abbreviation; "--" ends
    // the options.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--start=A:\\", "--headless"}, {"--start", "A:\\", "--head", "--"}}) {
        const HostOptions o = ParseOptions(args);
        EXPECT_EQ(o.start, "A:\\");
        EXPECT_TRUE(o.headless);
    }
    // The first = ends the option, the second ends the variable's name, and a further one belongs
    // to the value.
    EXPECT_EQ(ParseOptions({"--env=X=1=2"}).environment.at(0).second, "1=2");
    EXPECT_TRUE(ParseOptions({"-h"}).help);
    // --help and --version act when met: what follows is not looked at.
    EXPECT_TRUE(ParseOptions({"--help", "--bogus", "stray"}).help);
    EXPECT_TRUE(ParseOptions({"--version", "--memory", "none"}).version);
    // Options that add to a list may repeat.
    EXPECT_EQ(ParseOptions({"--env", "A=1", "--env", "B=2"}).environment.size(), 2u);
    EXPECT_EQ(ParseOptions({"--drive", "C=/tmp", "--drive", "D=/tmp"}).drives.size(), 2u);
}

// The example of --help, pasted into a shell, hands vt3 the words it shows.
TEST(Options, HelpExampleSurvivesTheShell) {
    const std::string usage = UsageText();
    // The example is found by its two blanks of indentation; at is the newline before them, so at
    // + 3 is the v of vt3.
    const size_t at = usage.find("\n  vt3 ");
    ASSERT_NE(at, std::string::npos);
    // The command with the lines it continues onto (a line ending in \).
    size_t end = usage.find('\n', at + 1);
    while (usage[end - 1] == '\\') end = usage.find('\n', end + 1);
    const std::string line = usage.substr(at + 3, end - at - 3);
    // A shell function takes the place of vt3 and prints each word it gets on a line of its own,
    // after the shell has dealt with the quoting.
    const std::string script = "vt3() { printf '%s\\n' \"$@\"; }; " + line;
    // Passed in the environment, the script reaches bash unchanged: the sh that popen starts
    // expands the variable inside double quotes and does not interpret the quotes and backslashes
    // in it.
    setenv("VT3_HELP_EXAMPLE", script.c_str(), 1);
    FILE* shell = popen("bash -c \"$VT3_HELP_EXAMPLE\"", "r");
    ASSERT_NE(shell, nullptr);
    std::vector<std::string> words;
    char buffer[256];
    // A word and its newline must fit in 255 characters; a longer one would come in pieces, and
    // pop_back would take a letter instead of the newline.
    while (std::fgets(buffer, sizeof buffer, shell)) {
        words.emplace_back(buffer);
        words.back().pop_back();
    }
    ASSERT_EQ(pclose(shell), 0) << line;
    EXPECT_EQ(ParseOptions(words).start, "A:\\") << line;
}

TEST(KeyNotation, NamedKeysAndCharacters) {
    std::string error;
    // Names may be in either case, a blank is the space key, and the doubled brackets give the two
    // bracket characters themselves.
    const auto keys =
        ParseKeyNotation("y <enter><Esc><F1><F12><Ctrl+C><Alt+x><<>><Del><PgDn>", error);
    ASSERT_TRUE(keys) << error;
    // Ctrl+C is character 3 with the scan code of C, 2Eh; Alt+x has no character, hence 0, and is
    // known by its scan code 2Dh.
    const std::vector<KeyStroke> expected = {
        Keys::CharKey('y'), Keys::Space,        Keys::Enter,        Keys::Esc,
        Keys::F(1),         Keys::F(12),        KeyStroke{3, 0x2E}, KeyStroke{0, 0x2D},
        Keys::CharKey('<'), Keys::CharKey('>'), Keys::Del,          Keys::PgDn};
    ASSERT_EQ(keys->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE((*keys)[i] == expected[i]) << i;
    for (const char* bad : {"<F13>", "<Ctrl+1>", "<Alt+>", "<>"})
        EXPECT_FALSE(ParseKeyNotation(bad, error)) << bad;
}

}  // namespace
