/*
 * Carries out the short commands that need little beyond the kernel: switching drive, showing or
 * changing a directory, pausing, clearing the screen and listing files.
 * CommandInterpreter::Execute picks the function and passes on what followed the command's name,
 * separators included. No state is kept here, so lasting changes live in the kernel or the
 * emulated PC. Errors end as a printed line, and callers get no result to test.
 */
#include "emu/dos/interpreter/BuiltIns.h"

#include <cstdio>

#include "emu/EmulatedPc.h"
#include "emu/dos/interpreter/CommandLine.h"

void ChangeDrive(DosKernel& dos, char drive) {
    if (!dos.SetCurrentDrive(drive)) Line(dos, InvalidDriveMessage);
}

void ChangeDirectoryCommand(DosKernel& dos, const std::string& rest) {
    std::string argument = Trim(rest);
    // The separator that ended the command's name is still in front: "CD=\GAMES" arrives as
    // "=\GAMES" and leaves this loop as "\GAMES".
    while (!argument.empty() && (argument[0] == ';' || argument[0] == ',' || argument[0] == '='))
        argument = Trim(argument.substr(1));
    // With nothing typed, or only a drive such as "D:", the directory is shown and nothing
    // changes.
    if (argument.empty() || (argument.size() == 2 && argument[1] == ':')) {
        DosPath where = dos.Normalise(argument.empty() ? std::string(".") : argument);
        if (where.error) {
            Line(dos, InvalidDriveMessage);
            return;
        }
        Line(dos, ShownPath(where));
        return;
    }
    DosResult r = dos.ChangeDirectory(argument);
    if (r.carry)
        Line(dos, r.ax == DosError::InvalidDrive ? InvalidDriveMessage : "Invalid directory");
}

void Pause(DosKernel& dos) {
    dos.Print("Press any key to continue . . .");
    Keyboard& keyboard = dos.pc().keyboard();
    // An extended key arrives as 0 and then its scan code; the second read takes that code so it
    // is not left for the next prompt.
    if (keyboard.ReadWait(dos.pc().hooks()) == 0) keyboard.ReadWait(dos.pc().hooks());
    dos.Print("\r\n");
}

void ClearScreen(DosKernel& dos) {
    EmulatedPc& pc = dos.pc();
    VideoModeInfo mode = pc.VideoGetMode();
    // A mode reporting 0 columns is taken as 80, since 0 - 1 would wrap to 255 as the right edge.
    uint8_t columns = mode.columns ? mode.columns : 80;
    pc.VideoScrollUp(0, 0x07, 0, 0, 24, static_cast<uint8_t>(columns - 1));
    pc.VideoSetCursorPosition(mode.page, 0, 0);
}

namespace {

// One entry as DIR lists it: name, extension, then <DIR> or the size.
std::string DirectoryLine(const VolumeEntry& e) {
    size_t dot = e.name.find('.');
    std::string base = e.name.substr(0, dot),
                ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
    char text[80];
    if (e.directory)
        std::snprintf(text, sizeof text, "%-8s %-3s    <DIR>", base.c_str(), ext.c_str());
    else
        std::snprintf(text, sizeof text, "%-8s %-3s %9llu", base.c_str(), ext.c_str(),
                      static_cast<unsigned long long>(e.size));
    return text;
}

}  // namespace

void Directory(DosKernel& dos, const std::string& rest) {
    std::vector<std::string> words = Operands(rest);
    DosPath target = dos.Normalise(words.empty() ? std::string(".") : words[0], true);
    if (target.error) {
        Line(dos, target.error == DosError::InvalidDrive ? InvalidDriveMessage : "File not found");
        return;
    }
    auto volume = dos.VolumeOf(target.drive);
    std::string directory = target.path, pattern = "*.*";
    VolumeEntry entry;
    // Only an existing directory is listed whole. Anything else is split, so "C:\GAMES\*.EXE"
    // lists \GAMES with the pattern *.EXE.
    if (HasWildcards(target.path) || volume->Find(target.path, entry) != 0 || !entry.directory) {
        directory = ParentPath(target.path);
        pattern = LastComponent(target.path);
    }
    Line(dos, "");
    Line(dos, std::string(" Volume in drive ") + target.drive + " has no label");
    Line(dos, " Directory of " + ShownPath(DosPath{0, target.drive, directory}));
    Line(dos, "");
    unsigned files = 0;
    uint64_t bytes = 0;
    bool any = false;
    for (const auto& e : volume->List(directory)) {
        if (!MatchesPattern(e.name, pattern)) continue;
        any = true;
        // A directory counts as a match but not as a file, so a listing of directories alone ends
        // in "0 file(s)" rather than "File not found".
        if (!e.directory) {
            ++files;
            bytes += e.size;
        }
        Line(dos, DirectoryLine(e));
    }
    if (!any) {
        Line(dos, "File not found");
        return;
    }
    char summary[80];
    std::snprintf(summary, sizeof summary, "%9u file(s) %14llu bytes", files,
                  static_cast<unsigned long long>(bytes));
    Line(dos, summary);
    std::snprintf(summary, sizeof summary, "%24s%14llu bytes free", "",
                  static_cast<unsigned long long>(volume->FreeBytes()));
    Line(dos, summary);
}
