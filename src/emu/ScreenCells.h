// The 80 x 25 text screen's cells (4000 bytes: character, attribute) read
// as text: the one reading the tests and the front end's snapshots share.
#pragma once

#include <stdint.h>

#include <string>

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
inline constexpr int ScreenBytes = ScreenColumns * ScreenRows * 2;

// Whether a row's trailing blanks (and NULs) are kept or cut.
enum class Blanks { Kept, Cut };

// How one character code is written out: by default as that byte; the
// front end writes the PC's glyph in UTF-8.
using AppendCell = void (*)(std::string& out, uint8_t code);
void AppendCode(std::string& out, uint8_t code);

// One row (0 to 24).
std::string ScreenRow(const uint8_t* cells, int row, Blanks blanks = Blanks::Kept,
                      AppendCell append = AppendCode);
// All 25 rows, each ended by '\n'.
std::string ScreenCellsText(const uint8_t* cells, Blanks blanks = Blanks::Kept,
                            AppendCell append = AppendCode);
