#include "host/DosRunner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "frontend/DosBoxHandOff.h"

#ifndef VT3_INSTALLED_DATA
#define VT3_INSTALLED_DATA "../share/vt3"
#endif
#ifndef VT3_SCREEN_HELPER
#define VT3_SCREEN_HELPER ""
#endif

namespace fs = std::filesystem;

namespace {

struct Exit {
    bool started = true;
    bool timedOut = false;
    int status = 0;  // as waitpid gives it
};

// Runs `shellCommand` with `arguments` as "$@"; its output into `logPath`
// unless that is empty.
Exit Spawn(const std::string& shellCommand, const std::vector<std::string>& arguments,
           const std::string& logPath, unsigned timeoutSeconds) {
    std::vector<std::string> argv = {"/bin/sh", "-c", shellCommand, "vt3-dos-runner"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    int log = -1;
    if (!logPath.empty())
        log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Exit exit;
    const pid_t child = fork();
    if (child < 0) {
        if (log >= 0) close(log);
        exit.started = false;
        return exit;
    }
    if (child == 0) {
        if (!logPath.empty()) {
            const int none = open("/dev/null", O_RDWR);
            const int out = log >= 0 ? log : none;
            dup2(none, 0);
            dup2(out, 1);
            dup2(out, 2);
        }
        // Nothing of vt3's but the standard three: an engine left running
        // must not hold a pipe of whoever started vt3.
        closefrom(3);
        execv("/bin/sh", raw.data());
        _exit(127);
    }
    if (log >= 0) close(log);
    // At the time limit the runner is asked to end, and two seconds later made to.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const pid_t got = waitpid(child, &exit.status, timeoutSeconds ? WNOHANG : 0);
        if (got == child) break;
        if (got < 0 && errno != EINTR) {
            exit.started = false;
            return exit;
        }
        if (timeoutSeconds && std::chrono::steady_clock::now() >= deadline) {
            kill(child, exit.timedOut ? SIGKILL : SIGTERM);
            exit.timedOut = true;
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        }
        if (timeoutSeconds) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit;
}

// What every runner's end says before the program's own outcome is known.
bool RunnerFailed(const Exit& exit, const std::string& name, DosRunResult& result) {
    if (!exit.started) {
        result = {DosRunResult::How::NotStarted, 0, name + " could not be started"};
    } else if (exit.timedOut) {
        result = {DosRunResult::How::TimedOut, 0, name + " was stopped after the time limit"};
    } else if (WIFSIGNALED(exit.status)) {
        result = {DosRunResult::How::Killed, 0,
                  name + " was killed by signal " + std::to_string(WTERMSIG(exit.status)) + " (" +
                      strsignal(WTERMSIG(exit.status)) + ")"};
    } else if (WEXITSTATUS(exit.status) == 127 || WEXITSTATUS(exit.status) == 126) {
        result = {
            DosRunResult::How::NotStarted, 0,
            name + (WEXITSTATUS(exit.status) == 127 ? " was not found" : " could not be executed")};
    } else {
        return false;
    }
    return true;
}

struct PrivateDirectory {
    fs::path path;
    PrivateDirectory() {
        std::string pattern = (fs::temp_directory_path() / "vt3-dosbox-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a private directory for DOSBox");
        path = pattern;
    }
    ~PrivateDirectory() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void WriteFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

DosRunResult RunOnDosBox(const DosEngine& engine, const DosProgramRequest& request,
                         const DosRunSettings& settings) {
    DosRunResult result;
    try {
        PrivateDirectory own;
        const bool restore = !settings.screenHelper.empty() && !settings.screen.empty();
        const DosBoxHandOff handOff = MakeDosBoxHandOff(request, own.path.string(), restore);
        WriteFile(own.path / HandOffBatch, handOff.batch.data(), handOff.batch.size());
        if (restore) {
            fs::copy_file(settings.screenHelper, own.path / HandOffScreenHelper);
            WriteFile(own.path / HandOffScreen, settings.screen.data(), settings.screen.size());
        }
        // exec: a time limit or a signal reaches DOSBox itself, not a shell.
        const Exit exit = Spawn("exec " + engine.command + " \"$@\"", handOff.arguments,
                                settings.logPath.empty() ? "/dev/null" : settings.logPath,
                                settings.timeoutSeconds);
        if (RunnerFailed(exit, "DOSBox", result)) return result;
        if (WEXITSTATUS(exit.status) != 0)
            return {DosRunResult::How::Broke, 0,
                    "DOSBox failed with exit status " + std::to_string(WEXITSTATUS(exit.status))};
        const std::string status = FirstLine(own.path / HandOffStatus);
        if (status == "ok") return result;
        if (status == "error") return {DosRunResult::How::Ended, 1, ""};
        if (!fs::exists(own.path / HandOffStarted))
            return {DosRunResult::How::Broke, 0, "DOSBox ended before it started the program"};
        return {DosRunResult::How::Broke, 0, "DOSBox ended before the program did"};
    } catch (const std::exception& e) {
        return {DosRunResult::How::NotStarted, 0, e.what()};
    }
}

}  // namespace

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
    for (const DosProgramRequest::Image& image : request.images)
        commands.push_back(ImageMountLine(image));
    commands.push_back(std::string(1, request.drive) + ":");
    commands.push_back("cd " + (request.directory.empty() ? std::string("\\") : request.directory));
    commands.push_back(request.program +
                       (request.arguments.empty() ? "" : " " + request.arguments));
    commands.push_back("exit");
    std::vector<std::string> args;
    for (const std::string& command : commands) {
        args.push_back("-c");
        args.push_back(DosBatchEscaped(command));
    }
    return args;
}

DosRunResult RunDosProgramOn(const DosEngine& engine, const DosProgramRequest& request,
                             const DosRunSettings& settings) {
    if (engine.kind == DosEngine::Kind::DosBox) return RunOnDosBox(engine, request, settings);
    DosRunResult result;
    std::vector<std::string> arguments;
    try {
        arguments = DosRunnerArguments(request);
    } catch (const std::exception& e) {
        return {DosRunResult::How::NotStarted, 0, e.what()};
    }
    // The runner is a shell command of the user's, run in the terminal; the
    // arguments go through "$@" untouched.
    const Exit exit = Spawn(engine.command + " \"$@\"", arguments, "", settings.timeoutSeconds);
    if (RunnerFailed(exit, "the DOS runner " + engine.command, result)) return result;
    result.exitCode = WEXITSTATUS(exit.status);
    return result;
}

std::string FindScreenHelper() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && std::filesystem::exists(self.parent_path() / HandOffScreenHelper))
        return (self.parent_path() / HandOffScreenHelper).string();
    // Installed: beside the demonstration disk, under share/vt3.
    const std::filesystem::path installed =
        (self.parent_path() / VT3_INSTALLED_DATA / HandOffScreenHelper).lexically_normal();
    if (!ec && std::filesystem::exists(installed)) return installed.string();
    const std::string built = VT3_SCREEN_HELPER;
    if (!built.empty() && std::filesystem::exists(built)) return built;
    return "";
}

std::string DosBoxLogPath() {
    const char* cache = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    fs::path dir;
    if (cache && *cache == '/')
        dir = cache;
    else if (home && *home)
        dir = fs::path(home) / ".cache";
    else
        return "";
    dir /= "vt3";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "";
    return (dir / "dosbox.log").string();
}
