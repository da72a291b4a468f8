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
    // Each line prefixed "vt3: ", but for a line that starts with a blank: a
    // command to paste, printed as it is.
    void Print(std::FILE* to) const;

  private:
    std::vector<std::string> lines_;
};

// `word` as one word for a POSIX shell: unchanged when it is plain, else in
// single quotes.
std::string ShellQuoted(const std::string& word);
