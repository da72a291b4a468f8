#include "frontend/EndSummary.h"

void EndSummary::Print(std::FILE* to) const {
    for (const std::string& line : lines_)
        std::fprintf(to, "%s%s\n", line.compare(0, 1, " ") == 0 ? "" : "vt3: ", line.c_str());
    std::fflush(to);
}

std::string ShellQuoted(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-+=/.,:@%") == std::string::npos;
    if (plain) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
