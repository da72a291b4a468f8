// The DOS path normaliser: the first line is the current directory of
// drive C, the rest the text to normalise. Whatever the text, an accepted
// path stays at or below the root (and below the current directory unless
// it climbs out with ".."), is upper case and is made of 8.3 names, and
// normalising it again changes nothing.
#include <cstdlib>
#include <string>

#include "emu/dos/DosPath.h"
#include "support/FuzzMachine.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

void CheckPath(const DosPath& p, bool wildcards) {
    Require(p.drive >= 'A' && p.drive <= 'Z');
    Require(!p.path.empty() && p.path[0] == '\\');
    Require(p.path == UpperCase(p.path));
    if (p.path == "\\") return;
    Require(p.path.back() != '\\');
    auto parts = SplitPath(p.path);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        Require(part != "." && part != "..");
        bool last = i + 1 == parts.size();
        if (last && wildcards && HasWildcards(part)) {
            Require(ShortName(part, true) == part);
        } else {
            Require(IsValidShortName(part));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view currentText = TakeUntil(rest, '\n');
    std::string current = NormaliseVolumePath(currentText).value_or("\\");
    Require(current[0] == '\\');
    auto currentOf = [&](char d) -> std::optional<std::string> {
        if (d == 'C') return current;
        if (d == 'A') return std::string("\\");
        return std::nullopt;
    };
    for (bool wildcards : {false, true}) {
        DosPath p = NormaliseDosPath(rest, 'C', currentOf, wildcards);
        if (p.error) continue;
        CheckPath(p, wildcards);
        // Without "..", a relative name on drive C stays within its current directory.
        const bool relative = !rest.empty() && rest[0] != '\\' && rest[0] != '/' &&
                              !(rest.size() >= 2 && rest[1] == ':');
        if (relative && rest.find("..") == std::string_view::npos)
            Require(p.path == current || p.path.rfind(JoinPath(current, ""), 0) == 0);
        // The normalised form, typed again with its drive, is a fixed point.
        DosPath again =
            NormaliseDosPath(std::string(1, p.drive) + ":" + p.path, 'A', currentOf, wildcards);
        Require(again.error == 0 && again.drive == p.drive && again.path == p.path);
    }
    // The 8.3 helpers take any text.
    std::string text(rest);
    (void)MatchesPattern(text, currentText);
    (void)FcbForm(text);
    return 0;
}
