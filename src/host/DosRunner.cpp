#include "host/DosRunner.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The runner's shell reads each command as a line of a batch file, where %
// brings in a variable; %% is a % itself.
std::string Escaped(const std::string& command) {
    std::string out;
    for (char c : command) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

}  // namespace

bool DosRunnerCanMount(const std::string& directory) {
    return directory.find_first_of("\"\r\n") == std::string::npos;
}

std::vector<std::string> DosRunnerArguments(const DosProgramRequest& request) {
    std::vector<std::string> commands;
    for (const auto& [letter, directory] : request.mounts) {
        if (letter == 'Z') continue;  // the runner's own drive
        if (!DosRunnerCanMount(directory))
            throw std::invalid_argument(
                "the DOS runner cannot mount a directory whose name holds a quote "
                "or a line break: " +
                directory);
        std::string mount = "mount ";
        mount += static_cast<char>(letter);
        mount += " \"" + directory + "\"";
        if (letter == 'A' || letter == 'B') mount += " -t floppy";
        commands.push_back(mount);
    }
    commands.push_back(std::string(1, request.drive) + ":");
    commands.push_back("cd " + (request.directory.empty() ? std::string("\\") : request.directory));
    commands.push_back(request.program +
                       (request.arguments.empty() ? "" : " " + request.arguments));
    commands.push_back("exit");
    std::vector<std::string> args;
    for (const std::string& command : commands) {
        args.push_back("-c");
        args.push_back(Escaped(command));
    }
    return args;
}

bool RunDosRunner(const std::string& runner, const DosProgramRequest& request) {
    // The runner is a shell command of the user's; the arguments go through
    // "$@" untouched.
    std::vector<std::string> argv = {"/bin/sh", "-c", runner + " \"$@\"", "vt3-dos-runner"};
    for (std::string& arg : DosRunnerArguments(request)) argv.push_back(std::move(arg));
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execv("/bin/sh", raw.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}
