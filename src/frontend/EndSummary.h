// The few plain lines vt3 prints once it has given the terminal back: what
// became of the DOS programs, where an installation put the game and how to
// start it again. Any part of the front end adds its lines; they are printed
// in the order added.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class EndSummary {
  public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    // Each line prefixed "vt3: " and, on a terminal, broken at blanks to its
    // width; but a line that starts with a blank, a command to paste, is
    // printed as it is.
    void Print(std::FILE* to) const;

  private:
    std::vector<std::string> lines_;
};

// The width of the terminal `to` writes to, or 0 when it writes elsewhere.
size_t TerminalWidth(std::FILE* to);

// `text` broken at blanks into lines of at most `width` columns (a longer
// word stands alone), each ended with a newline, the lines after the first
// starting with `indent`; width 0: one line.
std::string WrapWords(const std::string& text, size_t width, const std::string& indent);

// `word` as one word for a POSIX shell: unchanged when it is plain, else in
// single quotes.
std::string ShellQuoted(const std::string& word);
