// Commands that name a file: found along PATH, then run as a batch file,
// as the built-in interpreter, or handed to the front end's DOS runner.
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/dos/interpreter/BuiltInShell.h"
#include "emu/dos/interpreter/CommandInterpreter.h"
#include "emu/dos/interpreter/CommandLine.h"

namespace {

// Where a command without a drive or directory is looked for: the current
// directory, then each PATH entry.
std::vector<std::string> SearchPlaces(const DosKernel& dos, bool hasPath) {
    std::vector<std::string> places{""};
    if (hasPath) return places;
    auto path = dos.Variable("PATH");
    if (!path) return places;
    std::string entry;
    for (char c : *path + ";") {
        if (c == ';') {
            if (!Trim(entry).empty()) places.push_back(Trim(entry));
            entry.clear();
        } else {
            entry += c;
        }
    }
    return places;
}

// The program file a command names: .COM, .EXE or .BAT, tried in that order
// when no extension is typed.
std::optional<DosPath> FindProgram(const DosKernel& dos, const std::string& command) {
    const std::string typed = TypedPath(command);
    const size_t cut = typed.find_last_of("\\:");
    const bool hasPath = cut != std::string::npos;
    const std::string ext = Extension(typed.substr(hasPath ? cut + 1 : 0));
    std::vector<std::string> extensions;
    if (ext.empty())
        extensions = {".COM", ".EXE", ".BAT"};
    else if (ext == ".COM" || ext == ".EXE" || ext == ".BAT")
        extensions = {""};
    else
        return std::nullopt;

    for (const auto& place : SearchPlaces(dos, hasPath)) {
        std::string base = place.empty()                                   ? typed
                           : (place.back() == '\\' || place.back() == ':') ? place + typed
                                                                           : place + "\\" + typed;
        for (const auto& e : extensions) {
            DosPath p = dos.Normalise(base + e);
            if (p.error) continue;
            VolumeEntry entry;
            if (dos.VolumeOf(p.drive)->Find(p.path, entry) == 0 && !entry.directory) return p;
        }
    }
    return std::nullopt;
}

}  // namespace

void CommandInterpreter::External(const std::string& command, const std::string& arguments) {
    auto program = FindProgram(dos_, command);
    if (!program) {
        Line(dos_, "Bad command or file name");
        return;
    }
    if (Extension(program->path) == ".BAT") {
        if (inBatch_)
            chainedBatch_ = Batch{*program, command, arguments};  // a batch file does not return
        else
            RunBatch(*program, command, arguments);
        return;
    }
    if (auto started = RunIfBuiltInShell(dos_, *program, arguments, false)) {
        if (*started == DosError::InsufficientMemory) Line(dos_, "Insufficient memory");
        return;
    }
    RunProgram(*program, arguments);
}

void CommandInterpreter::RunProgram(const DosPath& program, const std::string& arguments) {
    std::string shown = ShownPath(program);
    auto volume = dos_.VolumeOf(program.drive);
    if (!volume || (volume->HostDirectory().empty() && volume->HostImage().empty())) {
        Line(dos_, "Cannot run " + shown + ": drive " + program.drive +
                       " is not a host directory or disk image");
        return;
    }
    // This interpreter knows no redirection or pipes; handed on, a runner's
    // own shell would act on them (a pipe into its mount command could reach
    // any host directory), so such a line is not run.
    if (arguments.find_first_of("|<>") != std::string::npos) {
        Line(dos_, "Cannot run " + shown + ": redirection and pipes are not supported here");
        return;
    }
    DosProgramRequest request;
    request.drive = dos_.CurrentDrive();
    request.directory = dos_.CurrentDirectory(request.drive).value_or("\\");
    // A DOS name may hold a blank, but a runner's shell ends the program's
    // name or the directory there and would run another program, or run it
    // elsewhere.
    if (shown.find(' ') != std::string::npos || request.directory.find(' ') != std::string::npos) {
        Line(dos_, "Cannot run " + shown +
                       ": a blank in its path or the current directory cannot be handed on");
        return;
    }
    request.program = shown;
    request.arguments = arguments;
    for (const auto& [letter, v] : dos_.Drives()) {
        if (!v->HostDirectory().empty())
            request.mounts.push_back({letter, v->HostDirectory().string()});
        if (!v->HostImage().empty())
            request.images.push_back(
                {letter, v->HostImage().string(), v->DisketteImage(), v->ReadOnlyVolume()});
    }
    if (!dos_.pc().hooks().RunDosProgram(request)) Line(dos_, dos_.pc().hooks().NoDosRunnerText());
}
