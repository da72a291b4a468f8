/*
 * Turns the command line into a HostOptions and holds the usage text. One table, OptionRules,
 * drives the parsing: ParseOptions builds getopt_long's list from it, turns the number getopt
 * returns back into a table row, and calls that row's `apply` to check the value and store it. A
 * bad option or value throws OptionError, so the caller gets a complete result or none. Values are
 * checked for form only; whether a directory, image or command exists is not looked at here.
 */
#include "host/Options.h"

#include <getopt.h>

#include <cctype>
#include <set>

#include "frontend/KeyNotation.h"
#include "frontend/SettingWords.h"
#include "host/HostKey.h"

namespace {

// Bad("--memory", "2000", "expected a size") gives: --memory: expected a size ("2000"). An empty
// value leaves out the brackets. As it never returns, callers may use an optional straight after
// testing it.
[[noreturn]] void Bad(const std::string& option, const std::string& value, const std::string& why) {
    throw OptionError(option + ": " + why + (value.empty() ? "" : " (\"" + value + "\")"));
}

// "L=REST": the upper-cased drive letter and REST.
std::pair<char, std::string> LetterAndValue(const std::string& option, const std::string& value,
                                            const std::string& letters) {
    // Three characters are the least that hold a letter, the sign and a value, so "C=" is refused
    // and REST is never empty.
    if (value.size() < 3 || value[1] != '=') Bad(option, value, "expected L=VALUE");
    // toupper is undefined for a negative char, hence the cast. "c=./hd" gives 'C' and "./hd".
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    // Callers rely on this check: --floppy passes "AB" and then uses the letter as an array index.
    if (letters.find(letter) == std::string::npos)
        Bad(option, value, "drive letter must be one of " + letters);
    return {letter, value.substr(2)};
}

const std::string AllLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A drive's value given once: a second one would silently replace the first.
template <typename Map>
void OnceFor(const Map& map, char letter, const std::string& option, const std::string& value) {
    // The letter is already upper-cased, so "c=" and "C=" count as the same drive. count() looks
    // without adding an entry.
    if (map.count(letter))
        Bad(option, value, "drive " + std::string(1, letter) + " given twice; give it once");
}

uint16_t FloppyState(const std::string& option, const std::string& value,
                     const std::string& state) {
    // An empty answer means the word was not recognised. Bad does not return, so no value is
    // needed after it.
    if (const auto ax = FloppyAnswer(state)) return *ax;
    Bad(option, value, "state must be ready, open, unformatted, changed or a hexadecimal AX word");
}

FreeSpace DiskAnswer(const std::string& option, const std::string& value,
                     const std::string& fields) {
    // Filled in the order typed, which is also the order FreeSpace is built in below.
    uint16_t parts[4];
    size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = fields.find(',', from);
        // The first three fields must be followed by a comma and the fourth must not. "8,1000,512"
        // fails at the third field for want of a comma, "8,1000,512,2000,1" at the fourth for
        // having one.
        if ((i < 3) == (comma == std::string::npos))
            Bad(option, value, "expected L=SPC,AVAIL,BPS,TOTAL");
        // For the last field `comma` is npos, and the huge length makes substr take the rest. The
        // limit of 0xFFFF keeps the narrowing below from losing bits.
        const auto n = WholeNumber(fields.substr(from, comma - from), 10, 0xFFFF);
        if (!n) Bad(option, value, "each of SPC,AVAIL,BPS,TOTAL must be a number from 0 to 65535");
        parts[i] = uint16_t(*n);
        // After the last field this wraps round to 0, but the loop ends before it is used.
        from = comma + 1;
    }
    return FreeSpace{parts[0], parts[1], parts[2], parts[3]};
}

// The host options, one entry each; `apply` checks the value and records it.
struct OptionRule {
    // getopt_long also accepts any unambiguous beginning of this name.
    const char* name;  // without the leading "--"
    bool takesValue;
    // Enforced in ParseOptions. Options given per drive letter leave it false and check for
    // repeats themselves; --env and --keys leave it false because their values add up.
    bool once;  // a second value would replace the first: refused
    // A plain function pointer, so the lambdas in the table cannot capture anything. `option`
    // arrives with its dashes, ready for a message.
    void (*apply)(HostOptions& o, const std::string& option, const std::string& value);
};

// A row's position is its identity: getopt's number for it is FirstLongOption plus its index, so
// "drive" is 256 and "floppy" 257. A new row is parsed without further changes, but the text in
// UsageText is written separately.
const OptionRule OptionRules[] = {
    {"drive", true, false,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         auto [letter, dir] = LetterAndValue(option, value, AllLetters);
         // Must come before the assignment, which would overwrite the earlier directory.
         OnceFor(o.drives, letter, option, value);
         o.drives[letter] = dir;
     }},
    {"floppy", true, false,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         // Only A and B pass, so `letter - 'A'` is 0 or 1 and stays within the two entries of
         // floppyAx.
         auto [letter, state] = LetterAndValue(option, value, "AB");
         if (o.floppyAx[letter - 'A'])
             Bad(option, value, "drive " + std::string(1, letter) + " given twice; give it once");
         // The optional being set, not its value, marks the drive as given, so an AX word of 0
         // counts too.
         o.floppyAx[letter - 'A'] = FloppyState(option, value, state);
     }},
    {"start", true, true,
     [](HostOptions& o, const std::string& option, const std::string& path) {
         // "A:" and "C:\GAMES" pass; "C:GAMES" is refused because a backslash must follow the
         // colon. The path is stored as typed, without changing its case.
         if (path.size() < 2 || path[1] != ':' ||
             !std::isalpha(static_cast<unsigned char>(path[0])) ||
             (path.size() > 2 && path[2] != '\\'))
             Bad(option, path, "expected a drive and directory such as A:\\ or C:\\GAMES");
         o.start = path;
     }},
    {"adapter", true, true,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         // Lower-cased first, so "VGA+MDA" is looked up as "vga+mda", while the error message
         // shows what was typed.
         const auto setup = ParseAdapterName(LowerCase(value));
         if (!setup)
             Bad(option, value,
                 "unknown adapter; use vga, vga-mono, ega, ega-mono, mcga, mcga-mono, cga, mda, "
                 "hercules or none, optionally with +mda or +hercules");
         o.adapter = *setup;
     }},
    {"disk", true, false,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         auto [letter, fields] = LetterAndValue(option, value, AllLetters);
         OnceFor(o.disks, letter, option, value);
         o.disks[letter] = DiskAnswer(option, value, fields);
     }},
    {"memory", true, true,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         // The test below asks whether there is a number, not whether it is zero, so 0 is a valid
         // size. The upper limit fits uint16_t.
         const auto kb = WholeNumber(value, 10, 1024);
         if (!kb) Bad(option, value, "expected a size in KB from 0 to 1024");
         o.memoryKb = uint16_t(*kb);
     }},
    {"env", true, false,
     [](HostOptions& o, const std::string& option, const std::string& v) {
         // Split at the first sign: "A=B=C" is the variable A with the value "B=C". "A=" gives an
         // empty value and "=B" is refused.
         const size_t eq = v.find('=');
         if (eq == 0 || eq == std::string::npos) Bad(option, v, "expected NAME=VALUE");
         // Appended in the order given; a repeated name becomes a second entry, not a replacement.
         o.environment.emplace_back(v.substr(0, eq), v.substr(eq + 1));
     }},
    {"keys", true, false,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         std::string error;
         const auto keys = ParseKeyNotation(value, error);
         if (!keys) Bad(option, value, "key not understood: " + error);
         // Several --keys options are joined in command-line order into one sequence.
         o.keys.insert(o.keys.end(), keys->begin(), keys->end());
     }},
    {"headless", false, false,
     [](HostOptions& o, const std::string&, const std::string&) { o.headless = true; }},
    {"screens", true, true,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         if (value.empty()) Bad(option, "", "needs a directory");
         o.screensDir = value;
     }},
    {"dos-runner", true, true,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         // Only an empty value is refused here; the words auto and none are stored like any
         // command.
         if (value.empty()) Bad(option, "", "needs auto, none or a command");
         o.dosRunner = value;
     }},
    {"dos-timeout", true, true,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         const auto seconds = WholeNumber(value, 10, 86400);
         // Zero has to be refused because dosTimeoutSeconds uses 0 for no limit.
         if (!seconds || *seconds == 0) Bad(option, value, "expected seconds from 1 to 86400");
         o.dosTimeoutSeconds = *seconds;
     }},
    {"trace", true, true,
     [](HostOptions& o, const std::string& option, const std::string& value) {
         if (value.empty()) Bad(option, "", "needs a file");
         o.trace = value;
     }},
    {"demo", false, false,
     [](HostOptions& o, const std::string&, const std::string&) { o.demo = true; }},
    {"help", false, false,
     [](HostOptions& o, const std::string&, const std::string&) { o.help = true; }},
    {"version", false, false,
     [](HostOptions& o, const std::string&, const std::string&) { o.version = true; }},
};

// Above any character code, so a table row cannot be mistaken for the 'h', ':' or '?' that
// getopt_long also returns.
constexpr int FirstLongOption = 256;  // getopt's value of OptionRules[0]

}  // namespace

// getopt keeps its state in globals, which are reset here, so the function can be called again but
// not from two threads at once.
HostOptions ParseOptions(const std::vector<std::string>& args) {
    // getopt_long wants writable C strings, with the program's name first.
    std::vector<std::string> words = args;
    // getopt skips the first word as the program's name; without one, the first real option would
    // be lost.
    words.insert(words.begin(), "vt3");
    std::vector<char*> argv;
    // These pointers lead into `words`, which must not grow or change while argv is in use.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<option> longOptions;
    // The null flag pointer makes getopt_long return the row's number instead of storing it. The
    // loop variable is a reference, so subtracting the array's start gives the row's index.
    for (const OptionRule& rule : OptionRules)
        longOptions.push_back({rule.name, rule.takesValue ? required_argument : no_argument,
                               nullptr, FirstLongOption + int(&rule - OptionRules)});
    // getopt_long finds the end of the list by this zero row.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    HostOptions o;
    // Rows already used, by address. A shortened name and the full one lead to the same row, so
    // they count as one option.
    std::set<const OptionRule*> given;
    // "+": options end at the first argument that is none (the program takes
    // no arguments); ":": a missing value is told apart; no messages of its own.
    optind = 0;
    opterr = 0;
    // The closing null pointer is not an argument.
    const int argc = static_cast<int>(argv.size()) - 1;
    for (;;) {
        const int c = getopt_long(argc, argv.data(), "+:h", longOptions.data(), nullptr);
        if (c == -1) break;
        // The word at fault, without a value given with "=".
        const std::string word = argv[optind - 1];
        // "--memory=64" gives "--memory"; without a sign, find returns npos and the whole word is
        // kept. Only the error branches use it, since after an option with a separate value the
        // last word read is that value.
        const std::string named = word.substr(0, word.find('='));
        // Returns at once, so a mistake later on the line is not reported. The long --help goes
        // through the table instead.
        if (c == 'h') {
            o.help = true;
            return o;
        } else if (c == ':') {
            Bad(named, "", "needs a value");
        } else if (c == '?') {
            // getopt_long puts the row's number in optopt when a value is attached to an option
            // that takes none. "--headless=1" is reported as --headless with the value "1".
            if (optopt >= FirstLongOption)
                Bad("--" + std::string(OptionRules[optopt - FirstLongOption].name),
                    word.size() > named.size() ? word.substr(named.size() + 1) : "",
                    "takes no value");
            // A smaller number that is not zero is the character of an unknown short option, as in
            // "-x".
            if (optopt != 0)
                Bad("-" + std::string(1, static_cast<char>(optopt)), "",
                    "unknown option (see --help)");
            // getopt_long tells neither which: a prefix of several is ambiguous.
            std::string candidates;
            // Counts the matches and also decides whether a comma is put before the next name.
            int count = 0;
            if (named.compare(0, 2, "--") == 0)
                for (const OptionRule& rule : OptionRules)
                    if (std::string(rule.name).compare(0, named.size() - 2, named, 2) == 0) {
                        // Compares what follows the dashes with the start of each name. "--he"
                        // matches headless and help, so the message lists "--headless, --help".
                        candidates += std::string(count++ ? ", " : "") + "--" + rule.name;
                    }
            // No match means an unknown name; a single match would have been accepted by
            // getopt_long as an abbreviation.
            if (count > 1) Bad(named, "", "ambiguous option; it could be " + candidates);
            Bad(named, "", "unknown option (see --help)");
        } else {
            const OptionRule& rule = OptionRules[c - FirstLongOption];
            // The full name from the table, so a message about "--mem" says "--memory".
            const std::string option = "--" + std::string(rule.name);
            // insert reports false for a row already in the set. Rows without `once` are not
            // recorded at all.
            if (rule.once && !given.insert(&rule).second)
                Bad(option, optarg ? optarg : "", "given twice; give it once");
            // optarg is null for an option without a value, and a std::string must not be made
            // from a null pointer.
            rule.apply(o, option, optarg ? optarg : "");
            // --help and --version act when met, whatever follows.
            if (o.help || o.version) return o;
        }
    }
    // Parsing stopped before the end of the line. In "vt3 game --headless" the word "game" is
    // refused and --headless is not read; a lone "--" is consumed by getopt and passes.
    if (optind < argc)
        throw OptionError("unexpected argument '" + std::string(argv[optind]) +
                          "' (vt3 takes options only; see --help)");
    return o;
}

// The text is two raw strings with the host key's help between them. Backslashes stand for
// themselves, but a closing bracket followed by a double quote would end a string early. The
// limits and defaults quoted here repeat those in OptionRules and HostOptions and have to be
// changed along with them.
std::string UsageText() {
    return R"(Usage: vt3 [OPTION]...
Runs the start-up program of Vantorix III (its installer and launcher) on an
emulated PC in this terminal. Host directories and disk images are the PC's
drives.

  --drive L=DIR          drive L (A-Z) is the host directory DIR; may repeat
                         for other letters; with none, C is the current
                         directory, which must hold the game (VX3.DAT or
                         VX3.SCR) unless --start is given
  --drive L=FILE[:rw]    drive L is the FAT12 or FAT16 disk image FILE (a
                         diskette, or a hard disk with a partition table),
                         read-only unless :rw; a diskette image in A or B is
                         a ready disk
  --floppy L=STATE       drive L (A or B) is a diskette drive whose verify
                         answers ready, open, unformatted, changed, or a
                         hexadecimal AX word
  --start PATH           current drive and directory at start (default C:\)
  --adapter NAME         vga (default), vga-mono, ega, ega-mono, mcga,
                         mcga-mono, cga, mda, hercules, none; add +mda or
                         +hercules for a second display (vga+mda)
  --disk L=SPC,AVAIL,BPS,TOTAL
                         the free-space answer for drive L
  --memory KB            memory size the BIOS reports, 0 to 1024 (default
                         640); below 80 the program ends at once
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
                         index.txt, and the storyboard page index.html);
                         DIR must be yours, writable by you only, and hold
                         no earlier snapshots
  --dos-runner ENGINE    how DOS programs (.COM, .EXE) such as the game run:
                         auto (default): DOSBox when dosbox is on PATH and
                         its window can open (DISPLAY set, or SDL_VIDEODRIVER
                         chosen), else none; none: never; dosbox or another
                         command naming dosbox: DOSBox with your DOSBox
                         settings but not your [autoexec], refused where its
                         window cannot open, its output in a new log under
                         ~/.cache/vt3; any other command gets DOSBox-style -c
                         lines; a command not found is refused, and so is a
                         drive whose host path holds a control byte (01h-1Fh
                         or 7Fh) or a quote, or a directory longer than 238
                         bytes; the summary at the end names the engine used
  --dos-timeout SECONDS  stop a DOS program's engine after SECONDS (1 to
                         86400)
  --trace FILE           write each DOS and BIOS call the program makes, with
                         its registers in and out, to FILE, one line each
  --demo                 run from a fresh copy of the demonstration disk as
                         drive A, with an empty drive C, in a new folder
                         under ~/.cache/vt3/demo (the last five kept); with
                         --drive A=VT3DEMO.IMG, from the disk's diskette
                         image; --drive C=DIR installs into DIR
  -h, --help             this text
  --version              the version
An option's value follows it as --opt=VALUE or --opt VALUE; -- ends the
options. An option with one value, or a drive letter, is given once.
Everything is checked before anything is made or run.

Every key typed goes to the PC (Ctrl+C and Ctrl+Z included) except the host
key, Ctrl+] and a second key:
)" + HostKeyHelp("  ") +
           R"(The terminal is put back as it was however vt3 ends, except after a
SIGKILL (kill -9), which no program can catch: then type reset and Enter.

Examples: install from a game disk in ./disk onto ./hd, then play in DOSBox:
  vt3 --drive A=./disk --floppy A=ready --drive C=./hd --start 'A:\' \
      --dos-runner dosbox
or from the disk's image:
  vt3 --drive A=./disk.img --drive C=./hd --start 'A:\' --dos-runner dosbox

Exit status: 0 the program ended; 1 a failure of the host: a message, or a
drive's directory that could not be read or written (the summary at the end
says which and why); 2 a bad option, or no game in the current directory; 3
a headless run ran out of keys; 4 ended with the host key; 5 a DOS program
such as the game failed, or was not run (but for --dos-runner none); 6 the
program stopped at its error screen (answered S; the summary says why).
)";
}
