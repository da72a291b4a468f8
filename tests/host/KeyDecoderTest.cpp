/*
 * Feeds the byte sequences that terminals send into the decoder and compares the PC keys that come
 * out, each a character code with a scan code. The decoder is also asked how many bytes it used,
 * because what it leaves must be offered again with the next input. A flag tells it whether the
 * input has settled; only then may it decide what an unfinished sequence means.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/KeyCodes.h"
#include "host/KeyDecoder.h"

namespace {

// One input, given as a single read, with the keys it must yield in order.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyStroke> keys;
};

// Writes keys as text so that a failed comparison can be read: Ctrl+C appears as (03,2E), and no
// keys give an empty string.
std::string Show(const std::vector<KeyStroke>& keys) {
    std::string out;
    char buf[16];
    for (KeyStroke k : keys) {
        snprintf(buf, sizeof buf, "(%02X,%02X)", k.ch, k.scan);
        out += buf;
    }
    return out;
}

TEST(KeyDecoder, TerminalBytesBecomePcKeys) {
    using Keys::Alt, Keys::Backspace, Keys::Del, Keys::Down, Keys::End, Keys::Enter, Keys::Esc,
        Keys::F, Keys::Home, Keys::Ins, Keys::Left, Keys::PgDn, Keys::PgUp, Keys::Right,
        Keys::Space, Keys::Tab, Keys::Up;
    // When adding a case, mind that a hex escape takes in every hex digit after it: "\x1bq" is ESC
    // and q, but a letter from a to f or a digit there would become part of the number.
    const Case cases[] = {
        {"letters and digits", "aZ5 ", {CharKey('a'), CharKey('Z'), CharKey('5'), Space}},
        {"enter is CR", "\r", {Enter}},
        {"both backspaces", "\x7f\x08", {Backspace, Backspace}},
        {"tab", "\t", {Tab}},
        {"ctrl+c is an ordinary key", "\x03", {KeyStroke{3, 0x2E}}},
        {"ctrl+x", "\x18", {KeyStroke{0x18, 0x2D}}},
        {"alt+letter", "\x1bq", {Alt('q')}},
        {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {Up, Down, Right, Left}},
        {"application-mode arrows", "\x1bOA\x1bOD", {Up, Left}},
        {"xterm home and end", "\x1b[H\x1b[F\x1bOH\x1bOF", {Home, End, Home, End}},
        {"vt keys",
         "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
         {Home, Ins, Del, End, PgUp, PgDn}},
        {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F(1), F(2), F(3), F(4)}},
        {"F5-F12",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12)}},
        {"old xterm F1-F4", "\x1b[11~\x1b[14~", {F(1), F(4)}},
        {"linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[E", {F(1), F(2), F(5)}},
        {"modifiers dropped", "\x1b[1;5A\x1b[3;2~", {Up, Del}},
        {"unknown sequences dropped", "\x1b[200~x\x1b[?1;2c", {CharKey('x')}},
        {"a number longer than any key's", "\x1b[6666666666666666~\x1b[1000003~x", {CharKey('x')}},
        {"esc esc", "\x1b\x1b[A", {Esc, Up}},
        {"utf-8 glyph typed", "\xc3\xa9", {KeyStroke{0x82, 0}}},
        {"keys in one read", "Y\r\x1b[24~n", {CharKey('Y'), Enter, F(12), CharKey('n')}},
    };
    for (const Case& c : cases) {
        const KeyDecoding d = DecodeKeys(c.bytes, false);
        EXPECT_EQ(Show(d.keys), Show(c.keys)) << c.name;
        // All bytes must be used up, also those of sequences that yield no key; otherwise they
        // would be offered again and hold up the input.
        EXPECT_EQ(d.used, c.bytes.size()) << c.name;
    }
}

TEST(KeyDecoder, AnUnfinishedSequenceWaitsUntilTheInputSettles) {
    // Each of these is the beginning of something longer, the last one the first byte of a
    // two-byte UTF-8 character.
    for (std::string partial : {"\x1b", "\x1b[", "\x1b[1", "\x1bO", "\x1b[[", "\xc3"}) {
        const KeyDecoding waiting = DecodeKeys("a" + partial, false);
        EXPECT_EQ(Show(waiting.keys), Show({Keys::CharKey('a')})) << partial;
        // The finished key before it is handed out at once, and only its one byte counts as used,
        // so the partial sequence stays with the caller.
        EXPECT_EQ(waiting.used, 1u) << partial;
    }
    // Settled: a lone ESC is the Esc key, and ESC followed by a letter that
    // began no sequence is Alt with it.
    EXPECT_EQ(Show(DecodeKeys("\x1b", true).keys), Show({Keys::Esc}));
    // The capital O gives the same key as a small one, since an Alt key is told by its scan code
    // and not by case.
    EXPECT_EQ(Show(DecodeKeys("\x1bO", true).keys), Show({Keys::Alt('o')}));
    // The bracket is not a letter, so no Alt key is made of it and the two bytes become two keys.
    EXPECT_EQ(Show(DecodeKeys("\x1b[", true).keys), Show({Keys::Esc, Keys::CharKey('[')}));
    // Settled input leaves nothing waiting: both bytes are used.
    EXPECT_EQ(DecodeKeys("\x1b[", true).used, 2u);
}

}  // namespace
