/*
 * Emulates a text display whose whole state sits in guest memory: mode, page and cursor fields in
 * segment 0040h, cells in the video segment. The services read those fields back at each call
 * instead of caching them, so a value the guest pokes there takes effect on the next call. The
 * constructor sets a first mode, which fills the fields the other services depend on. Teletype
 * output combines the rest: it reads the cursor, stores a character, scrolls when the last row
 * overflows and writes the cursor back.
 */
#include "emu/VideoBios.h"

#include <cstring>

namespace {

constexpr uint16_t Bda = 0x0040;
constexpr uint16_t ModeByte = 0x49, ColumnsWord = 0x4A, PageSizeWord = 0x4C, PageStartWord = 0x4E;
// The end line lies one byte below the start line, so the pair read as a word has the start line
// in its high byte.
constexpr uint16_t CursorPositions = 0x50, CursorEnd = 0x60, CursorStart = 0x61;
constexpr uint16_t ActivePage = 0x62, CrtcPort = 0x63, RowsByte = 0x84, CharHeight = 0x85;

// A space (20h) in the low byte and attribute 07h in the high one: in little-endian memory the
// character comes first, then its attribute.
constexpr uint16_t Blank = 0x0720;

}  // namespace

VideoBios::VideoBios(Memory& memory, const AdapterSetup& adapter)
    : memory_(memory), adapter_(adapter) {
    memory_.MirrorMonochromeMemory(MonoMemoryMirrored(adapter));
    SetMode(ProfileOf(adapter.primary).monochromeDisplay ? 7 : 3);
}

uint8_t VideoBios::Mode() const {
    return memory_.Byte(Bda, ModeByte);
}

uint16_t VideoBios::TextSegment() const {
    // An EGA on a monochrome display has only the monochrome memory, so its
    // colour text modes end up there too.
    if (Mode() == 7 || adapter_.primary == AdapterProfile::EgaMono) return 0xB000;
    return 0xB800;
}

uint8_t VideoBios::Columns() const {
    return static_cast<uint8_t>(memory_.Word(Bda, ColumnsWord));
}

// The page number is cut to 0-7, and the page size comes from the data area: page 2 in an
// 80-column mode starts at 2 * 1000h = 2000h.
uint16_t VideoBios::PageBase(uint8_t page) const {
    return static_cast<uint16_t>((page & 7) * memory_.Word(Bda, PageSizeWord));
}

// Bit 7 of the request keeps the screen contents: 83h sets mode 3 but leaves the cells as they
// were. The number is not checked; modes 0 and 1 get 40 columns and any other gets 80.
void VideoBios::SetMode(uint8_t request) {
    uint8_t mode = request & 0x7F;
    bool mono = mode == 7;
    uint8_t columns = mode <= 1 ? 40 : 80;
    memory_.SetByte(Bda, ModeByte, mode);
    memory_.SetWord(Bda, ColumnsWord, columns);
    memory_.SetWord(Bda, PageSizeWord, columns == 40 ? 0x0800 : 0x1000);
    memory_.SetWord(Bda, PageStartWord, 0);
    // Eight pages with two bytes each, so every page's cursor goes home.
    for (uint16_t i = 0; i < 16; ++i)
        memory_.SetByte(Bda, static_cast<uint16_t>(CursorPositions + i), 0);
    memory_.SetByte(Bda, CursorStart, mono ? 0x0B : 0x06);
    memory_.SetByte(Bda, CursorEnd, mono ? 0x0C : 0x07);
    memory_.SetByte(Bda, ActivePage, 0);
    memory_.SetWord(Bda, CrtcPort, mono ? 0x3B4 : 0x3D4);
    // The data area holds the number of the last row, 24, not the count of 25.
    memory_.SetByte(Bda, RowsByte, static_cast<uint8_t>(Rows() - 1));
    memory_.SetWord(Bda, CharHeight, mono ? 14 : 16);
    if (request & 0x80) return;
    // TextSegment reads the mode byte, so it must be asked after the new mode is stored; before
    // that it would pick the old mode's memory.
    uint16_t segment = TextSegment();
    // Mode 7 clears one page of 1000h bytes; the others clear 4000h bytes, which is four 80-column
    // pages or eight 40-column ones.
    uint16_t bytes = mono ? 0x1000 : 0x4000;
    for (uint16_t offset = 0; offset < bytes; offset += 2) memory_.SetWord(segment, offset, Blank);
}

void VideoBios::SetCursorShape(uint8_t startLine, uint8_t endLine) {
    memory_.SetByte(Bda, CursorStart, startLine);
    memory_.SetByte(Bda, CursorEnd, endLine);
}

void VideoBios::SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    // Each page has a column byte, then a row byte: page 3 uses 56h and 57h. Nothing clips the
    // position to the screen, so GetCursor can return a row or column beyond it.
    uint16_t at = static_cast<uint16_t>(CursorPositions + (page & 7) * 2);
    memory_.SetByte(Bda, at, column);
    memory_.SetByte(Bda, static_cast<uint16_t>(at + 1), row);
}

CursorInfo VideoBios::GetCursor(uint8_t page) const {
    uint16_t at = static_cast<uint16_t>(CursorPositions + (page & 7) * 2);
    return CursorInfo{memory_.Byte(Bda, static_cast<uint16_t>(at + 1)), memory_.Byte(Bda, at),
                      memory_.Byte(Bda, CursorStart), memory_.Byte(Bda, CursorEnd)};
}

bool VideoBios::CursorHidden() const {
    uint8_t start = memory_.Byte(Bda, CursorStart), end = memory_.Byte(Bda, CursorEnd);
    // Just the low five bits are scan lines. A start below the end, as in 6 and 7, is visible; a
    // start of 15 with an end of 0 is not.
    return (start & 0x20) || (start & 0x1F) > (end & 0x1F);
}

// Works on the active page, whichever page the caller last wrote to. The window is clipped to the
// screen at the bottom and right, and one that is then empty or inverted changes nothing.
void VideoBios::ScrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                         uint8_t bottom, uint8_t right) {
    uint8_t columns = Columns();
    if (bottom >= Rows()) bottom = static_cast<uint8_t>(Rows() - 1);
    if (right >= columns) right = static_cast<uint8_t>(columns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // Zero lines, or more than the window holds, blanks the whole window. This also keeps the row
    // counts below from going negative.
    if (lines == 0 || lines > height) lines = static_cast<uint8_t>(height);
    uint16_t segment = TextSegment();
    uint16_t base = PageBase(memory_.Byte(Bda, ActivePage));
    auto cell = [&](int row, int column) {
        return static_cast<uint16_t>(base + (row * columns + column) * 2);
    };
    // Bytes in one piece where they lie together (not across a mirrored or
    // wrapping edge): each line COPY shows scrolls the screen.
    auto together = [&](uint16_t offset, int count) -> uint8_t* {
        uint8_t* first = &memory_[Memory::Linear(segment, offset)];
        uint8_t* last =
            &memory_[Memory::Linear(segment, static_cast<uint16_t>(offset + count - 1))];
        // Null tells the caller that the range is split in host memory and must be handled cell by
        // cell.
        return last == first + count - 1 ? first : nullptr;
    };
    auto blank = [&](uint8_t* to, int count) {
        for (int at = 0; at < count; at += 2) {
            to[at] = 0x20;
            to[at + 1] = attribute;
        }
    };
    const int width = (right - left + 1) * 2;
    // Whole rows lie one after another: the window moves in one piece.
    if (left == 0 && right == columns - 1) {
        if (uint8_t* window = together(cell(top, 0), height * width)) {
            // Scrolling a full 80 x 25 screen by one line has a width of 160 bytes, so 24 * 160 =
            // 3840 bytes move up and the last 160 are blanked. Source and target overlap, hence
            // memmove.
            const int kept = (height - lines) * width;
            std::memmove(window, window + lines * width, static_cast<size_t>(kept));
            blank(window + kept, lines * width);
            return;
        }
    }
    auto bytes = [&](int row) { return together(cell(row, left), width); };
    // Rows go from top to bottom because each takes its content from a lower one; the other
    // direction would overwrite rows before they were copied.
    for (int row = top; row <= bottom; ++row) {
        int from = row + lines;
        uint8_t* to = bytes(row);
        uint8_t* source = from <= bottom ? bytes(from) : nullptr;
        if (to && source) {
            std::memmove(to, source, static_cast<size_t>(width));
            continue;
        }
        if (to && from > bottom) {
            blank(to, width);
            continue;
        }
        // Reached when the target or source row is split; going through guest addresses lets each
        // cell find its own place.
        for (int column = left; column <= right; ++column) {
            uint16_t value = from <= bottom ? memory_.Word(segment, cell(from, column))
                                            : static_cast<uint16_t>(attribute << 8 | 0x20);
            memory_.SetWord(segment, cell(row, column), value);
        }
    }
}

// The cursor stays where it is. A count that passes the right edge runs on into the next row,
// since the offset simply advances by one cell, and a count of 0 writes nothing.
void VideoBios::WriteCharAttribute(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count) {
    CursorInfo cursor = GetCursor(page);
    uint16_t segment = TextSegment();
    uint16_t offset =
        static_cast<uint16_t>(PageBase(page) + (cursor.row * Columns() + cursor.column) * 2);
    for (uint16_t i = 0; i < count; ++i, offset = static_cast<uint16_t>(offset + 2))
        memory_.SetWord(segment, offset, static_cast<uint16_t>(attribute << 8 | ch));
}

VideoModeInfo VideoBios::GetMode() const {
    return VideoModeInfo{Mode(), Columns(), memory_.Byte(Bda, ActivePage)};
}

EgaInformation VideoBios::EgaInfo(uint16_t bx) const {
    const MachineProfile& profile = ProfileOf(adapter_.primary);
    // Without the service BX comes back unchanged, so a program that asked with BL=10h still finds
    // 10h there and concludes that no EGA is present.
    if (!profile.egaService) return EgaInformation{bx, 0};
    return EgaInformation{static_cast<uint16_t>(profile.egaBh << 8 | profile.egaBl), profile.egaCx};
}

void VideoBios::Teletype(uint8_t ch) {
    uint8_t page = memory_.Byte(Bda, ActivePage);
    CursorInfo cursor = GetCursor(page);
    uint8_t row = cursor.row, column = cursor.column, columns = Columns();
    uint16_t segment = TextSegment();
    auto offsetOf = [&](uint8_t r, uint8_t c) {
        return static_cast<uint16_t>(PageBase(page) + (r * columns + c) * 2);
    };
    auto lineFeed = [&] {
        // On the last row the row number stays put, because the scroll moves the text up beneath
        // it.
        if (row + 1 < Rows()) {
            ++row;
            return;
        }
        // New lines come in light grey on black in text modes, whatever the
        // screen showed, as in DOSBox.
        ScrollUp(1, 0x07, 0, 0, static_cast<uint8_t>(Rows() - 1),
                 static_cast<uint8_t>(columns - 1));
    };
    switch (ch) {
        case 7:
            ++bells_;
            if (onBell_) onBell_();
            return;
        case 8:
            // Backspace just moves the cursor; the character there is kept, and column 0 is a
            // stop.
            if (column > 0) --column;
            break;
        case 13:
            column = 0;
            break;
        case 10:
            lineFeed();
            break;
        case 9:
            // Tabs become blanks up to the next multiple of 8 columns.
            do Teletype(' ');
            while (GetCursor(page).column % 8);
            // The nested calls have already stored the cursor. Falling through to the end would
            // put back the position from before the tab. From column 5, three blanks lead to
            // column 8; from column 8, eight lead to 16.
            return;
        default:
            memory_.SetByte(segment, offsetOf(row, column), ch);
            // The wrap happens at once: a character in the last column moves the cursor to the
            // next row, and on the bottom row it scrolls the screen.
            if (++column >= columns) {
                column = 0;
                lineFeed();
            }
            break;
    }
    SetCursorPosition(page, row, column);
}

// Reads 80 * 25 * 2 bytes from offset 0 whatever page is active. The size does not follow the
// column count, so in a 40-column mode the cells run on past the 2000 bytes of its first page.
std::array<uint8_t, 4000> VideoBios::Screen() const {
    std::array<uint8_t, 4000> cells;
    uint16_t segment = TextSegment();
    for (uint16_t i = 0; i < cells.size(); ++i) cells[i] = memory_.Byte(segment, i);
    return cells;
}
