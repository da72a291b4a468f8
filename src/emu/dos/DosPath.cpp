/*
 * Reduces DOS path text to one canonical form, a drive letter and an absolute upper-case 8.3 path,
 * and matches names against wildcard patterns. NormaliseDosPath takes the drive's current
 * directory as a list of components, applies the text's pieces to that list through ShortName, and
 * joins what is left. The splitting helpers at the end look for backslashes alone, so slashes have
 * to be converted before they are used. Long names are treated in two ways: ShortName cuts what a
 * program typed, while DosNameOfHost refuses a host name that would need cutting.
 */
#include "emu/dos/DosPath.h"

namespace {

// Each character's verdict, looked up once: a directory's every name goes
// through this.
struct Refusals {
    bool refused[256] = {};
    constexpr Refusals() {
        for (int c = 0; c < 0x20; ++c) refused[c] = true;
        // The dot, the blank, * and ? are missing here because their verdict depends on position
        // or on the caller, which tests them itself.
        for (char bad : std::string_view("\"+,/:;<=>[\\]|"))
            refused[static_cast<unsigned char>(bad)] = true;
    }
};
constexpr Refusals refusals;

// Takes an unsigned char so that bytes from 80h up index the table's upper half instead of
// becoming negative.
bool RefusedCharacter(unsigned char c, bool wildcards) {
    if (c == '*' || c == '?') return !wildcards;
    return refusals.refused[c];
}

}  // namespace

std::string FcbForm(std::string_view text) {
    std::string out(11, ' ');
    size_t dot = text.find('.');
    std::string_view name = text.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    auto fill = [&](std::string_view part, size_t start, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j) out[start + j] = '?';
                return;
            }
            out[start + i] = part[i];
        }
    };
    fill(name, 0, 8);
    fill(ext, 8, 3);
    return out;
}

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Only a to z change; bytes from 80h up pass through whatever the locale.
std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::optional<std::string> ShortName(std::string_view component, bool wildcards) {
    std::string text = UpperCase(component);
    size_t dot = text.find('.');
    std::string name = text.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (ext.find('.') != std::string::npos) return std::nullopt;
    // Checked before the cut, so a refused character past the eighth position still refuses the
    // name.
    for (unsigned char c : name + ext)
        if (RefusedCharacter(c, wildcards)) return std::nullopt;
    // Cutting can expose a blank, so trimming comes second: "ABCDEFG HI" is cut to "ABCDEFG " and
    // ends as "ABCDEFG".
    name = TrimTrailingBlanks(name.substr(0, 8));
    ext = TrimTrailingBlanks(ext.substr(0, 3));
    if (name.empty() || name[0] == ' ') return std::nullopt;
    return ext.empty() ? name : name + "." + ext;
}

bool IsValidShortName(std::string_view hostName) {
    std::string dosName;
    return DosNameOfHost(hostName, dosName);
}

// One pass, no copies beyond the name itself: a directory of many names
// computes this for each of them.
bool DosNameOfHost(std::string_view hostName, std::string& dosName) {
    const size_t dot = hostName.find('.');
    const size_t base = dot == std::string_view::npos ? hostName.size() : dot;
    const size_t ext = dot == std::string_view::npos ? 0 : hostName.size() - dot - 1;
    // "." and "..", a leading blank, a dot with nothing after it, and what
    // 8.3 would cut or trim are not names DOS could have made.
    if (base == 0 || base > 8 || ext > 3 || (dot != std::string_view::npos && ext == 0))
        return false;
    // The test above has ruled out an empty base, which keeps both indexes in range.
    if (hostName[0] == ' ' || hostName[base - 1] == ' ' || (ext && hostName.back() == ' '))
        return false;
    // From here a false return can leave a half-converted name behind, so `dosName` counts only
    // after true.
    dosName.assign(hostName);
    for (size_t i = 0; i < dosName.size(); ++i) {
        char& c = dosName[i];
        if (i == dot) continue;
        if (c == '.' || RefusedCharacter(static_cast<unsigned char>(c), false)) return false;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return true;
}

DosPath NormaliseDosPath(std::string_view text, char currentDrive,
                         const CurrentDirectoryOf& currentDirectory, bool wildcards) {
    DosPath result;
    std::string rest = UpperCase(text);
    for (char& c : rest)
        if (c == '/') c = '\\';
    result.drive = currentDrive;
    if (rest.size() >= 2 && rest[1] == ':') {
        result.drive = rest[0];
        rest = rest.substr(2);
        if (result.drive < 'A' || result.drive > 'Z') {
            result.error = DosError::InvalidDrive;
            return result;
        }
    }
    // Asked even for an absolute path, since this is also the test that the drive exists.
    auto current = currentDirectory(result.drive);
    if (!current) {
        result.error = DosError::InvalidDrive;
        return result;
    }
    // Empty text is refused, but "C:" also leaves nothing in `rest` and stands for that drive's
    // current directory.
    if (rest.empty() && text.size() < 2) {
        result.error = DosError::PathNotFound;
        return result;
    }
    std::vector<std::string> parts;
    if (rest.empty() || rest[0] != '\\') parts = SplitPath(*current);

    std::vector<std::string> pieces;
    size_t start = 0;
    // The <= yields a final empty piece after a trailing backslash. With wildcards admitted,
    // "*.DAT" passes but "*.DAT\" is refused, because its pattern is no longer the last piece.
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        pieces.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            // Purely textual: "NONE\..\X" drops NONE without asking whether it exists.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        bool last = i + 1 == pieces.size();
        auto name = ShortName(piece, wildcards && last);
        if (!name) {
            result.error = DosError::PathNotFound;
            return result;
        }
        parts.push_back(*name);
    }
    result.path = "\\";
    for (size_t i = 0; i < parts.size(); ++i) result.path += (i ? "\\" : "") + parts[i];
    // DOSBox refuses a longer path as "path not found", whatever the call.
    if (result.path.size() > DosPathLimit) {
        result.path.clear();
        result.error = DosError::PathNotFound;
    }
    return result;
}

// The added backslash keeps the current directory out of it and stops "C:" from being read as a
// drive; the colon is then refused as a character.
std::optional<std::string> NormaliseVolumePath(std::string_view text) {
    std::string absolute = "\\" + std::string(text);
    DosPath p =
        NormaliseDosPath(absolute, 'C', [](char) { return std::optional<std::string>("\\"); });
    if (p.error) return std::nullopt;
    return p.path;
}

bool HasWildcards(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    return MatchesFcbPattern(name, FcbForm(UpperCase(pattern)));
}

// `fcbPattern` must hold 11 upper-case characters. Only the first eight and three characters of
// the name's parts are compared, so a longer name could match by its beginning.
bool MatchesFcbPattern(std::string_view name, std::string_view fcbPattern) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const size_t dot = name.find('.');
    const size_t base = dot == std::string_view::npos ? name.size() : dot;
    for (size_t i = 0; i < 8; ++i) {
        const char c = i < base ? upper(name[i]) : ' ';
        if (fcbPattern[i] != '?' && fcbPattern[i] != c) return false;
    }
    const size_t ext = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    for (size_t i = 0; i < 3; ++i) {
        const char c = i < ext ? upper(name[dot + 1 + i]) : ' ';
        if (fcbPattern[8 + i] != '?' && fcbPattern[8 + i] != c) return false;
    }
    return true;
}

// Empty parts are dropped, so the root "\" gives an empty list.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The root already ends in a backslash, and a second one would break the canonical form.
std::string JoinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '\\') return directory + name;
    return directory + "\\" + name;
}

std::string ParentPath(const std::string& path) {
    size_t slash = path.rfind('\\');
    // A slash at position 0 means the parent is the root, where the substr below would return an
    // empty string.
    if (slash == std::string::npos || slash == 0) return "\\";
    return path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
