/*
 * Turns the page's settings text into the configuration of a run, with its typed-ahead keys and
 * pace. One pass over the lines handles each setting by its name, and a drive line opens its
 * volume at once. Two steps wait until the last line has been read, because they depend on several
 * settings together: the floppy defaults and the check of the start directory. The first setting
 * that cannot be used ends the parse with a SettingError, so the caller gets complete settings or
 * none.
 */
#include "web/PageSettings.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "emu/dos/DosPath.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "emu/dos/hostdir/HostVolume.h"
#include "frontend/KeyNotation.h"
#include "frontend/SettingWords.h"

namespace {

// stat and realpath rather than std::filesystem, whose library would add
// about 37 KB to the module for these few calls.
mode_t FileType(const std::string& path) {
    // Gives 0 when the path cannot be looked up, which DriveVolume takes as "no such file".
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

std::string RealPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result itself, hence the free below. A path it
    // cannot resolve is passed on unchanged.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

// The images given so far, by device and inode: a hard link is the same image.
using ImagesGiven = std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<Volume>>;

[[noreturn]] void Bad(const std::string& name, const std::string& value, const std::string& why) {
    throw SettingError(name + ": " + why + " (\"" + value + "\")");
}

char Letter(const std::string& name, const std::string& value, const std::string& letters) {
    // At least one character must follow the "=", so the callers' value.substr(2) is never empty.
    // "c=/games" gives 'C'.
    if (value.size() < 3 || value[1] != '=') Bad(name, value, "expected L=VALUE");
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    if (letters.find(letter) == std::string::npos)
        Bad(name, value, "drive letter must be one of " + letters);
    return letter;
}

uint16_t FloppyState(const std::string& value, const std::string& state) {
    // An unknown word comes back as an empty optional. Bad does not return, so no return is needed
    // after it.
    if (const auto ax = FloppyAnswer(state)) return *ax;
    Bad("floppy", value,
        "state must be ready, open, unformatted, changed or a hexadecimal AX word");
}

// A directory is a host-directory drive; a file, a disk image, read-only
// unless ":rw" follows its name. One image named twice is one volume.
std::shared_ptr<Volume> DriveVolume(const std::string& value, const std::string& given,
                                    ImagesGiven& images) {
    if (FileType(given) == S_IFDIR) return HostVolume::Create(given);
    std::string file = given;
    bool writable = false;
    // The suffix counts only when nothing exists under the full name: a file really called "x:rw"
    // is opened as it stands, read-only. Otherwise "/c.img:rw" becomes "/c.img", writable.
    if (FileType(given) == 0 && given.size() > 3 &&
        given.compare(given.size() - 3, 3, ":rw") == 0) {
        file = given.substr(0, given.size() - 3);
        writable = true;
    }
    if (FileType(file) != S_IFREG) Bad("drive", value, "not a directory or a disk image file");
    std::string why;
    auto volume = FatImageVolume::FromFile(RealPath(file), writable, why);
    if (!volume) Bad("drive", value, why);
    // Told apart by the file opened, not by its name.
    const auto identity = volume->Image().HostFile();
    // The volume just opened is dropped in favour of the earlier one, so two letters for one image
    // share a single object. The test below is true when the modes differ: the earlier one is
    // read-only and this one writable, or the reverse.
    if (auto same = images.find(identity); same != images.end()) {
        if (same->second->ReadOnlyVolume() == writable)
            Bad("drive", value, "one image is given both read-only and :rw");
        return same->second;
    }
    images[identity] = volume;
    return volume;
}

}  // namespace

PageSettings ParsePageSettings(const std::string& text) {
    PageSettings s;
    PcConfig& m = s.machine;
    ImagesGiven images;
    // Kept aside, since the drive it names may come on a later line.
    std::optional<std::string> start;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        // After a last line without a newline this is one past the size, which ends the loop.
        from = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        const size_t blank = line.find(' ');
        // The name ends at the first blank and the rest is the value, further blanks included, so
        // a path may contain spaces. A line that starts with a blank has an empty name and is
        // refused as unknown.
        const std::string name = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (name == "drive") {
            const char letter = Letter(name, value, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            // A later line for the same letter replaces the earlier volume.
            m.drives[letter] = DriveVolume(value, value.substr(2), images);
        } else if (name == "floppy") {
            const char letter = Letter(name, value, "AB");
            m.floppyVerifyAx[letter - 'A'] = FloppyState(value, value.substr(2));
        } else if (name == "start") {
            // "C:" alone passes, but "C:GAMES" is refused: what follows the colon must start with
            // a backslash.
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
            // Splits at the first "=", so the variable's value may be empty or contain "=" itself.
            const size_t eq = value.find('=');
            if (eq == 0 || eq == std::string::npos) Bad(name, value, "expected NAME=VALUE");
            m.environment.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (name == "keys") {
            std::string error;
            const auto keys = ParseKeyNotation(value, error);
            if (!keys) Bad(name, value, "key not understood: " + error);
            // Several keys lines add up, in the order given.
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
    // A diskette image in A or B is a disk in the drive, unless told otherwise.
    for (const char letter : {'A', 'B'}) {
        // Done after the loop so that a floppy line wins whether it stands before or after its
        // drive line.
        auto drive = m.drives.find(letter);
        if (drive != m.drives.end() && drive->second->DisketteImage() &&
            !m.floppyVerifyAx[letter - 'A'])
            m.floppyVerifyAx[letter - 'A'] = 0x0000;
    }
    m.start = start.value_or("C:\\");
    const char startDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(m.start[0])));
    // Applies to the default too: without a start line, drive C must be given. It also keeps the
    // drives[startDrive] below from inserting an empty entry.
    if (!m.drives.count(startDrive))
        throw SettingError("start: drive " + std::string(1, startDrive) + " is not given (\"" +
                           m.start + "\")");
    const auto startPath = NormaliseVolumePath(m.start.substr(2));
    if (!startPath || !m.drives[startDrive]->DirectoryExists(*startPath))
        throw SettingError("start: no such directory (\"" + m.start + "\")");
    return s;
}
