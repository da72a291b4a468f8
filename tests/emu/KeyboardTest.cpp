/*
 * Checks how queued keystrokes turn into the bytes a DOS program reads, and what the hooks hear on
 * the way. A read from an empty keyboard calls KeyWanted, which may push a key, do nothing, or end
 * the run by throwing RunStop; a key that is read is reported through KeyTaken. An extended key
 * takes two reads, 0 and then the scan code, and the half-read state is shared by the waiting and
 * the non-waiting call. The last test checks the key code table itself.
 */
#include <gtest/gtest.h>

#include "emu/Hooks.h"
#include "emu/Keyboard.h"
#include "emu/RunOutcome.h"

namespace {

// Records what the keyboard asks and reports; hands out keys on request.
struct RecordingHooks : PcHooks {
    std::vector<KeyStroke> supply;
    std::vector<bool> wanted;
    std::vector<std::vector<uint8_t>> taken;
    // Gives out one key per request at most. With no supply it returns with the keyboard still
    // empty, which a non-waiting read must accept.
    void KeyWanted(Keyboard& keyboard, bool wait) override {
        wanted.push_back(wait);
        if (!supply.empty()) {
            keyboard.Push(supply.front());
            supply.erase(supply.begin());
        }
    }
    void KeyTaken(const std::vector<uint8_t>& bytes) override { taken.push_back(bytes); }
};

TEST(Keyboard, NoWaitReadGivesExtendedKeysInTwoCallsAndReportsEachKeyOnce) {
    Keyboard keyboard;
    RecordingHooks hooks;
    keyboard.Push(Keys::F(1));
    keyboard.Push(CharKey('a'));
    ConsoleInput first = keyboard.ReadNoWait(hooks);
    EXPECT_TRUE(first.available);
    EXPECT_EQ(first.ch, 0);
    ASSERT_EQ(hooks.taken.size(), 1u);
    // Both bytes are reported at the first read, although the program has only seen the 0 so far.
    // The second read therefore adds no report, and the count stays at 1.
    EXPECT_EQ(hooks.taken[0], (std::vector<uint8_t>{0, 0x3B}));
    ConsoleInput second = keyboard.ReadNoWait(hooks);
    EXPECT_TRUE(second.available);
    EXPECT_EQ(second.ch, 0x3B);
    EXPECT_EQ(hooks.taken.size(), 1u);
    EXPECT_EQ(keyboard.ReadNoWait(hooks).ch, 'a');
    EXPECT_EQ(hooks.taken.back(), (std::vector<uint8_t>{'a'}));
    // The queue was never empty at a read, so the hooks were not asked for a key.
    EXPECT_TRUE(hooks.wanted.empty());
}

TEST(Keyboard, EmptyNoWaitReadAsksOnceAndReportsNothingWaiting) {
    Keyboard keyboard;
    RecordingHooks hooks;
    EXPECT_FALSE(keyboard.ReadNoWait(hooks).available);
    // One request, with wait false: a poll asks once and then gives up instead of looping.
    EXPECT_EQ(hooks.wanted, std::vector<bool>{false});
    EXPECT_TRUE(hooks.taken.empty());

    // A key pushed during the request is returned by that same read, not by the next one.
    hooks.supply = {CharKey('x')};
    ConsoleInput input = keyboard.ReadNoWait(hooks);
    EXPECT_TRUE(input.available);
    EXPECT_EQ(input.ch, 'x');
}

TEST(Keyboard, WaitingReadAsksUntilAKeyComesAndTheScanCodeFollows) {
    Keyboard keyboard;
    struct SlowHooks : RecordingHooks {
        int calls = 0;
        void KeyWanted(Keyboard& keyboard, bool wait) override {
            wanted.push_back(wait);
            // The first two requests return without a key, so ReadWait has to ask again; the third
            // brings Left. That makes three entries in the list, each with wait true.
            if (++calls == 3) keyboard.Push(Keys::Left);
        }
    } hooks;
    EXPECT_EQ(keyboard.ReadWait(hooks), 0);
    EXPECT_EQ(hooks.wanted, (std::vector<bool>{true, true, true}));
    // The scan code is still owed from the waiting read, so this call gets it without asking the
    // hooks or reporting the key again.
    EXPECT_EQ(keyboard.ReadNoWait(hooks).ch, 0x4B);
    ASSERT_EQ(hooks.taken.size(), 1u);
    EXPECT_EQ(hooks.taken[0], (std::vector<uint8_t>{0, 0x4B}));
    // A scan code half-read is also what a waiting read gets next.
    keyboard.Push(Keys::Right);
    EXPECT_EQ(keyboard.ReadNoWait(hooks).ch, 0);
    EXPECT_EQ(keyboard.ReadWait(hooks), 0x4D);
}

TEST(Keyboard, ScriptedRunStopsWhenKeysRunOut) {
    Keyboard keyboard;
    // The plain base hooks have no source of keys: their KeyWanted ends the run with
    // KeysExhausted, for a waiting read and for a poll alike.
    PcHooks scripted;
    keyboard.Push(Keys::Enter);
    EXPECT_EQ(keyboard.ReadWait(scripted), 0x0D);
    try {
        keyboard.ReadWait(scripted);
        FAIL() << "no stop";
    } catch (const RunStop& stop) {
        EXPECT_EQ(stop.outcome.how, RunOutcome::How::KeysExhausted);
    }
    EXPECT_THROW(keyboard.ReadNoWait(scripted), RunStop);
}

TEST(Keyboard, CtrlCIsAnOrdinaryByteThatTheBreakCheckCanTake) {
    Keyboard keyboard;
    RecordingHooks hooks;
    keyboard.Push(Keys::Ctrl('c'));
    // Looking does not take the key: the read that follows still gets byte 3.
    EXPECT_TRUE(keyboard.CtrlCWaiting());
    EXPECT_EQ(keyboard.ReadNoWait(hooks).ch, 3);
    EXPECT_FALSE(keyboard.CtrlCWaiting());

    keyboard.Push(CharKey('a'));
    keyboard.Push(Keys::Ctrl('C'));
    EXPECT_FALSE(keyboard.CtrlCWaiting());  // only the next key counts
    keyboard.ReadWait(hooks);
    // 'a' has been read, so Ctrl-C is now next. Taking it this way is reported to the hooks like
    // an ordinary read.
    keyboard.ConsumeCtrlC(hooks);
    EXPECT_TRUE(keyboard.Empty());
    EXPECT_EQ(hooks.taken.back(), std::vector<uint8_t>{3});
}

TEST(KeyCodes, UsLayoutCodes) {
    struct Case {
        KeyStroke key, expected;
    };
    // Pairs of character and scan code. Shifted characters share the scan code of their key, F11
    // and F12 do not follow on from F10 (44h, then 85h), and Ctrl gives the letter's place in the
    // alphabet: 3 for C, 24 for X.
    for (Case c : {Case{CharKey('a'), {'a', 0x1E}}, Case{CharKey('Z'), {'Z', 0x2C}},
                   Case{CharKey('1'), {'1', 0x02}}, Case{CharKey('0'), {'0', 0x0B}},
                   Case{CharKey(':'), {':', 0x27}}, Case{CharKey('\\'), {'\\', 0x2B}},
                   Case{CharKey(' '), {' ', 0x39}}, Case{CharKey('\r'), Keys::Enter},
                   Case{CharKey('\x1b'), {0x1B, 0x01}}, Case{Keys::F(1), {0, 0x3B}},
                   Case{Keys::F(10), {0, 0x44}}, Case{Keys::F(11), {0, 0x85}},
                   Case{Keys::F(12), {0, 0x86}}, Case{Keys::Ctrl('c'), {3, 0x2E}},
                   Case{Keys::Ctrl('X'), {24, 0x2D}}, Case{Keys::Alt('q'), {0, 0x10}},
                   Case{Keys::Backspace, {8, 0x0E}}, Case{Keys::Del, {0, 0x53}}}) {
        EXPECT_EQ(c.key.ch, c.expected.ch);
        EXPECT_EQ(c.key.scan, c.expected.scan) << static_cast<int>(c.key.ch);
    }
}

}  // namespace
