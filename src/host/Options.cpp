#include "host/Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "host/KeyNotation.h"

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

[[noreturn]] void Bad(const std::string& option, const std::string& value, const std::string& why) {
    throw OptionError(option + ": " + why + (value.empty() ? "" : " (\"" + value + "\")"));
}

std::optional<uint32_t> Number(const std::string& text, int base, uint32_t max) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || p != end || value > max) return std::nullopt;
    return value;
}

// "L=REST": the upper-cased drive letter and REST.
std::pair<char, std::string> LetterAndValue(const std::string& option, const std::string& value,
                                            const std::string& letters) {
    if (value.size() < 3 || value[1] != '=') Bad(option, value, "expected L=VALUE");
    const char letter = char(std::toupper(static_cast<unsigned char>(value[0])));
    if (letters.find(letter) == std::string::npos)
        Bad(option, value, "drive letter must be one of " + letters);
    return {letter, value.substr(2)};
}

const std::string AllLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

uint16_t FloppyState(const std::string& option, const std::string& value,
                     const std::string& state) {
    const std::string s = Lower(state);
    if (s == "ready") return 0x0000;
    if (s == "open") return 0x8000;         // time-out: no disk, or the door open
    if (s == "unformatted") return 0x0400;  // sector not found
    if (s == "changed") return 0x0600;      // disk changed
    std::string digits = s;
    if (!digits.empty() && digits.back() == 'h') digits.pop_back();
    if (digits.size() > 2 && digits.compare(0, 2, "0x") == 0) digits = digits.substr(2);
    if (const auto n = Number(digits, 16, 0xFFFF)) return uint16_t(*n);
    Bad(option, value, "state must be ready, open, unformatted, changed or a hexadecimal AX word");
}

FreeSpace DiskAnswer(const std::string& option, const std::string& value,
                     const std::string& fields) {
    uint16_t parts[4];
    size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = fields.find(',', from);
        if ((i < 3) == (comma == std::string::npos))
            Bad(option, value, "expected L=SPC,AVAIL,BPS,TOTAL");
        const auto n = Number(fields.substr(from, comma - from), 10, 0xFFFF);
        if (!n) Bad(option, value, "each of SPC,AVAIL,BPS,TOTAL must be a number from 0 to 65535");
        parts[i] = uint16_t(*n);
        from = comma + 1;
    }
    return FreeSpace{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

HostOptions ParseOptions(const std::vector<std::string>& args) {
    HostOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::string value;
        bool inlineValue = false;
        if (option.compare(0, 2, "--") == 0) {
            if (const size_t eq = option.find('='); eq != std::string::npos) {
                value = option.substr(eq + 1);
                option = option.substr(0, eq);
                inlineValue = true;
            }
        }
        const auto takeValue = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) Bad(option, "", "needs a value");
            value = args[++i];
            return value;
        };
        const auto noValue = [&]() {
            if (inlineValue) Bad(option, value, "takes no value");
        };
        if (option == "--drive") {
            auto [letter, dir] = LetterAndValue(option, takeValue(), AllLetters);
            o.drives[letter] = dir;
        } else if (option == "--floppy") {
            auto [letter, state] = LetterAndValue(option, takeValue(), "AB");
            o.floppyAx[letter - 'A'] = FloppyState(option, value, state);
        } else if (option == "--start") {
            const std::string path = takeValue();
            if (path.size() < 2 || path[1] != ':' ||
                !std::isalpha(static_cast<unsigned char>(path[0])) ||
                (path.size() > 2 && path[2] != '\\'))
                Bad(option, path, "expected a drive and directory such as A:\\ or C:\\GAMES");
            o.start = path;
        } else if (option == "--adapter") {
            const auto setup = ParseAdapterName(Lower(takeValue()));
            if (!setup)
                Bad(option, value,
                    "unknown adapter; use vga, vga-mono, ega, ega-mono, mcga, mcga-mono, cga, mda, "
                    "hercules or none, optionally with +mda or +hercules");
            o.adapter = *setup;
        } else if (option == "--disk") {
            auto [letter, fields] = LetterAndValue(option, takeValue(), AllLetters);
            o.disks[letter] = DiskAnswer(option, value, fields);
        } else if (option == "--memory") {
            const auto kb = Number(takeValue(), 10, 1024);
            if (!kb) Bad(option, value, "expected a size in KB from 0 to 1024");
            o.memoryKb = uint16_t(*kb);
        } else if (option == "--env") {
            const std::string v = takeValue();
            const size_t eq = v.find('=');
            if (eq == 0 || eq == std::string::npos) Bad(option, v, "expected NAME=VALUE");
            o.environment.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (option == "--keys") {
            std::string error;
            const auto keys = ParseKeyNotation(takeValue(), error);
            if (!keys) Bad(option, value, "key not understood: " + error);
            o.keys.insert(o.keys.end(), keys->begin(), keys->end());
        } else if (option == "--headless") {
            noValue();
            o.headless = true;
        } else if (option == "--screens") {
            o.screensDir = takeValue();
            if (o.screensDir->empty()) Bad(option, "", "needs a directory");
        } else if (option == "--dos-runner") {
            o.dosRunner = takeValue();
            if (o.dosRunner->empty()) Bad(option, "", "needs a command");
        } else if (option == "--demo") {
            noValue();
            o.demo = true;
        } else if (option == "--help" || option == "-h") {
            o.help = true;
        } else if (option == "--version") {
            o.version = true;
        } else {
            Bad(option, "", "unknown option (see --help)");
        }
    }
    return o;
}

std::string UsageText() {
    return R"(Usage: vt3 [OPTION]...
Runs the start-up program of Vantorix III (its installer and launcher) on an
emulated PC in this terminal. Host directories are the PC's drives.

  --drive L=DIR          drive L (A-Z) is the host directory DIR; may repeat;
                         with none, C is the current directory
  --floppy L=STATE       drive L (A or B) is a diskette drive whose verify
                         answers ready, open, unformatted, changed, or a
                         hexadecimal AX word
  --start PATH           current drive and directory at start (default C:\)
  --adapter NAME         vga (default), vga-mono, ega, ega-mono, mcga,
                         mcga-mono, cga, mda, hercules, none; add +mda or
                         +hercules for a second display (vga+mda)
  --disk L=SPC,AVAIL,BPS,TOTAL
                         the free-space answer for drive L
  --memory KB            memory size the BIOS reports (default 640)
  --env NAME=VALUE       a variable of the program's environment
  --keys KEYS            keys typed ahead: characters, <Enter> <Esc> <Tab>
                         <Backspace> <F1>..<F12> <Up> <Down> <Left> <Right>
                         <Home> <End> <PgUp> <PgDn> <Ins> <Del> <Ctrl+A>..
                         <Ctrl+Z> <Alt+A>..<Alt+Z>, and <<> for <
  --headless             no terminal: only the keys of --keys; the run stops
                         with status 3 when they run out
  --screens DIR          write a snapshot of the screen to DIR at each key
                         taken, each command handed over, each tone and
                         bell, and at the end (NNN.txt, NNN.bin, NNN.png,
                         index.txt, and the storyboard page index.html)
  --dos-runner CMD       run DOS programs (.COM, .EXE) with CMD, e.g. dosbox
  --demo                 run from a fresh copy of the demonstration disk as
                         drive A, with an empty drive C
  --help, --version      this text; the version

Example: install from a game disk in ./disk onto ./hd, then play in DOSBox:
  vt3 --drive A=./disk --floppy A=ready --drive C=./hd --start A:\ --dos-runner dosbox

Exit status: 0 the program ended; 1 a failure of the host; 2 a bad option;
3 a headless run ran out of keys.
)";
}
