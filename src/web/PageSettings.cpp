#include "web/PageSettings.h"

#include <cctype>

#include "frontend/DriveSettings.h"
#include "frontend/KeyNotation.h"
#include "frontend/SettingWords.h"

namespace {

[[noreturn]] void Bad(const std::string& name, const std::string& value, const std::string& why) {
    throw SettingError(name + ": " + why + " (\"" + value + "\")");
}

char Letter(const std::string& name, const std::string& value, const std::string& letters) {
    if (value.size() < 3 || value[1] != '=') Bad(name, value, "expected L=VALUE");
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    if (letters.find(letter) == std::string::npos)
        Bad(name, value, "drive letter must be one of " + letters);
    return letter;
}

uint16_t FloppyState(const std::string& value, const std::string& state) {
    if (const auto ax = FloppyAnswer(state)) return *ax;
    Bad("floppy", value,
        "state must be ready, open, unformatted, changed or a hexadecimal AX word");
}

}  // namespace

PageSettings ParsePageSettings(const std::string& text) {
    PageSettings s;
    PcConfig& m = s.machine;
    ImagesGiven images;
    std::optional<std::string> start;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        const size_t blank = line.find(' ');
        const std::string name = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (name == "drive") {
            const char letter = Letter(name, value, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            m.drives[letter] = DriveVolume(letter, value.substr(2), name, images);
        } else if (name == "floppy") {
            const char letter = Letter(name, value, "AB");
            m.floppyVerifyAx[letter - 'A'] = FloppyState(value, value.substr(2));
        } else if (name == "start") {
            if (value.size() < 2 || value[1] != ':' ||
                !std::isalpha(static_cast<unsigned char>(value[0])) ||
                (value.size() > 2 && value[2] != '\\'))
                Bad(name, value, "expected a drive and directory such as A:\\ or C:\\GAMES");
            start = value;
        } else if (name == "adapter") {
            const auto setup = ParseAdapterName(LowerCase(value));
            if (!setup) Bad(name, value, "unknown adapter");
            m.adapter = *setup;
        } else if (name == "memory") {
            const auto kb = WholeNumber(value, 10, 1024);
            if (!kb) Bad(name, value, "expected a size in KB from 0 to 1024");
            m.memoryKb = static_cast<uint16_t>(*kb);
        } else if (name == "env") {
            const size_t eq = value.find('=');
            if (eq == 0 || eq == std::string::npos) Bad(name, value, "expected NAME=VALUE");
            m.environment.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (name == "keys") {
            std::string error;
            const auto keys = ParseKeyNotation(value, error);
            if (!keys) Bad(name, value, "key not understood: " + error);
            s.keys.insert(s.keys.end(), keys->begin(), keys->end());
        } else if (name == "pace") {
            if (value != "real-time" && value != "instant")
                Bad(name, value, "expected real-time or instant");
            s.pace = value == "instant" ? WebSession::Pace::Instant : WebSession::Pace::RealTime;
        } else if (name == "headless" && value.empty()) {
            s.headless = true;
        } else {
            throw SettingError("unknown setting \"" + name + "\"");
        }
    }
    InsertDiskettes(m);
    SetStart(m, start, "start", "is not given");
    return s;
}
