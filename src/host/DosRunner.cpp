#include "host/DosRunner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "frontend/DosBoxHandOff.h"
#include "host/CacheDir.h"
#include "host/DriveLinks.h"
#include "host/HostFiles.h"
#include "host/ImageCopy.h"

#ifndef VT3_INSTALLED_DATA
#define VT3_INSTALLED_DATA "../share/vt3"
#endif
#ifndef VT3_SCREEN_HELPER
#define VT3_SCREEN_HELPER ""
#endif

namespace fs = std::filesystem;

namespace {

struct LinkRefused : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
constexpr const char* LinkAdvice =
    "vt3 itself never follows such a link. To run the program, remove the link (or put a copy "
    "of what it names in its place) and start vt3 again.";

struct Exit {
    bool started = true;
    bool timedOut = false;
    int status = 0;  // as waitpid gives it
};

// Runs `shellCommand` with `arguments` as "$@", and `extraEnvironment`
// ("NAME=VALUE") added to vt3's own. With `ownOutput` its input is empty and
// its output goes into `log`, or nowhere when that is closed.
Exit Spawn(const std::string& shellCommand, const std::vector<std::string>& arguments,
           bool ownOutput, const HostFile& log, unsigned timeoutSeconds,
           std::vector<std::string> extraEnvironment = {}) {
    std::vector<std::string> argv = {"/bin/sh", "-c", shellCommand, "vt3-dos-runner"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    // Made before the fork: the child only calls what is safe after one.
    std::vector<char*> environment;
    for (std::string& added : extraEnvironment) environment.push_back(added.data());
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view name(*variable, std::strcspn(*variable, "="));
        bool replaced = false;
        for (const std::string& added : extraEnvironment)
            replaced = replaced || added.compare(0, name.size() + 1, std::string(name) + "=") == 0;
        if (!replaced) environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    Exit exit;
    const pid_t child = fork();
    if (child < 0) {
        exit.started = false;
        return exit;
    }
    if (child == 0) {
        if (ownOutput) {
            const int none = open("/dev/null", O_RDWR);
            const int out = log.IsOpen() ? log.Fd() : none;
            dup2(none, 0);
            dup2(out, 1);
            dup2(out, 2);
        }
        // Nothing of vt3's but the standard three: an engine left running
        // must not hold a pipe of whoever started vt3.
        closefrom(3);
        execve("/bin/sh", raw.data(), environment.data());
        _exit(127);
    }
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
    const auto failed = [&](DosRunResult::How how, const std::string& cause) {
        result.how = how;
        result.cause = cause;
        return true;
    };
    if (!exit.started) return failed(DosRunResult::How::NotStarted, name + " could not be started");
    if (exit.timedOut)
        return failed(DosRunResult::How::TimedOut, name + " was stopped after the time limit");
    if (WIFSIGNALED(exit.status))
        return failed(DosRunResult::How::Killed, name + " was killed by signal " +
                                                     std::to_string(WTERMSIG(exit.status)) + " (" +
                                                     strsignal(WTERMSIG(exit.status)) + ")");
    if (WEXITSTATUS(exit.status) == 127 || WEXITSTATUS(exit.status) == 126)
        return failed(
            DosRunResult::How::NotStarted,
            name + (WEXITSTATUS(exit.status) == 127 ? " was not found" : " could not be executed"));
    return false;
}

struct PrivateDirectory {
    fs::path path;
    PrivateDirectory() {
        std::error_code ec;
        fs::path temporary = fs::temp_directory_path(ec);
        if (ec) temporary = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
        std::string pattern = (temporary / "vt3-dosbox-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a private directory for DOSBox in " +
                                     ShownHostPath(temporary.string()) + ": " +
                                     std::strerror(errno));
        path = pattern;
    }
    ~PrivateDirectory() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// DOSBox follows links and cannot mount an image read-only: a drive with a
// link that leads outside it is not handed over, and each read-only image
// goes in as a copy of its own in `own`, thrown away with it.
DosProgramRequest Confined(const DosProgramRequest& request, const fs::path* own) {
    for (const auto& [letter, directory] : request.mounts) {
        if (letter == 'Z') continue;
        if (const auto out = FindLinkOut(directory))
            throw LinkRefused(std::string("drive ") + letter + "'s directory " +
                              ShownHostPath(directory) +
                              " holds a symbolic link that leads outside it, " +
                              ShownHostPath(out->link.string()) + " -> " +
                              ShownHostPath(out->target) + ", which the DOS runner would follow");
    }
    DosProgramRequest confined = request;
    for (DosProgramRequest::Image& image : confined.images) {
        if (!image.readOnly || !own) continue;
        const fs::path copy = *own / (std::string("DRIVE-") + image.drive + ".IMG");
        CopyImage(image.file, copy);
        image.file = copy.string();
    }
    return confined;
}

bool AnyReadOnlyImage(const DosProgramRequest& request) {
    for (const DosProgramRequest::Image& image : request.images)
        if (image.readOnly) return true;
    return false;
}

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

// What DOSBox says in its log when it gives up, such as "Can't init SDL No
// available video device" when its window cannot open; empty if nothing.
std::string DosBoxGaveUp(const std::string& logPath) {
    std::ifstream in(logPath);
    const std::string mark = "Exit to error: ";
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(mark); at != std::string::npos) {
            line = line.substr(at + mark.size());
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            return line;
        }
    return "";
}

DosRunResult RunOnDosBox(const DosEngine& engine, const DosProgramRequest& request,
                         const DosRunSettings& settings) {
    DosRunResult result;
    try {
        PrivateDirectory own;
        const bool restore = !settings.screenHelper.empty() && !settings.screen.empty();
        const DosBoxHandOff handOff =
            MakeDosBoxHandOff(Confined(request, &own.path), own.path.string(), restore);
        WriteFile(own.path / HandOffBatch, handOff.batch.data(), handOff.batch.size());
        if (restore) {
            fs::copy_file(settings.screenHelper, own.path / HandOffScreenHelper);
            WriteFile(own.path / HandOffScreen, settings.screen.data(), settings.screen.size());
        }
        // exec: a time limit or a signal reaches DOSBox itself, not a shell.
        HostFile log;
        if (!settings.logPath.empty()) {
            try {
                log = ReplaceFile(settings.logPath);
                result.log = settings.logPath;
            } catch (const std::exception& e) {
                result.logTrouble = e.what();
            }
        }
        std::vector<std::string> environment;
        if (const char* driver = DosBoxVideoDriver())
            environment.push_back(std::string("SDL_VIDEODRIVER=") + driver);
        const Exit exit = Spawn("exec " + engine.command + " \"$@\"", handOff.arguments, true, log,
                                settings.timeoutSeconds, environment);
        if (RunnerFailed(exit, "DOSBox", result)) return result;
        const auto ended = [&](DosRunResult::How how, int code, const std::string& cause) {
            result.how = how;
            result.exitCode = code;
            result.cause = cause;
            return result;
        };
        if (WEXITSTATUS(exit.status) != 0)
            return ended(
                DosRunResult::How::Broke, 0,
                "DOSBox failed with exit status " + std::to_string(WEXITSTATUS(exit.status)));
        const std::string status = FirstLine(own.path / HandOffStatus);
        if (status == "ok") return result;
        if (status == "error") return ended(DosRunResult::How::Ended, 1, "");
        if (!fs::exists(own.path / HandOffStarted)) {
            const std::string gaveUp = result.log.empty() ? "" : DosBoxGaveUp(result.log);
            if (!gaveUp.empty())
                return ended(DosRunResult::How::NotStarted, 0,
                             "DOSBox stopped: \"" + gaveUp + "\"");
            return ended(DosRunResult::How::Broke, 0, "DOSBox ended before it started the program");
        }
        return ended(DosRunResult::How::Broke, 0, "DOSBox ended before the program did");
    } catch (const LinkRefused& e) {
        return {DosRunResult::How::NotStarted, 0, e.what(), LinkAdvice, "", ""};
    } catch (const std::exception& e) {
        return {DosRunResult::How::NotStarted, 0, e.what(), "", "", ""};
    }
}

}  // namespace

std::vector<std::string> DosRunnerArguments(const DosProgramRequest& request) {
    CheckDosRunnerRequest(request);
    std::vector<std::string> commands;
    for (const auto& [letter, directory] : request.mounts) {
        if (letter == 'Z') continue;  // the runner's own drive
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
    size_t total = 0;
    for (const std::string& command : commands) {
        args.push_back("-c");
        args.push_back(DosBatchEscaped(command));
        total += args.back().size() + 2;
    }
    if (total > DosBoxMaxCommandLines)
        throw std::invalid_argument("the commands for the DOS runner take " +
                                    std::to_string(total) + " bytes; DOSBox takes at most " +
                                    std::to_string(DosBoxMaxCommandLines));
    return args;
}

DosRunResult RunDosProgramOn(const DosEngine& engine, const DosProgramRequest& request,
                             const DosRunSettings& settings) {
    if (engine.kind == DosEngine::Kind::DosBox) return RunOnDosBox(engine, request, settings);
    DosRunResult result;
    std::vector<std::string> arguments;
    std::optional<PrivateDirectory> own;
    try {
        if (AnyReadOnlyImage(request)) own.emplace();
        arguments = DosRunnerArguments(Confined(request, own ? &own->path : nullptr));
    } catch (const LinkRefused& e) {
        return {DosRunResult::How::NotStarted, 0, e.what(), LinkAdvice, "", ""};
    } catch (const std::exception& e) {
        return {DosRunResult::How::NotStarted, 0, e.what(), "", "", ""};
    }
    // The runner is a shell command of the user's, run in the terminal; the
    // arguments go through "$@" untouched.
    const Exit exit =
        Spawn(engine.command + " \"$@\"", arguments, false, HostFile(), settings.timeoutSeconds);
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

std::string NewDosBoxLogPath(std::string& trouble) {
    const fs::path dir = CacheDirectory("", trouble);
    if (dir.empty()) return "";
    MakeRoom(dir, DosBoxLogPrefix, ".log", DosBoxLogsKept);
    return (dir / RunName(DosBoxLogPrefix, ".log")).string();
}
