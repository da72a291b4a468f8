/*
 * Turns the drive settings of a run into volumes and checks the start directory against them.
 * DriveVolume tries a host directory first and a FAT image second, and the caller's ImagesGiven
 * map, kept across calls, lets two letters share one image. InsertDiskettes and SetStart work on
 * config.drives, so the drives have to be filled in before either is called. A refused setting
 * throws SettingError.
 */
#include "frontend/DriveSettings.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "emu/dos/DosPath.h"
#include "emu/dos/Volume.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace {

// stat, realpath and getcwd rather than std::filesystem, whose library
// would add about 37 KB to the web module for these few calls.
std::string RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which has to be freed here; on failure the
    // path is used as given.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char* here = ::getcwd(nullptr, 0);
    if (!here) return path;
    std::string out = std::string(here) + "/" + path;
    std::free(here);
    return out;
}

// The strict comparison means a bare ":rw" does not match, so cutting the ending off never leaves
// an empty file name.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The message names the setting and what it was given.
[[noreturn]] void Refuse(const std::string& name, char letter, const std::string& given,
                         const std::string& why) {
    throw SettingError(name + ": " + why + " (\"" + std::string(1, letter) + "=" + given + "\")");
}

}  // namespace

std::shared_ptr<Volume> DriveVolume(char letter, const std::string& given, const std::string& name,
                                    ImagesGiven& images) {
    const auto refuse = [&](const std::string& why) { Refuse(name, letter, given, why); };
    struct stat st;
    if (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A drive that cannot be listed or entered would only show the
        // program's own errors, as if the disk were empty.
        if (::access(given.c_str(), R_OK | X_OK) != 0)
            refuse(std::string("the directory cannot be read: ") + std::strerror(errno));
        return HostVolume::Create(AbsolutePath(given));
    }
    std::string file = given;
    bool writable = false;
    // The ending counts as a switch only if nothing bears the full name: disk.img:rw opens
    // disk.img for writing, unless a file really called disk.img:rw exists, which is then opened
    // read-only.
    if (::stat(given.c_str(), &st) != 0 && EndsWith(given, ":rw")) {
        file = given.substr(0, given.size() - 3);
        writable = true;
    }
    // This also refills st for the file finally chosen; its type and size are checked from it
    // below.
    if (::stat(file.c_str(), &st) != 0)
        refuse(std::string("no such directory or disk image file: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) refuse("not a directory or a disk image file");
    std::string why;
    auto volume = FatImageVolume::FromFile(RealPath(file), writable, why);
    if (!volume) refuse(why);
    // Cut short, it would only give the program's "Fatal Network" error.
    const FatLayout& layout = volume->Image().Layout();
    const uint64_t volumeBytes =
        layout.volumeStart + uint64_t{layout.totalSectors} * layout.bytesPerSector;
    if (static_cast<uint64_t>(st.st_size) < volumeBytes)
        refuse("the image is cut short: its file has " + std::to_string(st.st_size) +
               " bytes, its volume " + std::to_string(volumeBytes));
    // Told apart by the file opened, not by its name.
    const auto identity = volume->Image().HostFile();
    if (auto same = images.find(identity); same != images.end()) {
        // Equal values here mean the modes differ: the earlier volume is read-only and this one
        // writable, or the reverse. When the modes agree, the earlier volume is returned and the
        // new one dropped.
        if (same->second->ReadOnlyVolume() == writable)
            refuse("one image is given both read-only and :rw");
        return same->second;
    }
    images[identity] = volume;
    return volume;
}

void InsertDiskettes(PcConfig& config) {
    for (const char letter : {'A', 'B'}) {
        const auto drive = config.drives.find(letter);
        if (drive != config.drives.end() && drive->second->DisketteImage() &&
            !config.floppyVerifyAx[letter - 'A'])
            config.floppyVerifyAx[letter - 'A'] = 0x0000;
    }
}

void SetStart(PcConfig& config, const std::optional<std::string>& start, const std::string& name,
              const std::string& unknownDrive) {
    config.start = start.value_or("C:\\");
    const std::string shown = " (\"" + config.start + "\")";
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(config.start[0])));
    // This check has to come before the directory lookup below, where operator[] would insert a
    // null volume for an unknown letter and the call would go through it.
    if (!config.drives.count(drive))
        throw SettingError(name + ": drive " + std::string(1, drive) + " " + unknownDrive + shown);
    const auto path = NormaliseVolumePath(config.start.substr(2));
    if (!path || !config.drives[drive]->DirectoryExists(*path))
        throw SettingError(name + ": no such directory" + shown);
}
