/*
 * Calls the video BIOS services directly and checks their effect in video memory, in the BIOS data
 * area and in the cursor state they report. A text cell is a word with the character in the low
 * byte and the attribute in the high byte, so 0720h is a blank in attribute 07h. The fixture's
 * tests work on a default adapter with its text at B800h; the later ones build other adapters to
 * check the start mode, the repeating memory and the EGA information call.
 */
#include <gtest/gtest.h>

#include "emu/VideoBios.h"

namespace {

// The memory comes first because the video BIOS is built on it. Tests that look at cells they did
// not write count on construction leaving the screen blank, 0720h.
struct VideoFixture : ::testing::Test {
    Memory memory;
    VideoBios video{memory, AdapterSetup{}};

    // A row is 80 cells of two bytes, so row 24, column 79 lies at byte (24 * 80 + 79) * 2 = 3998.
    uint16_t Cell(int row, int column, uint16_t segment = 0xB800) const {
        return memory.Word(segment, static_cast<uint16_t>((row * 80 + column) * 2));
    }
    // Gives each row its own letter, 'A' for row 0 up to 'Y' for row 24, all in attribute 1Eh.
    // After a scroll the letter tells which row a cell came from.
    void FillScreen() {
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                memory.SetWord(0xB800, static_cast<uint16_t>((row * 80 + column) * 2),
                               static_cast<uint16_t>(0x1E00 | ('A' + row)));
    }
};

TEST_F(VideoFixture, ModeSetClearsHomesEveryCursorAndGivesTheModesShape) {
    struct Case {
        uint8_t mode;
        uint16_t segment;
        uint8_t start, end;
    };
    for (Case c : {Case{3, 0xB800, 6, 7}, Case{7, 0xB000, 0x0B, 0x0C}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Dirties all 2000 cells, the cursors of all eight pages and the cursor shape, so that the
        // checks after SetMode cannot pass on values that were there before.
        for (uint16_t i = 0; i < 4000; i += 2) memory.SetWord(c.segment, i, 0x4F41);
        for (uint8_t page = 0; page < 8; ++page)
            video.SetCursorPosition(page, 5, static_cast<uint8_t>(page + 1));
        video.SetCursorShape(15, 0);
        video.SetMode(c.mode);
        EXPECT_EQ(video.TextSegment(), c.segment);
        for (uint16_t i = 0; i < 4000; i += 2) ASSERT_EQ(memory.Word(c.segment, i), 0x0720) << i;
        for (uint8_t page = 0; page < 8; ++page) {
            CursorInfo cursor = video.GetCursor(page);
            EXPECT_EQ(cursor.row, 0);
            EXPECT_EQ(cursor.column, 0);
            EXPECT_EQ(cursor.startLine, c.start);
            EXPECT_EQ(cursor.endLine, c.end);
        }
        EXPECT_FALSE(video.CursorHidden());
        // The mode is also kept in the BIOS data area at 0040:0049h, where programs read it
        // directly.
        EXPECT_EQ(memory.Byte(0x40, 0x49), c.mode);
        VideoModeInfo info = video.GetMode();
        EXPECT_EQ(info.mode, c.mode);
        EXPECT_EQ(info.columns, 80);
        EXPECT_EQ(info.page, 0);
    }
}

TEST_F(VideoFixture, ModeSetWithBit7KeepsTheScreen) {
    FillScreen();
    // 83h is mode 3 with bit 7 set. The bit only asks to keep the screen and must not show up in
    // the mode reported afterwards.
    video.SetMode(0x83);
    EXPECT_EQ(Cell(3, 3), 0x1E00 | 'D');
    EXPECT_EQ(video.Mode(), 3);
}

TEST_F(VideoFixture, CursorHiddenByStartAfterEndOrBit5) {
    struct Case {
        uint8_t start, end;
        bool hidden;
    };
    for (Case c : {Case{15, 0, true}, Case{6, 7, false}, Case{0x0B, 0x0C, false},
                   Case{0x26, 7, true}, Case{7, 7, false}, Case{0, 15, false}}) {
        video.SetCursorShape(c.start, c.end);
        EXPECT_EQ(video.CursorHidden(), c.hidden)
            << static_cast<int>(c.start) << "," << static_cast<int>(c.end);
        CursorInfo cursor = video.GetCursor(0);
        // The shape reads back as it was set, with bit 5 included, so a program can save a hidden
        // cursor and restore it.
        EXPECT_EQ(cursor.startLine, c.start);
        EXPECT_EQ(cursor.endLine, c.end);
    }
}

TEST_F(VideoFixture, CursorPositionIsKeptPerPage) {
    video.SetCursorPosition(0, 24, 79);
    video.SetCursorPosition(3, 2, 5);
    EXPECT_EQ(video.GetCursor(0).row, 24);
    EXPECT_EQ(video.GetCursor(0).column, 79);
    EXPECT_EQ(video.GetCursor(3).row, 2);
    EXPECT_EQ(video.GetCursor(3).column, 5);
    // Page 0's position in the BIOS data area is a pair of bytes, column first and then row.
    EXPECT_EQ(memory.Byte(0x40, 0x50), 79);
    EXPECT_EQ(memory.Byte(0x40, 0x51), 24);
}

TEST_F(VideoFixture, ScrollMovesTheWindowAndFillsWithTheAttribute) {
    FillScreen();
    // Two lines up in rows 5 to 9, columns 10 to 20. Rows 7 to 9 land on 5 to 7, and rows 8 and 9
    // are blanked in attribute 70h.
    video.ScrollUp(2, 0x70, 5, 10, 9, 20);
    EXPECT_EQ(Cell(5, 10), 0x1E00 | 'H');  // row 7 moved up to 5
    EXPECT_EQ(Cell(7, 20), 0x1E00 | 'J');
    EXPECT_EQ(Cell(8, 10), 0x7020);
    EXPECT_EQ(Cell(9, 20), 0x7020);
    EXPECT_EQ(Cell(5, 9), 0x1E00 | 'F');  // outside the window
    EXPECT_EQ(Cell(5, 21), 0x1E00 | 'F');
    EXPECT_EQ(Cell(4, 10), 0x1E00 | 'E');
    EXPECT_EQ(Cell(10, 10), 0x1E00 | 'K');
}

TEST_F(VideoFixture, ScrollOfZeroLinesOrMoreThanTheWindowClearsIt) {
    // 0 is the BIOS way to ask for a clear window; 30 is more than the 25 rows and must do the
    // same without reading rows below the window.
    for (uint8_t lines : {0, 30}) {
        FillScreen();
        video.ScrollUp(lines, 0x07, 0, 0, 24, 79);
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) ASSERT_EQ(Cell(row, column), 0x0720);
    }
    FillScreen();
    video.ScrollUp(1, 0x07, 0, 0, 24, 79);
    EXPECT_EQ(Cell(0, 0), 0x1E00 | 'B');
    EXPECT_EQ(Cell(23, 79), 0x1E00 | 'Y');
    EXPECT_EQ(Cell(24, 0), 0x0720);
}

TEST_F(VideoFixture, WriteCharAttributeRepeatsWithoutMovingTheCursor) {
    video.SetCursorPosition(0, 3, 78);
    // Four copies from column 78 run past the end of the row: two fill columns 78 and 79, the
    // other two go to the start of row 4.
    video.WriteCharAttribute(0, 'x', 0x1F, 4);
    EXPECT_EQ(Cell(3, 77), 0x0720);
    EXPECT_EQ(Cell(3, 78), 0x1F78);
    EXPECT_EQ(Cell(3, 79), 0x1F78);
    EXPECT_EQ(Cell(4, 0), 0x1F78);
    EXPECT_EQ(Cell(4, 1), 0x1F78);
    EXPECT_EQ(Cell(4, 2), 0x0720);
    EXPECT_EQ(video.CursorRow(), 3);
    EXPECT_EQ(video.CursorColumn(), 78);
}

TEST_F(VideoFixture, TeletypeActsOnControlsAndKeepsAttributes) {
    // Only this cell gets attribute 70h. Teletype writes just the character, so 'A' gives 7041h
    // here while 'B' beside it keeps 07h.
    memory.SetWord(0xB800, 0, 0x7020);
    video.Teletype('A');
    video.Teletype('B');
    EXPECT_EQ(Cell(0, 0), 0x7041);
    EXPECT_EQ(Cell(0, 1), 0x0742);
    // Backspace moves from column 2 to 1 without erasing; 'C' then overwrites the 'B'.
    video.Teletype(8);
    video.Teletype('C');
    EXPECT_EQ(Cell(0, 1), 0x0743);
    int rung = 0;
    video.OnBell([&] { ++rung; });
    // The bell neither prints nor moves the cursor; it shows only in the callback and the counter.
    video.Teletype(7);
    EXPECT_EQ(video.CursorColumn(), 2);
    EXPECT_EQ(Cell(0, 2), 0x0720);
    EXPECT_EQ(rung, 1);
    EXPECT_EQ(video.Bells(), 1u);
    // Carriage return only resets the column and line feed only moves down, so it takes both to
    // reach the start of row 1.
    video.Teletype(13);
    video.Teletype(10);
    EXPECT_EQ(video.CursorRow(), 1);
    EXPECT_EQ(video.CursorColumn(), 0);
    video.Teletype(8);
    EXPECT_EQ(video.CursorColumn(), 0);  // no wrap back
    video.Teletype('x');
    // Tab goes to the next multiple of 8: from column 1 to 8, and from 8, already a stop, on to
    // 16.
    video.Teletype(9);
    EXPECT_EQ(video.CursorColumn(), 8);
    EXPECT_EQ(Cell(1, 7), 0x0720);
    video.Teletype(9);
    EXPECT_EQ(video.CursorColumn(), 16);
}

TEST_F(VideoFixture, TeletypeWrapsAndScrollsAtTheBottom) {
    video.SetCursorPosition(0, 24, 79);
    memory.SetWord(0xB800, (24 * 80 + 79) * 2, 0x1F20);
    // The last row's first cell also gets 1Fh. The row that scrolls in must still be 0720h, so its
    // attribute is taken neither from here nor from the cell just written.
    memory.SetWord(0xB800, (24 * 80) * 2, 0x1F20);
    memory.SetWord(0xB800, 0, 0x0741);  // row 0 scrolls away
    // Byte 160 is the start of row 1; its 'B' must arrive in row 0.
    memory.SetWord(0xB800, 2 * 80, 0x0742);
    // Written at the last cell, 'Z' wraps the cursor past row 24, so the screen scrolls and the
    // letter ends up in row 23.
    video.Teletype('Z');
    EXPECT_EQ(Cell(23, 79), 0x1F5A);
    EXPECT_EQ(Cell(0, 0), 0x0742);
    EXPECT_EQ(Cell(24, 0), 0x0720);
    EXPECT_EQ(video.CursorRow(), 24);
    EXPECT_EQ(video.CursorColumn(), 0);
}

TEST(VideoBiosAdapters, MonochromeMachinesStartInMode7AndMdaMemoryRepeats) {
    Memory memory;
    VideoBios video{memory, *ParseAdapterName("mda")};
    EXPECT_EQ(video.Mode(), 7);
    EXPECT_EQ(video.TextSegment(), 0xB000);
    // The card's 4 KB repeat through the segment: 3FFFh, 7FFFh and 0FFFh share their low 12 bits
    // and are therefore one byte.
    memory.SetByte(0xB000, 0x3FFF, 0x12);
    EXPECT_EQ(memory.Byte(0xB000, 0x7FFF), 0x12);
    EXPECT_EQ(memory.Byte(0xB000, 0x0FFF), 0x12);

    Memory herculesMemory;
    VideoBios hercules{herculesMemory, *ParseAdapterName("hercules")};
    herculesMemory.SetByte(0xB000, 0x3FFF, 0x12);
    EXPECT_NE(herculesMemory.Byte(0xB000, 0x7FFF), 0x12);

    Memory vgaMemory;
    VideoBios vgaWithMda{vgaMemory, *ParseAdapterName("vga+mda")};
    EXPECT_EQ(vgaWithMda.Mode(), 3);
    // A second display brings its own memory behaviour: the MDA's repeat is there although the
    // main adapter is a VGA.
    vgaMemory.SetByte(0xB000, 0x3FFF, 0x34);
    EXPECT_EQ(vgaMemory.Byte(0xB000, 0x7FFF), 0x34);
    EXPECT_EQ(vgaMemory.Word(0xB800, 0), 0x0720);  // colour memory is separate
}

TEST(VideoBiosAdapters, EgaInformationOnlyWhereTheBiosHasIt) {
    struct Case {
        const char* adapter;
        uint16_t bx;  // 55FFh: left as passed
    };
    for (Case c :
         {Case{"vga", 0x0003}, Case{"vga-mono", 0x0103}, Case{"ega", 0x0000},
          Case{"ega-mono", 0x55FF}, Case{"mcga", 0x55FF}, Case{"cga", 0x55FF}, Case{"mda", 0x55FF},
          Case{"hercules", 0x55FF}, Case{"none", 0x55FF}, Case{"dosbox-svga_s3", 0x0003},
          Case{"dosbox-ega", 0x0003}, Case{"dosbox-cga", 0x55FF}, Case{"dosbox-hercules", 0x55FF},
          Case{"dosbox-tandy", 0x55FF}}) {
        Memory memory;
        VideoBios video{memory, *ParseAdapterName(c.adapter)};
        // 55FFh goes in as a marker that none of the real answers equals, so finding it again
        // shows that the BIOS left BX alone.
        EXPECT_EQ(video.EgaInfo(0x55FF).bx, c.bx) << c.adapter;
    }
}

}  // namespace
