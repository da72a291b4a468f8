/*
 * Reads command lines from the emulated keyboard and dispatches them. RunLine carries out one
 * line, while RunInteractive prints a prompt, reads and executes until EXIT sets exit_. Execute
 * tries a bare drive letter, then the internal names, and leaves the rest to External.
 */
#include "emu/dos/interpreter/CommandInterpreter.h"

#include "emu/EmulatedPc.h"
#include "emu/dos/interpreter/BuiltIns.h"
#include "emu/dos/interpreter/CommandLine.h"
#include "emu/dos/interpreter/Copy.h"

std::string CommandInterpreter::Prompt() const {
    char d = dos_.CurrentDrive();
    return std::string(1, d) + ":" + dos_.CurrentDirectory(d).value_or("\\") + ">";
}

void CommandInterpreter::RunLine(const std::string& line) {
    Execute(line);
}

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
                dos_.Print("\b \b");
            }
            continue;
        }
        // Backspace is handled above, so it still works once the line holds 127 characters;
        // further characters are dropped without an echo.
        if (ch < 0x20 || line.size() >= 127) continue;
        line += static_cast<char>(ch);
        dos_.Print(ch);
    }
}

void CommandInterpreter::RunInteractive() {
    while (!exit_) {
        dos_.Print("\r\n" + Prompt());
        Execute(ReadCommandLine());
        // A batch job ended by Y ends at this prompt.
        dos_.batchJobEnded = false;
    }
}

void CommandInterpreter::Execute(const std::string& rawLine) {
    std::string line = Trim(rawLine);
    while (!line.empty() && line[0] == '@') line = Trim(line.substr(1));
    if (line.empty() || exit_) return;

    // A drive letter and its colon alone make that drive current.
    if (line.size() == 2 && line[1] == ':') {
        ChangeDrive(dos_, line[0]);
        return;
    }

    // The name ends at DOS separators as well as blanks, so "cd\games" gives CD with "\games", and
    // "cd.." gives CD with "..".
    size_t end = 0;
    while (end < line.size() && std::string(" \t/\\.;,=+").find(line[end]) == std::string::npos)
        ++end;
    std::string name = UpperCase(line.substr(0, end));
    std::string rest = line.substr(end);

    if (name == "CD" || name == "CHDIR") return ChangeDirectoryCommand(dos_, rest);
    if (name == "COPY") return CopyCommand(dos_, rest);
    if (name == "ECHO") return Echo(rest);
    if (name == "PAUSE") return Pause(dos_);
    if (name == "REM") return;
    if (name == "CLS") return ClearScreen(dos_);
    if (name == "DIR") return Directory(dos_, rest);
    if (name == "EXIT") {
        exit_ = true;
        return;
    }
    // Here the word is cut only at a blank: "\GAMES\PLAY.EXE /S" has an empty `name` above, yet
    // External gets the whole path.
    size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) ++blank;
    External(line.substr(0, blank), Trim(line.substr(blank)));
}

void CommandInterpreter::Echo(const std::string& rest) {
    std::string word = UpperCase(Trim(rest));
    if (rest.empty()) {
        Line(dos_, echo_ ? "ECHO is on" : "ECHO is off");
    } else if (word == "OFF") {
        echo_ = false;
    } else if (word == "ON") {
        echo_ = true;
    } else {
        // `rest` still starts with the separator that ended the name, and just that one is
        // dropped: "ECHO." prints an empty line, and two blanks before the text leave one.
        Line(dos_, rest.substr(1));
    }
}
