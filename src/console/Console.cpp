/*
 * Writes text inside a window of the screen and reads keys and edited lines, sharing window,
 * attribute, column count and line limit through the global Con. WriteChar goes through the BIOS,
 * while WriteText stores straight into video memory when directOutput is on. Both roads move a
 * local cursor copy with the same helpers and place it at the end. ConfigureConsoleForActiveMode
 * or SetScreenMode sets up the state that later output relies on.
 */
#include "console/Console.h"

#include "flow/State.h"
#include "pc/Machine.h"

ConsoleState Con;

namespace {
constexpr uint8_t Page = 0;
constexpr uint16_t EquipmentByte = 0x0410;

struct Cursor {
    uint8_t row, column;
};

Cursor ReadCursor() {
    CursorInfo info = Pc().VideoGetCursor(Page);
    return {info.row, info.column};
}

void PlaceCursor(Cursor at) {
    Pc().VideoSetCursorPosition(Page, at.row, at.column);
}

bool InWindow(Cursor at) {
    return at.row >= Con.windowTop && at.row <= Con.windowBottom && at.column >= Con.windowLeft &&
           at.column <= Con.windowRight;
}

void ScrollWindow(uint8_t lines) {
    Pc().VideoScrollUp(lines, Con.TextAttribute, Con.windowTop, Con.windowLeft, Con.windowBottom,
                       Con.windowRight);
}

void CarriageReturn(Cursor& at) {
    // A cursor outside the window returns to the screen's left edge, not the window's.
    at.column = InWindow(at) ? Con.windowLeft : 0;
    Con.columnCount = 0;
}

void LineFeed(Cursor& at) {
    // Only the window's bottom row scrolls; from there the cursor stays on its row while the text
    // moves up.
    if (at.row == Con.windowBottom)
        ScrollWindow(1);
    else
        ++at.row;
}

// At the left column this wraps to the right end of the row above; in the window's top left corner
// it does nothing.
void Backspace(Cursor& at) {
    if (at.column != Con.windowLeft)
        --at.column;
    else if (at.row > Con.windowTop) {
        --at.row;
        at.column = Con.windowRight;
    }
}

// After a character has been stored under the cursor: the right column
// breaks the line at once, so the bottom right cell is only reached by
// scrolling.
void StepAfterStore(Cursor& at) {
    if (at.column == Con.windowRight) {
        CarriageReturn(at);
        LineFeed(at);
        at.column = 0;
    } else {
        ++at.column;
    }
}

bool MonochromeOnly() {
    // The low byte is FFh both for a plain monochrome adapter (00FFh) and when none was found
    // (FFFFh); 03h is a lone Hercules card.
    uint8_t low = static_cast<uint8_t>(State.AdapterCode);
    return low == 0xFF || low == 0x03;
}

// Writes the text straight into video memory, with one cursor read and one
// cursor placement for the whole text.
void StoreText(const char* bytes, uint16_t length) {
    Machine& pc = Pc();
    Cursor at = ReadCursor();
    for (uint16_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(bytes[i]);
        switch (c) {
            case 13:
                CarriageReturn(at);
                break;
            case 10:
                LineFeed(at);
                break;
            case 8:
                Backspace(at);
                --Con.columnCount;
                break;
            // Code 7 also lands here and is stored as a visible cell, whereas WriteChar sounds the
            // bell for it.
            default: {
                // Each cell is a character byte followed by its attribute, 80 cells to a row: row
                // 1, column 5 gives offset 170, with the attribute at 171.
                uint16_t cell = static_cast<uint16_t>((at.row * 80 + at.column) * 2);
                pc.PokeByte(Con.videoSegment, cell, c);
                pc.PokeByte(Con.videoSegment, static_cast<uint16_t>(cell + 1), Con.TextAttribute);
                ++Con.columnCount;
                StepAfterStore(at);
            }
        }
    }
    PlaceCursor(at);
}

void WriteBytes(const char* bytes, uint16_t length) {
    if (Con.directOutput) {
        StoreText(bytes, length);
        return;
    }
    for (uint16_t i = 0; i < length; ++i) WriteChar(static_cast<uint8_t>(bytes[i]));
}

void ReadCursorShape() {
    CursorInfo info = Pc().VideoGetCursor(Page);
    Con.cursorStart = info.startLine;
    Con.cursorEnd = info.endLine;
}

void FullScreenWindow(uint8_t right) {
    Con.windowTop = 0;
    Con.windowLeft = 0;
    Con.windowBottom = 24;
    Con.windowRight = right;
}

// Stepping back, writing a blank and stepping back again wipes the last character. The length is
// not checked here, so callers must make sure the line is not empty.
void BackspaceEntry(Text& line) {
    WriteChar(8);
    WriteChar(32);
    WriteChar(8);
    --line.length;
    line.bytes[line.length] = 0;
}
}  // namespace

void ConfigureConsoleForActiveMode() {
    VideoModeInfo info = Pc().VideoGetMode();
    // Bit 7 only tells that the mode was set without clearing memory, so it is dropped before the
    // comparison with 7.
    Con.activeMode = info.mode & 0x7F;
    Con.videoSegment = Con.activeMode == 7 ? 0xB000 : 0xB800;
    FullScreenWindow(info.columns ? static_cast<uint8_t>(info.columns - 1) : 79);
    Con.TextAttribute = 0x07;
    Con.foreground = 7;
    Con.background = 0;
    Con.columnCount = 0;
    ReadCursorShape();
    Con.cursorVisible = 0;
    Con.directOutput = false;
}

void SetScreenMode(uint16_t request) {
    Machine& pc = Pc();
    uint8_t low = static_cast<uint8_t>(State.AdapterCode);
    uint8_t mode = MonochromeOnly() ? 7 : 3;
    // With two displays the BIOS follows the equipment byte to the one that
    // belongs to the mode.
    if (low > 0x0F) {
        uint8_t equipment = pc.PeekByte(0x0000, EquipmentByte);
        // Bits 4 and 5 name the initial display and the others are kept: 61h becomes 71h for mode
        // 7.
        equipment = static_cast<uint8_t>((equipment & ~0x30) | (mode == 7 ? 0x30 : 0x20));
        pc.PokeByte(0x0000, EquipmentByte, equipment);
    }
    pc.VideoFunction51(0);
    pc.VideoSetMode(mode);

    Con.videoSegment = (mode == 7 || State.AdapterKind == 2) ? 0xB000 : 0xB800;
    FullScreenWindow(79);
    Con.columnCount = 0;
    SetForeground(7);
    SetBackground(0);
    // Request 11 keeps text output on the BIOS road, except on monochrome-only machines, which
    // store directly whatever the request.
    Con.directOutput = request != 11 || MonochromeOnly();
    // Read after the mode change, since setting a mode can alter the shape.
    ReadCursorShape();
    if (Con.cursorVisible) pc.VideoSetCursorShape(Con.cursorStart, Con.cursorEnd);
}

// Hiding sets a start line beyond the end line but leaves the saved shape in Con, so showing the
// cursor can restore it.
void SetCursorVisible(uint16_t flag) {
    Con.cursorVisible = flag != 0;
    if (flag == 0)
        Pc().VideoSetCursorShape(15, 0);
    else
        Pc().VideoSetCursorShape(Con.cursorStart & 0x1F, Con.cursorEnd & 0x1F);
}

void MoveCursor(uint16_t row, uint16_t column) {
    Pc().VideoSetCursorPosition(Page, static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    Con.columnCount = static_cast<uint8_t>(column);
}

// Below 16 only the low half of the attribute changes: 17h with 14 gives 1Eh. From 16 up the value
// replaces the whole attribute.
void SetForeground(uint16_t value) {
    Con.foreground = static_cast<uint8_t>(value);
    if (value < 16)
        Con.TextAttribute = static_cast<uint8_t>((Con.TextAttribute & 0xF0) | value);
    else
        Con.TextAttribute = static_cast<uint8_t>(value);
}

void SetBackground(uint16_t value) {
    Con.background = static_cast<uint8_t>(value);
    // The colour goes into the high half: 07h with 1 gives 17h.
    if (value < 16)
        Con.TextAttribute = static_cast<uint8_t>((value << 4) | (Con.TextAttribute & 0x0F));
    else
        Con.TextAttribute = static_cast<uint8_t>(value);
}

void ClearWindow() {
    // Scrolling by 0 lines is the BIOS way to blank the whole window.
    ScrollWindow(0);
    PlaceCursor({Con.windowTop, Con.windowLeft});
    Con.columnCount = Con.windowLeft;
}

void WriteChar(uint8_t c) {
    Machine& pc = Pc();
    Cursor at = ReadCursor();
    switch (c) {
        case 7:
            pc.DosDisplayOutput(7);  // DOS sounds the bell; the cursor stays
            ++Con.columnCount;
            return;
        case 13:
            CarriageReturn(at);
            break;
        case 10:
            LineFeed(at);
            break;
        case 8:
            Backspace(at);
            break;
        default:
            // Writes one copy without moving the cursor, so the step and PlaceCursor below have to
            // do it.
            pc.VideoWriteCharAttribute(Page, c, Con.TextAttribute, 1);
            ++Con.columnCount;
            StepAfterStore(at);
    }
    PlaceCursor(at);
}

void WriteText(const Text& text) {
    WriteBytes(text.Chars(), text.length);
}

void WriteText(const char* text) {
    // Stops at 255 characters even if no terminating zero has come by then.
    uint16_t length = 0;
    while (length < 255 && text[length]) ++length;
    WriteBytes(text, length);
}

void NewLine() {
    WriteChar(13);
    WriteChar(10);
}

void AdvanceToColumn(uint16_t n) {
    // Signed arithmetic lets a column already passed give a negative count and so no blanks. The
    // number is fixed beforehand because WriteChar changes columnCount.
    int32_t blanks = int32_t{n} + Con.windowLeft - Con.columnCount;
    for (; blanks > 0; --blanks) WriteChar(32);
}

void ReadKeyNoWait(Text& key) {
    key.Clear();
    ConsoleInput in = Pc().DosDirectConsoleInput();
    if (!in.available) return;
    key.Append(static_cast<char>(in.ch));
    // An extended key arrives as a 0 followed by its scan code, so the second byte is fetched at
    // once and not left for the next call.
    if (in.ch == 0) key.Append(static_cast<char>(Pc().DosDirectConsoleInput().ch));
}

uint8_t WaitKey() {
    uint8_t c = Pc().DosDirectCharInput();
    if (c != 0) return c;
    uint8_t scan = Pc().DosDirectConsoleInput().ch;
    if (scan == 0x4B) return 8;   // left arrow edits like Backspace
    if (scan == 0x4D) return 32;  // right arrow enters a blank
    // Other extended keys move up by 128: scan code 3Bh returns BBh. The sum wraps, so scan code
    // 80h returns 0, which ReadLine ignores.
    return static_cast<uint8_t>(scan + 128);
}

void SetLineLimit(uint16_t n) {
    uint8_t limit = static_cast<uint8_t>(n);
    // Only the low byte counts, and 0 becomes 1, so 256 also gives a limit of 1.
    Con.lineLimit = limit == 0 ? 1 : limit;
}

const Text& ReadLine(const Text& prompt) {
    // The prompt is written before the line is cleared, so it may be Con.line itself.
    WriteText(prompt);
    Text& line = Con.line;
    line.Clear();
    // `room` plus the line's length stays equal to the limit: each accepted key takes one from
    // `room` and each erased one gives it back.
    uint8_t room = Con.lineLimit;
    for (;;) {
        uint8_t key = WaitKey();
        if (key == 13 || key == 3) break;  // Ctrl+C ends the entry like Enter
        if (key == 0) continue;
        if (key == 8) {
            if (line.length > 0) {
                BackspaceEntry(line);
                ++room;
            }
        } else if (key == 24) {
            while (line.length > 0) {
                BackspaceEntry(line);
                ++room;
            }
        } else if (room == 0) {
            WriteChar(7);
        } else {
            line.Append(static_cast<char>(key));
            WriteChar(key);
            --room;
        }
    }
    NewLine();
    // A limit holds for one entry only, so SetLineLimit must be called again before the next. The
    // returned reference is to Con.line, which the next ReadLine overwrites.
    Con.lineLimit = 255;
    return line;
}
