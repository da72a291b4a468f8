/*
 * Recognises the error report on the last screen and explains it in words. StoppedAtErrorScreen
 * works upwards from the cursor, splits the report line into error text and file number, and finds
 * the error by comparing the text with ErrorText. ExplainErrorScreenStop then uses the number
 * found as an index into Meanings, whose order must follow the error numbers.
 */
#include "frontend/ErrorScreenStop.h"

#include "system/ErrorReport.h"

namespace {

std::string RowText(const ScreenView& view, int row) {
    std::string text;
    for (int column = 0; column < ScreenColumns; ++column)
        text += static_cast<char>(view.cells[(row * ScreenColumns + column) * 2]);
    // The length 2 is needed: without it the string would end at the NUL, and trailing cells
    // holding 00h would not be trimmed.
    const size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// What each error number means, the file's name standing for "%".
constexpr const char* Meanings[] = {
    "",
    "% ended before the program had read all it needs from it (it is empty or cut short)",
    "the disk is full",
    "% was not found",
    "% was not open",
    "% is not a name DOS takes",
    "a file number was wrong",
    "% was open for writing only",
    "% was open for reading only",
    "a place in % could not be reached",
    "the disk could not be read or written",
    "a directory on the way to % was not found",
    "there was not enough memory",
    "DOS denied access to % (a read-only file, or a directory under its name)",
    "% was already open",
    "DOS had no room for another open file",
    "a lock could not be made",
    "% could not be read or written as a whole (a disk image cut short, or a failing disk)",
};

}  // namespace

std::optional<ErrorScreenStop> StoppedAtErrorScreen(const ScreenView& view) {
    // The prompt is expected one row above the cursor and the report two rows above, so a cursor
    // on row 0 or 1 cannot match.
    const int row = view.cursorRow;
    if (row < 2 || row >= ScreenRows || RowText(view, row - 1) != "(C)ontinue or (S)top?")
        return std::nullopt;
    ErrorScreenStop stop;
    stop.reportLine = RowText(view, row - 2);
    std::string rest = stop.reportLine;
    const std::string filePart = " in File #";
    // "End of File Error in File #001" gives file 1 and leaves "End of File Error" to compare; a
    // report without this part keeps file 0.
    if (rest.size() > filePart.size() + 3 &&
        rest.compare(rest.size() - 3 - filePart.size(), filePart.size(), filePart) == 0) {
        const std::string digits = rest.substr(rest.size() - 3);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        stop.file = std::stoi(digits);
        rest.erase(rest.size() - 3 - filePart.size());
    }
    for (uint8_t n = EndOfFile; n <= FatalNetwork; ++n)
        if (rest == std::string(ErrorText(n)) + " Error") stop.error = n;
    if (stop.error == 0) return std::nullopt;
    return stop;
}

std::string ExplainErrorScreenStop(const ErrorScreenStop& stop, const std::string& fileNamed) {
    std::string meaning = Meanings[stop.error];
    const std::string file = stop.file && !fileNamed.empty() ? fileNamed : "a file";
    for (size_t at; (at = meaning.find('%')) != std::string::npos;) meaning.replace(at, 1, file);
    return "The program stopped at its error screen (\"" + stop.reportLine +
           "\", answered S): " + meaning + ".";
}
