/*
 * Turns screen cells into strings by passing each character byte to the append callback and
 * skipping the attributes; the whole-screen text is built from the single-row reading.
 */
#include "emu/ScreenCells.h"

void AppendCode(std::string& out, uint8_t code) {
    out += static_cast<char>(code);
}

std::string ScreenRow(const uint8_t* cells, int row, Blanks blanks, AppendCell append) {
    int end = ScreenColumns;
    // Only the character byte counts, so a coloured blank is cut too, and a blank row becomes an
    // empty string.
    if (blanks == Blanks::Cut)
        while (end > 0 && (cells[(row * ScreenColumns + end - 1) * 2] == ' ' ||
                           cells[(row * ScreenColumns + end - 1) * 2] == 0))
            --end;
    std::string text;
    for (int column = 0; column < end; ++column)
        append(text, cells[(row * ScreenColumns + column) * 2]);
    return text;
}

std::string ScreenCellsText(const uint8_t* cells, Blanks blanks, AppendCell append) {
    std::string text;
    for (int row = 0; row < ScreenRows; ++row) text += ScreenRow(cells, row, blanks, append) + "\n";
    return text;
}
