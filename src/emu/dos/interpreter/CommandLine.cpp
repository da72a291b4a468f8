/*
 * Splits and reshapes typed text with no state of its own, and prints finished lines through the
 * kernel. Command arguments pass through Words and then Operands, while program names and COPY's
 * source go through TypedPath before they are looked up.
 */
#include "emu/dos/interpreter/CommandLine.h"

#include "emu/dos/DosKernel.h"

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

std::string TrimLeading(std::string_view s) {
    size_t a = 0;
    while (a < s.size() && IsBlank(s[a])) ++a;
    return std::string(s.substr(a));
}

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (IsBlank(c) || c == ',' || c == ';' || c == '=') {
            // Runs of separators give no empty words: "A, B" yields "A" and "B". Operands relies
            // on this when it reads w[0].
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::vector<std::string> Operands(std::string_view s) {
    std::vector<std::string> operands;
    for (const auto& w : Words(s))
        if (w[0] != '/') operands.push_back(w);
    return operands;
}

std::string TypedPath(std::string_view typed) {
    std::string path = UpperCase(typed);
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string Extension(const std::string& name) {
    // The last dot counts, so "A.B.C" gives ".C". A dot in a directory would count too, so
    // FindProgram passes only the part after the last backslash or colon.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ShownPath(const DosPath& path) {
    return std::string(1, path.drive) + ":" + path.path;
}

void Line(DosKernel& dos, const std::string& text) {
    dos.Print(text);
    dos.Print("\r\n");
}
