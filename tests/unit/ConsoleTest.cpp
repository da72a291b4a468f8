// The text console on the emulated PC: character rules, scrolling, colours,
// keys and line entry, over both output paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/Console.h"
#include "emu/EmulatedPc.h"
#include "flow/State.h"
#include "support/ProgramTest.h"
#include "support/TestNames.h"

namespace {

class ConsoleTest : public ProgramTest {
  protected:
    void Boot(AdapterSetup adapter = {}) {
        config.adapter = adapter;
        ProgramTest::Boot();
    }
    void SetUp() override {
        ProgramTest::SetUp();
        State.AdapterCode = 0x0004;
        State.AdapterKind = 4;
        Boot();
    }

    uint8_t Char(int row, int col) {
        return pc().memory().Byte(Con.videoSegment, static_cast<uint16_t>((row * 80 + col) * 2));
    }
    uint8_t Attr(int row, int col) {
        return pc().memory().Byte(Con.videoSegment,
                                  static_cast<uint16_t>((row * 80 + col) * 2 + 1));
    }
    std::pair<int, int> CursorAt() {
        CursorInfo c = pc().VideoGetCursor(0);
        return {c.row, c.column};
    }
};

void Mode3() {
    ConfigureConsoleForActiveMode();
    SetScreenMode(3);
}

void Mode11() {
    ConfigureConsoleForActiveMode();
    SetScreenMode(11);
}

TEST_F(ConsoleTest, ColoursBelowSixteenMixAndAboveReplace) {
    Run(Mode3);
    SetForeground(0);
    SetBackground(7);
    EXPECT_EQ(Con.TextAttribute, 0x70);
    SetForeground(7);
    SetBackground(0);
    EXPECT_EQ(Con.TextAttribute, 0x07);
    SetBackground(1);
    SetForeground(20);
    EXPECT_EQ(Con.TextAttribute, 0x14);
    SetForeground(14);
    SetBackground(0x9C);
    EXPECT_EQ(Con.TextAttribute, 0x9C);
    SetBackground(2);
    EXPECT_EQ(Con.TextAttribute, 0x2C);
}

// Each case is written on a fresh mode-3 screen and on a fresh mode-11 screen
// (video memory directly, and the BIOS per character): the screens must match.
struct PathCase {
    const char* name;
    void (*write)();
};

void EightyAtRowTen() {
    MoveCursor(10, 0);
    for (int i = 0; i < 80; ++i) WriteChar('A' + i % 26);
    NewLine();
    WriteText("next");
}

void EightyAsText() {
    MoveCursor(10, 0);
    Text t;
    for (int i = 0; i < 80; ++i) t.Append(static_cast<char>('A' + i % 26));
    WriteText(t);
    NewLine();
    WriteText("next");
}

void BottomRightCell() {
    MoveCursor(5, 0);
    WriteText("keep");
    MoveCursor(24, 79);
    WriteText("Z");
}

void ControlsInText() {
    MoveCursor(3, 5);
    WriteText("abc\rX\nY\x08\x08Q\x1b\x09");
    MoveCursor(4, 0);
    WriteText(
        "\x08"
        "B");  // backspace in column 0 goes to the row above
    MoveCursor(0, 0);
    WriteText(
        "\x08"
        "T");  // and stays put on the top row
}

void ScrollWithColours() {
    MoveCursor(0, 0);
    WriteText("first row");
    MoveCursor(24, 0);
    WriteText("bottom");
    SetForeground(0);
    SetBackground(7);
    NewLine();
    WriteText("\n");
}

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class PathTest : public ConsoleTest, public testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, BothOutputPathsGiveTheSameScreen) {
    const auto write = GetParam().write;
    Run([&] {
        Mode3();
        write();
    });
    std::vector<uint8_t> direct = ScreenBytes();
    auto directCursor = CursorAt();
    EXPECT_TRUE(Con.directOutput);

    Boot();
    Run([&] {
        Mode11();
        write();
    });
    EXPECT_FALSE(Con.directOutput);
    EXPECT_EQ(ScreenBytes(), direct);
    EXPECT_EQ(CursorAt(), directCursor);
}

INSTANTIATE_TEST_SUITE_P(Console, PathTest,
                         testing::Values(PathCase{"EightyAtRowTen", EightyAtRowTen},
                                         PathCase{"EightyAsText", EightyAsText},
                                         PathCase{"BottomRightCell", BottomRightCell},
                                         PathCase{"ControlsInText", ControlsInText},
                                         PathCase{"ScrollWithColours", ScrollWithColours}),
                         ByCaseName());

TEST_F(ConsoleTest, ColumnSeventyNineBreaksTheLine) {
    Run([&] {
        Mode3();
        EightyAtRowTen();
    });
    EXPECT_EQ(Row(10),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB");
    EXPECT_EQ(Row(11), "");
    EXPECT_EQ(Row(12), "next");
    EXPECT_EQ(CursorAt(), std::make_pair(12, 4));
}

TEST_F(ConsoleTest, LastCellScrollsTheScreen) {
    Run([&] {
        Mode3();
        BottomRightCell();
    });
    EXPECT_EQ(Row(4), "keep");
    EXPECT_EQ(Char(23, 79), 'Z');
    EXPECT_EQ(Row(24), "");
    EXPECT_EQ(CursorAt(), std::make_pair(24, 0));
    EXPECT_EQ(Con.columnCount, 0);
}

TEST_F(ConsoleTest, NewLineOnBottomRowFillsInTheCurrentColours) {
    Run([&] {
        Mode3();
        ScrollWithColours();
    });
    // NewLine and the extra line feed each scrolled once.
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(22), "bottom");
    EXPECT_EQ(Attr(22, 0), 0x07);
    for (int r = 23; r <= 24; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(Char(r, c), ' ');
            ASSERT_EQ(Attr(r, c), 0x70);
        }
    EXPECT_EQ(CursorAt(), std::make_pair(24, 0));
}

TEST_F(ConsoleTest, ControlCharactersFollowTheCharacterRules) {
    Run([&] {
        Mode3();
        ControlsInText();
    });
    // "abc" at column 5, CR to column 0 for "X", LF keeps the column for "Y",
    // two backspaces and "Q" over the start of row 4, then ESC and Tab as glyphs.
    EXPECT_EQ(Row(3).substr(0, 8), "X    abc");
    EXPECT_EQ(Char(3, 79), 'B');
    EXPECT_EQ(Char(4, 0), 'Q');
    EXPECT_EQ(Char(4, 1), 0x1B);
    EXPECT_EQ(Char(4, 2), 0x09);
    EXPECT_EQ(Char(0, 0), 'T');
}

TEST_F(ConsoleTest, ClearWindowBlanksInTheAttribute) {
    Run([&] {
        Mode3();
        WriteText("some text");
        SetForeground(0);
        SetBackground(7);
        SetForeground(7);
        SetBackground(0);
        MoveCursor(7, 33);
        ClearWindow();
    });
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(Char(r, c), ' ');
            ASSERT_EQ(Attr(r, c), 0x07);
        }
    EXPECT_EQ(CursorAt(), std::make_pair(0, 0));
    EXPECT_EQ(Con.columnCount, 0);
}

TEST_F(ConsoleTest, AdvanceToColumnPadsFromTheColumnCount) {
    Run([&] {
        Mode3();
        WriteText("ab");
        NewLine();
        AdvanceToColumn(10);
        WriteText("X");
        AdvanceToColumn(5);  // already past: nothing
        WriteText("Y");
        MoveCursor(5, 20);
        AdvanceToColumn(22);
        WriteText("Z");
        // Backspaces stored straight into video memory take the count back too.
        MoveCursor(6, 0);
        WriteText("abcd\x08\x08");
        AdvanceToColumn(6);
        WriteText("W");
    });
    EXPECT_EQ(Row(1), "          XY");
    EXPECT_EQ(Char(5, 22), 'Z');
    EXPECT_EQ(Row(6), "ab    W");
}

TEST_F(ConsoleTest, CursorHiddenUntilShownOrModeRequest) {
    Run(Mode3);
    CursorInfo shown = pc().VideoGetCursor(0);
    Run([&] { SetCursorVisible(0); });
    CursorInfo hidden = pc().VideoGetCursor(0);
    EXPECT_EQ(hidden.startLine, 15);
    EXPECT_EQ(hidden.endLine, 0);
    Run([&] { WriteText("text"); });
    EXPECT_EQ(pc().VideoGetCursor(0).startLine, 15);
    Run([&] { SetCursorVisible(1); });
    EXPECT_EQ(pc().VideoGetCursor(0).startLine, shown.startLine);
    EXPECT_EQ(pc().VideoGetCursor(0).endLine, shown.endLine);
    Run([&] {
        SetCursorVisible(0);
        SetScreenMode(3);
    });
    EXPECT_EQ(pc().VideoGetCursor(0).startLine, shown.startLine);
}

TEST_F(ConsoleTest, WaitKeyFoldsExtendedKeys) {
    uint8_t waited[6] = {};
    Keys({Keys::F(1), Keys::Left, Keys::Right, CharKey('a'), Keys::Up, Keys::Esc});
    Run([&] {
        for (uint8_t& w : waited) w = WaitKey();
    });
    EXPECT_EQ(std::vector<uint8_t>(waited, waited + 6),
              (std::vector<uint8_t>{187, 8, 32, 'a', 0x48 + 128, 27}));
}

TEST_F(ConsoleTest, ReadKeyNoWaitGivesZeroOneOrTwoBytes) {
    Text polled[3];
    Keys({Keys::F(1), Keys::Ctrl('c')});
    Run([&] {
        ReadKeyNoWait(polled[0]);
        ReadKeyNoWait(polled[1]);
        ReadKeyNoWait(polled[2]);
    });
    EXPECT_EQ(polled[0].length, 2);
    EXPECT_EQ(polled[0][0], 0);
    EXPECT_EQ(polled[0][1], 59);
    EXPECT_TRUE(polled[1] == "\x03");
    EXPECT_TRUE(polled[2].Empty());
}

TEST_F(ConsoleTest, ReadLineHonoursTheLimitAndEditing) {
    Text entered[2];
    Type("ABCDEFGHI");
    Keys({Keys::Backspace, Keys::Enter});
    Type("0123456789012345678");
    Keys({Keys::Enter});
    Run([&] {
        Mode3();
        SetLineLimit(8);
        entered[0] = ReadLine("Dir: ");
        entered[1] = ReadLine("");
    });
    EXPECT_TRUE(entered[0] == "ABCDEFG");
    EXPECT_TRUE(entered[1] == "0123456789012345678");
    EXPECT_EQ(Row(0), "Dir: ABCDEFG");
    EXPECT_EQ(Row(1), "0123456789012345678");
    EXPECT_EQ(CursorAt(), std::make_pair(2, 0));
    EXPECT_EQ(Con.lineLimit, 255);
}

// The bell goes out through DOS, and DOS output takes a waiting Ctrl+C as a
// break: so a key typed past the limit shows itself by ending the run.
TEST_F(ConsoleTest, KeyPastTheLimitRingsThroughDos) {
    bool lineReturned = false;
    const auto entry = [&] {
        Mode3();
        SetLineLimit(8);
        ReadLine("");
        lineReturned = true;
    };
    Type("ABCDEFGH");
    Keys({Keys::Ctrl('c')});
    lineReturned = false;
    Run(entry);
    EXPECT_TRUE(lineReturned);

    Boot();
    Type("ABCDEFGHI");
    Keys({Keys::Ctrl('c')});
    lineReturned = false;
    Run(entry);
    EXPECT_FALSE(lineReturned);
    EXPECT_EQ(Row(0), "ABCDEFGH^C");
}

TEST_F(ConsoleTest, ReadLineEraseEscapeAndCtrlC) {
    Text entered[2];
    Type("abc");
    Keys({Keys::Ctrl('x'), Keys::Esc, Keys::F(1), Keys::Right, CharKey('x'), Keys::Left,
          CharKey('y'), Keys::Ctrl('c')});
    Run([&] {
        Mode3();
        entered[0] = ReadLine("> ");
    });
    ASSERT_EQ(entered[0].length, 4);
    EXPECT_EQ(entered[0][0], 27);
    EXPECT_EQ(entered[0][1], 187);
    EXPECT_EQ(entered[0][2], ' ');
    EXPECT_EQ(entered[0][3], 'y');
    EXPECT_EQ(Row(0), std::string("> \x1b\xbb y"));
    EXPECT_EQ(CursorAt(), std::make_pair(1, 0));
}

struct ModeCase {
    AdapterSetup adapter;
    uint16_t code;
    uint8_t mode;
    uint16_t segment;
    int equipmentBits;  // bits 4-5 of 0000:0410h afterwards; -1: left alone
    bool directAfter11;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << AdapterName(c.adapter);
}

class ModeTest : public ConsoleTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, AdapterCodeChoosesModeSegmentAndPath) {
    ModeCase c = GetParam();
    Boot(c.adapter);
    State.AdapterCode = c.code;
    State.AdapterKind = c.code & 0x0F;
    uint8_t equipment = pc().memory().Byte(0, 0x410);
    Run([&] {
        ConfigureConsoleForActiveMode();
        SetForeground(0x1E);
        SetScreenMode(3);
        WriteText("abc");
    });
    EXPECT_EQ(pc().VideoGetMode().mode, c.mode);
    EXPECT_EQ(Con.videoSegment, c.segment);
    EXPECT_EQ(Con.TextAttribute, 0x07);
    EXPECT_EQ(Row(0), "abc");
    EXPECT_TRUE(Con.directOutput);
    uint8_t after = pc().memory().Byte(0, 0x410);
    if (c.equipmentBits < 0)
        EXPECT_EQ(after, equipment);
    else {
        EXPECT_EQ((after >> 4) & 3, c.equipmentBits);
        EXPECT_EQ(after & 0xCF, equipment & 0xCF);
    }
    Run([&] { SetScreenMode(11); });
    EXPECT_EQ(Con.directOutput, c.directAfter11);
}

INSTANTIATE_TEST_SUITE_P(
    Console, ModeTest,
    testing::Values(
        ModeCase{{AdapterProfile::Vga, SecondDisplay::None}, 0x0004, 3, 0xB800, -1, false},
        ModeCase{{AdapterProfile::Vga, SecondDisplay::Mda}, 0x0014, 3, 0xB800, 2, false},
        ModeCase{{AdapterProfile::EgaMono, SecondDisplay::None}, 0x0002, 3, 0xB000, -1, false},
        ModeCase{{AdapterProfile::Mda, SecondDisplay::None}, 0x00FF, 7, 0xB000, 3, true},
        ModeCase{{AdapterProfile::Hercules, SecondDisplay::None}, 0x0003, 7, 0xB000, -1, true},
        ModeCase{{AdapterProfile::None, SecondDisplay::None}, 0xFFFF, 7, 0xB000, 3, true}),
    [](const auto& info) { return TestName(info.param.adapter); });

TEST_F(ConsoleTest, StartUpKeepsTheActiveScreen) {
    Run([&] {
        SetScreenMode(3);
        WriteText("before");
    });
    Run(ConfigureConsoleForActiveMode);
    EXPECT_EQ(Row(0), "before");
    EXPECT_EQ(Con.activeMode, 3);
    EXPECT_EQ(Con.TextAttribute, 0x07);
    EXPECT_EQ(Con.columnCount, 0);
    EXPECT_EQ(Con.cursorVisible, 0);
    EXPECT_EQ(Con.windowRight, 79);
    EXPECT_EQ(Con.windowBottom, 24);
}

}  // namespace
