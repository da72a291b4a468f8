/*
 * Prints the collected closing lines, fitted to the terminal's width where there is one, and
 * quotes words for a shell. The width is asked once per printing, and 0 turns wrapping off.
 */
#include "frontend/EndSummary.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Columns a UTF-8 text takes: one per character.
size_t Columns(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and add nothing: é, the bytes C3h A9h,
    // counts 1.
    size_t columns = 0;
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
    return columns;
}

}  // namespace

// A failed query gives 0 as well.
size_t TerminalWidth(std::FILE* to) {
    const int fd = fileno(to);
    struct winsize size {};
    if (fd < 0 || !isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

std::string WrapWords(const std::string& text, size_t width, const std::string& indent) {
    if (width == 0) return text + "\n";
    std::string out, line;
    size_t from = 0;
    for (;;) {
        const size_t blank = std::min(text.find(' ', from), text.size());
        const std::string word = text.substr(from, blank - from);
        const std::string joined = line.empty() ? word : line + " " + word;
        const std::string start = out.empty() ? "" : indent;
        // The first word of a line is taken whatever its width, and the empty word between two
        // blanks never breaks. "vt3: one two" at width 9 breaks before "two", since 12 columns are
        // too many.
        if (!line.empty() && !word.empty() && Columns(start + joined) > width) {
            out += start + line + "\n";
            line = word;
        } else {
            line = joined;
        }
        if (blank == text.size()) break;
        from = blank + 1;
    }
    return out + (out.empty() ? "" : indent) + line + "\n";
}

void EndSummary::Print(std::FILE* to) const {
    const size_t width = TerminalWidth(to);
    // An empty line does not count as starting with a blank, so it still gets the prefix. The
    // indent is as wide as that prefix.
    for (const std::string& line : lines_)
        std::fputs(line.compare(0, 1, " ") == 0 ? (line + "\n").c_str()
                                                : WrapWords("vt3: " + line, width, "     ").c_str(),
                   to);
    std::fflush(to);
}

std::string ShellQuoted(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-+=/.,:@%") == std::string::npos;
    if (plain) return word;
    std::string out = "'";
    // A quote cannot stand inside single quotes, so they are closed, an escaped quote is put in
    // and they open again: don't becomes 'don'\''t'. An empty word becomes ''.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
