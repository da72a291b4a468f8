/*
 * Runs DOS command lines against the emulated kernel, whether typed at the prompt, passed in by a
 * caller or read from a batch file. Each line to be run goes through Execute, which carries out
 * built-in commands itself and gives the rest to External. There FindProgram looks for a file, and
 * what it finds decides the path: a batch file feeds its lines back into Execute, the shell's own
 * file starts a nested interpreter, and other programs go to a hook of the machine. exit_, echo_,
 * inBatch_ and chainedBatch_ carry the state between these calls, and once exit_ is set the prompt
 * loop, the batch loops and Execute all stop. Failures are reported as console text, not to the
 * caller.
 */
#include "emu/dos/CommandInterpreter.h"

#include <cstdio>

#include "emu/EmulatedPc.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// For a string of blanks alone the first loop brings a up to b, the second has nothing left to do,
// and the result is empty.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Splits at blanks and also at comma, semicolon and equals sign. A run of separators counts as
// one, so no word is ever empty and callers may look at w[0] unchecked: "A.TXT,,B.TXT" gives two
// words.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (IsBlank(c) || c == ',' || c == ';' || c == '=') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The dot belongs to the result: "A.COM" gives ".COM", "A" gives an empty string and "A." gives
// ".". A dot in a directory's name would be found as well, which is why FindProgram passes just
// the last component.
std::string Extension(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The name a wildcard target gives a source file: ? takes the source's
// character at that place, as DOS does on the 11-character form.
std::string RenamedBy(const std::string& name, const std::string& pattern) {
    // Both names are laid out as eight characters of name and three of extension, so places line
    // up: A1.TXT with the pattern B?.BAK takes B, then 1 from the source, then BAK, and becomes
    // B1.BAK.
    const std::string n = FcbForm(name), p = FcbForm(pattern);
    std::string r(11, ' ');
    for (size_t i = 0; i < 11; ++i) r[i] = p[i] == '?' ? n[i] : p[i];
    const std::string base = TrimTrailingBlanks(r.substr(0, 8)),
                      ext = TrimTrailingBlanks(r.substr(8));
    return ext.empty() ? base : base + "." + ext;
}

constexpr const char* InvalidDriveMessage = "Invalid drive specification";

// Must stay below 65536: the buffer's size is cast to the 16-bit count of Read, and 65536 would
// become 0, so that every read looked like the end of the file.
constexpr size_t CopyChunk = 32768;

}  // namespace

void CommandInterpreter::Line(const std::string& text) {
    dos_.Print(text);
    dos_.Print("\r\n");
}

std::string CommandInterpreter::Prompt() const {
    char d = dos_.CurrentDrive();
    return std::string(1, d) + ":" + dos_.CurrentDirectory(d).value_or("\\") + ">";
}

std::string CommandInterpreter::ShownPath(const DosPath& path) const {
    return std::string(1, path.drive) + ":" + path.path;
}

void CommandInterpreter::RunLine(const std::string& line) {
    Execute(line);
}

// Reads one line from the keyboard, echoing each key itself as it is accepted. Enter ends the line
// and is not part of the result, so an empty line is possible and Execute ignores it.
std::string CommandInterpreter::ReadCommandLine() {
    std::string line;
    Keyboard& keyboard = dos_.pc().keyboard();
    for (;;) {
        uint8_t ch = keyboard.ReadWait(dos_.pc().hooks());
        if (ch == 0) {
            keyboard.ReadWait(dos_.pc().hooks());  // the scan code of an extended key
            continue;
        }
        if (ch == '\r') {
            dos_.Print("\r\n");
            return line;
        }
        if (ch == 8) {
            if (!line.empty()) {
                line.pop_back();
                // Step back, overwrite the character with a blank, step back again. This is
                // skipped on an empty line, or the prompt itself would be rubbed out.
                dos_.Print("\b \b");
            }
            continue;
        }
        // Enter and backspace are handled above, so both still work when the line has reached its
        // 127 characters; other keys are then dropped without an echo.
        if (ch < 0x20 || line.size() >= 127) continue;
        line += char(ch);
        dos_.Print(ch);
    }
}

void CommandInterpreter::RunInteractive() {
    // Tested after every command, so an EXIT inside a batch file started from here ends this loop
    // too.
    while (!exit_) {
        dos_.Print("\r\n" + Prompt());
        Execute(ReadCommandLine());
    }
}

void CommandInterpreter::Execute(const std::string& rawLine) {
    // Blanks go first, then each leading @, which only matters to the echo in RunBatch. "@ @CLS"
    // runs as CLS.
    std::string line = Trim(rawLine);
    while (!line.empty() && line[0] == '@') line = Trim(line.substr(1));
    if (line.empty() || exit_) return;

    // A drive letter and its colon alone make that drive current.
    if (line.size() == 2 && line[1] == ':') {
        ChangeDrive(line[0]);
        return;
    }

    size_t end = 0;
    // A built-in name ends at any of these characters, not only at a blank, so "CD\DOS" is CD with
    // the rest "\DOS" and "CD.." is CD with "..". The character that ended the name stays at the
    // front of rest, which Echo relies on.
    while (end < line.size() && std::string(" \t/\\.;,=+").find(line[end]) == std::string::npos)
        ++end;
    std::string name = UpperCase(line.substr(0, end));
    std::string rest = line.substr(end);

    if (name == "CD" || name == "CHDIR") return ChangeDirectoryCommand(rest);
    if (name == "COPY") return Copy(rest);
    if (name == "ECHO") return Echo(rest);
    if (name == "PAUSE") return Pause();
    if (name == "REM") return;
    if (name == "CLS") return ClearScreen();
    if (name == "DIR") return Directory(rest);
    if (name == "EXIT") {
        exit_ = true;
        return;
    }
    // For anything else the command is cut again, now at the first blank only: the shorter name
    // above would have lost the path and extension of "C:\TOOLS\X.EXE".
    size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) ++blank;
    External(line.substr(0, blank), Trim(line.substr(blank)));
}

void CommandInterpreter::ChangeDrive(char drive) {
    if (!dos_.SetCurrentDrive(drive)) Line(InvalidDriveMessage);
}

void CommandInterpreter::ChangeDirectoryCommand(const std::string& rest) {
    std::string argument = Trim(rest);
    // Separators before the directory are skipped, so "CD=\DOS" works like "CD \DOS".
    while (!argument.empty() && (argument[0] == ';' || argument[0] == ',' || argument[0] == '='))
        argument = Trim(argument.substr(1));
    if (argument.empty() || (argument.size() == 2 && argument[1] == ':')) {
        // With no argument, or with a drive alone, CD shows a directory and changes nothing. The
        // "." stands for the current directory of the current drive.
        DosPath where = dos_.Normalise(argument.empty() ? std::string(".") : argument);
        if (where.error) {
            Line(InvalidDriveMessage);
            return;
        }
        Line(ShownPath(where));
        return;
    }
    DosResult r = dos_.ChangeDirectory(argument);
    if (r.carry) Line(r.ax == DosError::InvalidDrive ? InvalidDriveMessage : "Invalid directory");
}

void CommandInterpreter::Echo(const std::string& rest) {
    std::string word = UpperCase(Trim(rest));
    // Tests the untrimmed rest, so only a bare ECHO reports the state; "ECHO." has the rest "."
    // and prints an empty line below.
    if (rest.empty()) {
        Line(echo_ ? "ECHO is on" : "ECHO is off");
    } else if (word == "OFF") {
        echo_ = false;
    } else if (word == "ON") {
        echo_ = true;
    } else {
        // Drops just the one character that ended the name and keeps further blanks, so text can
        // be indented. rest is not empty here, which makes substr(1) valid.
        Line(rest.substr(1));
    }
}

void CommandInterpreter::Pause() {
    dos_.Print("Press any key to continue . . .");
    Keyboard& keyboard = dos_.pc().keyboard();
    // An extended key arrives as 0 and then its scan code; left unread, the second byte would
    // answer the next question or appear in the next command line.
    if (keyboard.ReadWait(dos_.pc().hooks()) == 0) keyboard.ReadWait(dos_.pc().hooks());
    dos_.Print("\r\n");
}

void CommandInterpreter::ClearScreen() {
    EmulatedPc& pc = dos_.pc();
    VideoModeInfo mode = pc.VideoGetMode();
    // Without the fallback a width of 0 would make the right edge below wrap to 255. With 80
    // columns the edge is 79.
    uint8_t columns = mode.columns ? mode.columns : 80;
    // Scrolling by 0 lines is the BIOS way to blank a whole window, here rows 0 to 24 with
    // attribute 07h. It does not move the cursor, so that is set separately.
    pc.VideoScrollUp(0, 0x07, 0, 0, 24, uint8_t(columns - 1));
    pc.VideoSetCursorPosition(mode.page, 0, 0);
}

void CommandInterpreter::Directory(const std::string& rest) {
    std::vector<std::string> words;
    // Words starting with a slash are switches; they are dropped without effect. Only the first
    // remaining word is used.
    for (const auto& w : Words(rest))
        if (w[0] != '/') words.push_back(w);
    DosPath target = dos_.Normalise(words.empty() ? std::string(".") : words[0], true);
    if (target.error) {
        Line(target.error == DosError::InvalidDrive ? InvalidDriveMessage : "File not found");
        return;
    }
    auto volume = dos_.VolumeOf(target.drive);
    std::string directory = target.path, pattern = "*.*";
    VolumeEntry entry;
    // Only an existing directory is listed whole. Anything else is split into its parent and a
    // pattern, so a plain file name lists that file, and a name that does not exist matches
    // nothing and ends in "File not found" after the heading.
    if (HasWildcards(target.path) || volume->Find(target.path, entry) != 0 || !entry.directory) {
        directory = ParentPath(target.path);
        pattern = LastComponent(target.path);
    }
    Line("");
    Line(std::string(" Volume in drive ") + target.drive + " has no label");
    Line(" Directory of " + ShownPath(DosPath{0, target.drive, directory}));
    Line("");
    unsigned files = 0;
    uint64_t bytes = 0;
    bool any = false;
    for (const auto& e : volume->List(directory)) {
        if (!MatchesPattern(e.name, pattern)) continue;
        // Kept apart from files, which leaves directories out: a directory holding only
        // subdirectories still gets its summary, with 0 files.
        any = true;
        size_t dot = e.name.find('.');
        std::string base = e.name.substr(0, dot),
                    ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
        char text[80];
        if (e.directory) {
            std::snprintf(text, sizeof text, "%-8s %-3s    <DIR>", base.c_str(), ext.c_str());
        } else {
            std::snprintf(text, sizeof text, "%-8s %-3s %9llu", base.c_str(), ext.c_str(),
                          static_cast<unsigned long long>(e.size));
            ++files;
            bytes += e.size;
        }
        Line(text);
    }
    if (!any) {
        Line("File not found");
        return;
    }
    char summary[80];
    std::snprintf(summary, sizeof summary, "%9u file(s) %14llu bytes", files,
                  static_cast<unsigned long long>(bytes));
    Line(summary);
    std::snprintf(summary, sizeof summary, "%24s%14llu bytes free", "",
                  static_cast<unsigned long long>(volume->FreeBytes()));
    Line(summary);
}

void CommandInterpreter::Copy(const std::string& rest) {
    std::vector<std::string> words;
    for (const auto& w : Words(rest))
        if (w[0] != '/') words.push_back(w);
    auto copied = [&](unsigned n) {
        char text[40];
        std::snprintf(text, sizeof text, "%9u file(s) copied", n);
        Line(text);
    };
    if (words.empty()) {
        Line("Required parameter missing");
        copied(0);
        return;
    }
    // Switches are already gone, so any slash left is a path separator. This form is also what the
    // messages show.
    std::string typed = UpperCase(words[0]);
    for (char& c : typed)
        if (c == '/') c = '\\';
    DosPath source = dos_.Normalise(typed, true);
    if (source.error == DosError::InvalidDrive) {
        Line(InvalidDriveMessage);
        copied(0);
        return;
    }
    auto notFound = [&] {
        Line("File not found - " + typed);
        copied(0);
    };
    if (source.error) return notFound();
    auto sourceVolume = dos_.VolumeOf(source.drive);

    // The directory the names come from and how they are shown: as typed,
    // up to the last backslash or the drive's colon.
    std::string directory = ParentPath(source.path), pattern = LastComponent(source.path);
    std::string shownPrefix;
    size_t cut = typed.find_last_of("\\:");
    if (cut != std::string::npos) shownPrefix = typed.substr(0, cut + 1);
    VolumeEntry entry;
    // True when the source can stand for several files. Each name is then shown as it is copied,
    // and a single target file name means joining them.
    bool listNames = HasWildcards(pattern);
    if (!listNames && source.path != "\\" && sourceVolume->Find(source.path, entry) == 0 &&
        entry.directory) {
        directory = source.path;
        pattern = "*.*";
        listNames = true;
        // The added backslash keeps the shown names readable: the directory typed as C:DOS gives
        // "C:DOS\A.TXT". None is added where the text already ends in a separator.
        shownPrefix = typed + (typed.back() == '\\' || typed.back() == ':' ? "" : "\\");
    } else if (source.path == "\\") {
        directory = "\\";
        pattern = "*.*";
        listNames = true;
        shownPrefix = typed;
    }
    // All names are collected before the first target is created, so a copy into the same
    // directory cannot pick up its own output.
    std::vector<std::string> names;
    for (const auto& e : sourceVolume->List(directory))
        if (!e.directory && MatchesPattern(e.name, pattern)) names.push_back(e.name);
    if (names.empty()) return notFound();

    // Where they go: a directory (the names kept), a wildcard name, or one
    // file that every source is joined into.
    DosPath target = dos_.Normalise(words.size() > 1 ? words[1] : std::string("."), true);
    if (target.error) {
        Line(target.error == DosError::InvalidDrive ? InvalidDriveMessage : "Invalid directory");
        copied(0);
        return;
    }
    auto targetVolume = dos_.VolumeOf(target.drive);
    // targetName stays empty when the target is a directory; the lines below take that as the sign
    // to keep each source's own name.
    std::string targetDirectory = target.path, targetName;
    bool targetIsDirectory =
        target.path == "\\" || (targetVolume->Find(target.path, entry) == 0 && entry.directory);
    if (!targetIsDirectory) {
        targetDirectory = ParentPath(target.path);
        targetName = LastComponent(target.path);
    }
    // Only a source that can list several files joins: "COPY *.TXT ALL" writes all of them into
    // ALL, while "COPY A.TXT ALL" is a plain copy.
    bool joining = !targetName.empty() && !HasWildcards(targetName) && listNames;

    unsigned count = 0;
    int joined = -1;  // the open target while joining
    for (const auto& name : names) {
        std::string from = std::string(1, source.drive) + ":" + JoinPath(directory, name);
        std::string toName = targetName.empty()         ? name
                             : HasWildcards(targetName) ? RenamedBy(name, targetName)
                                                        : targetName;
        std::string toPath = JoinPath(targetDirectory, toName);
        std::string to = std::string(1, target.drive) + ":" + toPath;
        if (listNames) Line(shownPrefix + name);
        if (sourceVolume->SameFile(JoinPath(directory, name), *targetVolume, toPath)) {
            // Creating the target first would empty the very file being read.
            Line("File cannot be copied onto itself");
            if (joined >= 0) dos_.Close(uint16_t(joined));
            copied(count);
            return;
        }
        DosResult in = dos_.Open(from, 0);
        if (in.carry) continue;
        uint16_t out;
        // While joining, only the first source creates the target. Creating it again would empty
        // it and lose what the earlier sources wrote.
        if (joined >= 0) {
            out = uint16_t(joined);
        } else {
            DosResult made = dos_.Create(to, 0x20);
            if (made.carry) {
                dos_.Close(in.ax);
                Line("File creation error");
                continue;
            }
            out = made.ax;
        }
        bool full = false, failed = false;
        std::vector<uint8_t> buffer(CopyChunk);
        for (;;) {
            DosResult r = dos_.Read(in.ax, buffer.data(), uint16_t(buffer.size()));
            if (r.carry) {
                failed = true;
                break;
            }
            if (r.ax == 0) break;
            DosResult w = dos_.Write(out, buffer.data(), r.ax);
            // DOS reports a full disk as a short count without carry, so both have to be checked.
            if (w.carry || w.ax < r.ax) {
                full = true;
                break;
            }
            // A short read is taken as the end of the file, which saves one more read; a file of
            // exactly 32768 bytes needs the second read that returns 0.
            if (r.ax < buffer.size()) break;
        }
        dos_.Close(in.ax);
        if (full || failed) {
            // A partial copy is not left behind.
            dos_.Close(out);
            dos_.Delete(to);
            joined = -1;
            Line(full ? "Insufficient disk space" : "Read error");
            continue;
        }
        if (joining) {
            // The handle stays open for the next source and is closed after the loop. However many
            // sources are joined, they count as one file copied.
            joined = out;
            if (count == 0) count = 1;
        } else {
            dos_.Close(out);
            ++count;
        }
    }
    if (joined >= 0) dos_.Close(uint16_t(joined));
    copied(count);
}

std::optional<DosPath> CommandInterpreter::FindProgram(const std::string& command) {
    std::string typed = UpperCase(command);
    for (char& c : typed)
        if (c == '/') c = '\\';
    // A command typed with a drive or directory is looked for there alone, without the PATH.
    bool hasPath = typed.find_first_of("\\:") != std::string::npos;
    std::string last = typed.substr(
        typed.find_last_of("\\:") == std::string::npos ? 0 : typed.find_last_of("\\:") + 1);
    std::vector<std::string> extensions;
    std::string ext = Extension(last);
    // Without an extension all three are tried, in this order, so X.COM wins over X.EXE in the
    // same directory. With one of the three the name is used as typed, hence the empty string; any
    // other extension is never a program.
    if (ext.empty())
        extensions = {".COM", ".EXE", ".BAT"};
    else if (ext == ".COM" || ext == ".EXE" || ext == ".BAT")
        extensions = {""};
    else
        return std::nullopt;

    // The empty place comes first and stands for the name as typed, so the current directory is
    // searched before the PATH.
    std::vector<std::string> places{""};
    if (!hasPath)
        if (auto path = dos_.Variable("PATH")) {
            std::string entry;
            // The added semicolon closes the last entry, which would otherwise never be stored.
            // Empty entries, as in "C:\DOS;;D:\", are skipped.
            for (char c : *path + ";") {
                if (c == ';') {
                    if (!Trim(entry).empty()) places.push_back(Trim(entry));
                    entry.clear();
                } else {
                    entry += c;
                }
            }
        }
    for (const auto& place : places) {
        // An entry such as "D:" gets no backslash, so it means the current directory of D and not
        // its root.
        std::string base = place.empty()                                   ? typed
                           : (place.back() == '\\' || place.back() == ':') ? place + typed
                                                                           : place + "\\" + typed;
        for (const auto& e : extensions) {
            DosPath p = dos_.Normalise(base + e);
            // A PATH entry that does not resolve, such as one on a missing drive, is passed over
            // and the search goes on.
            if (p.error) continue;
            VolumeEntry entry;
            if (dos_.VolumeOf(p.drive)->Find(p.path, entry) == 0 && !entry.directory) return p;
        }
    }
    return std::nullopt;
}

void CommandInterpreter::External(const std::string& command, const std::string& arguments) {
    auto program = FindProgram(command);
    if (!program) {
        Line("Bad command or file name");
        return;
    }
    std::string ext = Extension(program->path);
    if (ext == ".BAT") {
        // Inside a batch file the new one is only noted here. RunBatch sees it, drops the rest of
        // the current file and goes on with it, so chains do not nest calls.
        if (inBatch_)
            chainedBatch_ = Batch{*program, command, arguments};  // a batch file does not return
        else
            RunBatch(*program, command, arguments);
        return;
    }
    if (program->drive == DosKernel::ShellDrive && program->path == DosKernel::ShellPath &&
        dos_.IsShellVolume(dos_.VolumeOf(program->drive))) {
        // The nested interpreter has its own state, so EXIT leaves only it, and a batch file run
        // through "/C" does return to the batch file that called it.
        CommandInterpreter nested(dos_);
        std::string args = Trim(arguments);
        // "/C DIR" runs the single line DIR; without /C the new prompt stays until EXIT.
        if (args.size() >= 2 && args[0] == '/' && (args[1] == 'C' || args[1] == 'c'))
            nested.RunLine(Trim(args.substr(2)));
        else
            nested.RunInteractive();
        return;
    }
    RunProgram(*program, arguments);
}

void CommandInterpreter::RunBatch(const DosPath& first, const std::string& typed,
                                  const std::string& firstArguments) {
    // Put back at the end, so an ECHO OFF in a batch file does not outlast it at the prompt.
    bool echoBefore = echo_;
    bool wasInBatch = inBatch_;
    inBatch_ = true;
    // The first file goes through the same slot as chained ones, so the loop treats them alike.
    chainedBatch_ = Batch{first, typed, firstArguments};
    while (chainedBatch_ && !exit_) {
        // Copied out before the reset, since the slot must be empty for the line loop to run and
        // for a command to fill it again.
        Batch batch = *chainedBatch_;
        chainedBatch_.reset();
        // The whole file is read and closed before its first line runs, so no handle stays open
        // while its commands work.
        std::string text;
        DosResult in = dos_.Open(ShownPath(batch.path), 0);
        if (in.carry) {
            Line("Batch file missing");
            break;
        }
        std::vector<uint8_t> buffer(CopyChunk);
        for (;;) {
            DosResult r = dos_.Read(in.ax, buffer.data(), uint16_t(buffer.size()));
            if (r.carry || r.ax == 0) break;
            text.append(reinterpret_cast<const char*>(buffer.data()), r.ax);
        }
        dos_.Close(in.ax);
        // Ctrl+Z ends a DOS text file; what follows it is not run.
        size_t eof = text.find('\x1A');
        if (eof != std::string::npos) text.resize(eof);

        // %0 is the batch file's name as it was typed.
        std::vector<std::string> parameters{batch.typed};
        for (const auto& w : Words(batch.arguments)) parameters.push_back(w);
        size_t start = 0;
        // Ends at once when a command names another batch file or EXIT is run, not only at the end
        // of the text.
        while (start < text.size() && !chainedBatch_ && !exit_) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string raw = text.substr(start, end - start);
            start = end + 1;
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            std::string line;
            for (size_t i = 0; i < raw.size(); ++i) {
                // One digit only, so "%10" is parameter 1 followed by 0. A parameter that was not
                // given becomes nothing, "%%" becomes one percent sign, and any other % stays as
                // it is.
                if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '9') {
                    size_t n = size_t(raw[i + 1] - '0');
                    if (n < parameters.size()) line += parameters[n];
                    ++i;
                } else if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
                    line += '%';
                    ++i;
                } else {
                    line += raw[i];
                }
            }
            std::string trimmed = Trim(line);
            // A line starting with a colon is a label and is neither shown nor run. This is tested
            // after the parameters are put in, so a line made empty by them is skipped too.
            if (trimmed.empty() || trimmed[0] == ':') continue;
            // Shown with a prompt as if it had been typed. A leading @ hides that line alone, so
            // "@ECHO OFF" silences the file from its first line on.
            if (echo_ && trimmed[0] != '@') {
                dos_.Print("\r\n" + Prompt());
                Line(trimmed);
            }
            Execute(trimmed);
        }
    }
    inBatch_ = wasInBatch;
    echo_ = echoBefore;
}

// Gathers what the hook needs to run a program outside the emulation: the current drive and
// directory, the program's full DOS path, its arguments and the host source of each drive. The
// checks come first, so a refused program never reaches the hook.
void CommandInterpreter::RunProgram(const DosPath& program, const std::string& arguments) {
    std::string shown = ShownPath(program);
    auto volume = dos_.VolumeOf(program.drive);
    // The program must come from a host directory or a disk image, since these are all that the
    // request can pass on.
    if (!volume || (volume->HostDirectory().empty() && volume->HostImage().empty())) {
        Line("Cannot run " + shown + ": drive " + program.drive +
             " is not a host directory or disk image");
        return;
    }
    // This interpreter knows no redirection or pipes; handed on, a runner's
    // own shell would act on them (a pipe into its mount command could reach
    // any host directory), so such a line is not run.
    if (arguments.find_first_of("|<>") != std::string::npos) {
        Line("Cannot run " + shown + ": redirection and pipes are not supported here");
        return;
    }
    DosProgramRequest request;
    request.drive = dos_.CurrentDrive();
    request.directory = dos_.CurrentDirectory(request.drive).value_or("\\");
    // A DOS name may hold a blank, but a runner's shell ends the program's
    // name or the directory there and would run another program, or run it
    // elsewhere.
    if (shown.find(' ') != std::string::npos || request.directory.find(' ') != std::string::npos) {
        Line("Cannot run " + shown +
             ": a blank in its path or the current directory cannot be handed on");
        return;
    }
    request.program = shown;
    request.arguments = arguments;
    // All such drives are passed, not just the program's, so it can reach files on the others
    // under the same letters.
    for (const auto& [letter, v] : dos_.Drives()) {
        if (!v->HostDirectory().empty())
            request.mounts.push_back({letter, v->HostDirectory().string()});
        if (!v->HostImage().empty())
            request.images.push_back({letter, v->HostImage().string(), v->DisketteImage()});
    }
    if (!dos_.pc().hooks().RunDosProgram(request))
        Line("Cannot run DOS programs here: vt3's --dos-runner option enables them");
}
