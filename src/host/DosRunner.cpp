#include "host/DosRunner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "frontend/DosBoxHandOff.h"
#include "host/CacheDir.h"
#include "host/DriveLinks.h"
#include "host/HostFiles.h"
#include "host/ImageCopy.h"
#include "host/Landlock.h"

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
struct WalkRefused : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
std::string WalkAdvice(const std::string& noLimits) {
    return "Here the kernel cannot keep DOSBox to its drives (" + noLimits +
           "), so vt3 hands over only a drive it could look through whole. To run the program, "
           "make every directory below the drive's readable to you, keep its nesting within the "
           "limit of open files (ulimit -n) and of a path's length, or run vt3 on a Linux with "
           "Landlock (5.13 or later).";
}

struct Exit {
    bool started = true;
    bool timedOut = false;
    bool quitAsked = false;  // the host key ended it
    int signal = 0;          // a signal to vt3 ended it
    int status = 0;          // as waitpid gives it
    int logError = 0;        // errno of the first write to the log that failed
};

// The runner's output, read from its pipe, into the log; what cannot be
// written is noted once and the rest read and dropped.
void DrainInto(int pipe, const HostFile& log, int& error) {
    char bytes[65536];
    for (;;) {
        const ssize_t n = read(pipe, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = write(log.Fd(), bytes + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) error = w < 0 ? errno : ENOSPC;
            if (w > 0) done += w;
        }
    }
}

// The child's status when the kernel would not take the Landlock rules.
constexpr int DeniedConfinement = 125;

// A signal that ends vt3 while a runner of its own group runs: the runner is
// ended first, and its private directory removed, then vt3 ends by it.
constexpr int RunEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
volatile sig_atomic_t SignalWhileRunning = 0;
void NoteRunEndingSignal(int sig) {
    SignalWhileRunning = sig;
}

struct SpawnSettings {
    // Input empty and output into `log`, or nowhere when that is closed;
    // otherwise the terminal's.
    bool ownOutput = false;
    const HostFile* log = nullptr;
    unsigned timeoutSeconds = 0;
    std::vector<std::string> extraEnvironment;  // "NAME=VALUE", added to vt3's own
    // A group of its own (what a signal to vt3 or the time limit ends, with
    // all it started), limited by these rules when given.
    bool ownGroup = false;
    const LandlockRules* confine = nullptr;
    std::function<bool()> quitAsked;  // asked between waits
};

// How long a runner asked to end has before it is made to.
constexpr auto GracePeriod = std::chrono::seconds(2);

// Runs `shellCommand` with `arguments` as "$@".
Exit Spawn(const std::string& shellCommand, const std::vector<std::string>& arguments,
           const SpawnSettings& settings) {
    std::vector<std::string> argv = {"/bin/sh", "-c", shellCommand, "vt3-dos-runner"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    // Made before the fork: the child only calls what is safe after one.
    std::vector<std::string> extra = settings.extraEnvironment;
    std::vector<char*> environment;
    for (std::string& added : extra) environment.push_back(added.data());
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view name(*variable, std::strcspn(*variable, "="));
        bool replaced = false;
        for (const std::string& added : extra)
            replaced = replaced || added.compare(0, name.size() + 1, std::string(name) + "=") == 0;
        if (!replaced) environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    Exit exit;
    // The log is written by vt3 through a pipe, so that a failing write is seen.
    const bool logged = settings.ownOutput && settings.log && settings.log->IsOpen();
    int output[2] = {-1, -1};
    if (logged && pipe2(output, O_CLOEXEC) != 0) {
        exit.started = false;
        return exit;
    }
    struct sigaction before[std::size(RunEndingSignals)];
    if (settings.ownGroup) {
        SignalWhileRunning = 0;
        struct sigaction note {};
        note.sa_handler = NoteRunEndingSignal;
        sigemptyset(&note.sa_mask);
        for (size_t i = 0; i < std::size(RunEndingSignals); ++i) {
            sigaction(RunEndingSignals[i], &note, &before[i]);
            // A signal ignored by whoever started vt3 (nohup) stays ignored.
            if (before[i].sa_handler == SIG_IGN)
                sigaction(RunEndingSignals[i], &before[i], nullptr);
        }
    }
    const auto putBack = [&] {
        if (settings.ownGroup)
            for (size_t i = 0; i < std::size(RunEndingSignals); ++i)
                sigaction(RunEndingSignals[i], &before[i], nullptr);
    };
    const pid_t child = fork();
    if (child < 0) {
        putBack();
        if (logged) close(output[0]), close(output[1]);
        exit.started = false;
        return exit;
    }
    if (child == 0) {
        if (settings.ownGroup) setpgid(0, 0);
        if (settings.ownOutput) {
            const int none = open("/dev/null", O_RDWR);
            const int out = logged ? output[1] : none;
            dup2(none, 0);
            dup2(out, 1);
            dup2(out, 2);
        }
        if (settings.confine && !settings.confine->RestrictSelf()) _exit(DeniedConfinement);
        // Nothing of vt3's but the standard three: an engine left running
        // must not hold a pipe of whoever started vt3.
        closefrom(3);
        execve("/bin/sh", raw.data(), environment.data());
        _exit(127);
    }
    if (settings.ownGroup) setpgid(child, child);
    if (logged) {
        close(output[1]);
        fcntl(output[0], F_SETFL, O_NONBLOCK);
    }
    const pid_t target = settings.ownGroup ? -child : child;
    const bool watching =
        settings.timeoutSeconds || settings.ownGroup || settings.quitAsked || logged;
    using clock = std::chrono::steady_clock;
    auto deadline = settings.timeoutSeconds
                        ? clock::now() + std::chrono::seconds(settings.timeoutSeconds)
                        : clock::time_point::max();
    bool ending = false;  // asked to end: made to at the deadline
    for (;;) {
        const pid_t got = waitpid(child, &exit.status, watching ? WNOHANG : 0);
        if (got == child) break;
        if (got < 0 && errno != EINTR) {
            exit.started = false;
            break;
        }
        if (!ending) {
            if (SignalWhileRunning && settings.ownGroup) exit.signal = SignalWhileRunning;
            if (!exit.signal && settings.quitAsked && settings.quitAsked()) exit.quitAsked = true;
            if (!exit.signal && !exit.quitAsked && clock::now() >= deadline) exit.timedOut = true;
            if (exit.signal || exit.quitAsked || exit.timedOut) {
                kill(target, SIGTERM);
                ending = true;
                deadline = clock::now() + GracePeriod;
            }
        } else if (clock::now() >= deadline) {
            kill(target, SIGKILL);
            deadline = clock::time_point::max();
        }
        if (logged) DrainInto(output[0], *settings.log, exit.logError);
        if (watching) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    putBack();
    if (logged) {
        DrainInto(output[0], *settings.log, exit.logError);
        close(output[0]);
        // A full disk may show only when the bytes reach it.
        if (!exit.logError && fsync(settings.log->Fd()) != 0 && errno != EINVAL)
            exit.logError = errno;
    }
    return exit;
}

DosRunResult NotRun(const std::string& cause, const std::string& advice = "") {
    DosRunResult result;
    result.how = DosRunResult::How::NotStarted;
    result.cause = cause;
    result.advice = advice;
    return result;
}

// What every runner's end says before the program's own outcome is known.
bool RunnerFailed(const Exit& exit, const std::string& name, DosRunResult& result) {
    const auto failed = [&](DosRunResult::How how, const std::string& cause) {
        result.how = how;
        result.cause = cause;
        return true;
    };
    if (!exit.started) return failed(DosRunResult::How::NotStarted, name + " could not be started");
    if (exit.signal) {
        result.signal = exit.signal;
        return failed(DosRunResult::How::Killed, name + " was ended: vt3 was sent signal " +
                                                     std::to_string(exit.signal) + " (" +
                                                     strsignal(exit.signal) + ")");
    }
    if (exit.quitAsked)
        return failed(DosRunResult::How::QuitAsked, name + " was ended by the host key");
    if (exit.timedOut)
        return failed(DosRunResult::How::TimedOut, name + " was stopped after the time limit");
    if (WIFSIGNALED(exit.status))
        return failed(DosRunResult::How::Killed, name + " was killed by signal " +
                                                     std::to_string(WTERMSIG(exit.status)) + " (" +
                                                     strsignal(WTERMSIG(exit.status)) + ")");
    if (WEXITSTATUS(exit.status) == DeniedConfinement && name == "DOSBox")
        return failed(DosRunResult::How::NotStarted,
                      "DOSBox could not be started: the kernel refused its Landlock rules");
    if (WEXITSTATUS(exit.status) == 127 || WEXITSTATUS(exit.status) == 126)
        return failed(
            DosRunResult::How::NotStarted,
            name + (WEXITSTATUS(exit.status) == 127 ? " was not found" : " could not be executed"));
    return false;
}

// Owns one directory for as long as it lives. Build it in place, as `own.emplace()` does: a copy's
// destructor would remove the directory while the first object still needs it.
struct PrivateDirectory {
    fs::path path;
    PrivateDirectory() {
        std::error_code ec;
        fs::path temporary = fs::temp_directory_path(ec);
        // temp_directory_path fails when the directory does not exist. The plain name is used
        // then, so that the message about mkdtemp can show it.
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
        // The error code keeps remove_all from throwing, which in a destructor would end vt3; what
        // cannot be removed stays behind.
        fs::remove_all(path, ec);
    }
};

// Why a drive is not handed over: a link leading outside it, or a look
// for such links that could not be finished.
void CheckLinks(char letter, const std::string& directory) {
    const auto out = FindLinkOut(directory);
    if (!out) return;
    const std::string drive =
        std::string("drive ") + letter + "'s directory " + ShownHostPath(directory);
    if (!out->failed)
        throw LinkRefused(drive + " holds a symbolic link that leads outside it, " +
                          ShownHostPath(out->link.string()) + " -> " + ShownHostPath(out->target) +
                          ", which the DOS runner would follow");
    throw WalkRefused(drive + " could not be looked through for links that lead outside it: " +
                      ShownHostPath(out->link.string()) + ": " + out->failed.message());
}

// DOSBox follows links and cannot mount an image read-only. Where the kernel
// keeps DOSBox to its drives (`kernelLimits`), links are its to refuse;
// elsewhere a drive with a link that leads outside it is not handed over.
// Each read-only image goes in as a copy of its own in `own`, thrown away
// with it.
DosProgramRequest Confined(const DosProgramRequest& request, const fs::path* own,
                           bool kernelLimits) {
    if (!kernelLimits)
        for (const auto& [letter, directory] : request.mounts)
            if (letter != 'Z') CheckLinks(letter, directory);
    DosProgramRequest confined = request;
    for (DosProgramRequest::Image& image : confined.images) {
        if (!image.readOnly || !own) continue;
        const fs::path copy = *own / (std::string("DRIVE-") + image.drive + ".IMG");
        CopyImage(image.file, copy);
        image.file = copy.string();
    }
    return confined;
}

// What DOSBox may touch: its drives' directories, its :rw images and its
// private directory to read and write, and what it needs of the system.
std::vector<LandlockRule> DosBoxRules(const DosEngine& engine, const DosProgramRequest& request,
                                      const fs::path& own) {
    std::vector<LandlockRule> rules;
    for (const auto& [letter, directory] : request.mounts)
        if (letter != 'Z') rules.push_back({directory, LandlockRule::Access::ReadWrite});
    for (const DosProgramRequest::Image& image : request.images)
        if (!image.readOnly) rules.push_back({image.file, LandlockRule::Access::ReadWrite});
    rules.push_back({own.string(), LandlockRule::Access::ReadWrite});
    std::istringstream words(engine.command);
    std::string program;
    words >> program;
    std::error_code ec;
    const std::string found = FindOnPath(program);
    const fs::path binary = found.empty() ? fs::path() : fs::canonical(found, ec);
    for (LandlockRule& rule : DosBoxSystemRules(ec ? "" : binary.string()))
        rules.push_back(std::move(rule));
    return rules;
}

// Lets RunDosProgramOn do without a private directory when no image needs a copy.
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
    // Stays empty when the file is missing or empty, which RunOnDosBox takes as no answer. DOS
    // ends a line with CR LF, and getline removes only the LF.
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
    // The first line with the mark decides, and what stands before the mark on it is dropped.
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(mark); at != std::string::npos) {
            line = line.substr(at + mark.size());
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            return line;
        }
    return "";
}

// The log is named when it holds something; one that could not be written
// is a failure of the host's, named with the system's reason.
void NameLog(const Exit& exit, const std::string& path, const HostFile& log, DosRunResult& result) {
    if (!log.IsOpen()) return;
    if (exit.logError) {
        result.logFailure = "DOSBox's log could not be written: " + ShownHostPath(path) + ": " +
                            std::strerror(exit.logError);
        return;
    }
    struct stat st {};
    if (fstat(log.Fd(), &st) == 0 && st.st_size == 0) {
        unlink(path.c_str());
        return;
    }
    result.log = path;
}

DosRunResult RunOnDosBox(const DosEngine& engine, const DosProgramRequest& request,
                         const DosRunSettings& settings) {
    DosRunResult result;
    std::string noLimits;
    try {
        PrivateDirectory own;
        const LandlockRules limits(DosBoxRules(engine, request, own.path));
        noLimits = limits.Unavailable();
        const bool restore = !settings.screenHelper.empty() && !settings.screen.empty();
        const DosBoxHandOff handOff = MakeDosBoxHandOff(
            Confined(request, &own.path, limits.Usable()), own.path.string(), restore);
        result.guard = limits.Usable()
                           ? "DOSBox was kept by the kernel (Landlock, ABI " +
                                 std::to_string(limits.Abi()) +
                                 ") to its drives, its own folders and the system's files."
                           : "DOSBox ran without the kernel's limits (" + noLimits +
                                 "): vt3 had found no link leading out of its drives.";
        WriteFile(own.path / HandOffBatch, handOff.batch.data(), handOff.batch.size());
        if (restore) {
            fs::copy_file(settings.screenHelper, own.path / HandOffScreenHelper);
            WriteFile(own.path / HandOffScreen, settings.screen.data(), settings.screen.size());
        }
        HostFile log;
        if (!settings.logPath.empty()) {
            try {
                log = ReplaceFile(settings.logPath);
            } catch (const std::exception& e) {
                result.logTrouble = e.what();
            }
        }
        SpawnSettings spawn;
        spawn.ownOutput = true;
        spawn.log = &log;
        spawn.timeoutSeconds = settings.timeoutSeconds;
        spawn.ownGroup = true;
        spawn.confine = limits.Usable() ? &limits : nullptr;
        spawn.quitAsked = settings.quitAsked;
        if (const char* driver = DosBoxVideoDriver())
            spawn.extraEnvironment.push_back(std::string("SDL_VIDEODRIVER=") + driver);
        // exec: a time limit or a signal reaches DOSBox itself, not a shell.
        const Exit exit = Spawn("exec " + engine.command + " \"$@\"", handOff.arguments, spawn);
        NameLog(exit, settings.logPath, log, result);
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
        return NotRun(e.what(), LinkAdvice);
    } catch (const WalkRefused& e) {
        return NotRun(e.what(), WalkAdvice(noLimits));
    } catch (const std::exception& e) {
        return NotRun(e.what());
    }
}

}  // namespace

std::vector<std::string> DosRunnerArguments(const DosProgramRequest& request) {
    // Checked before any command is built, as the values go straight into command lines.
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
    // The mounts must come first, since the drive and its directory exist for the runner only
    // after them. The closing `exit` ends the runner once the program is done.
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
        // Each command counts its length after escaping plus 2, so one of 10 bytes adds 12. Here
        // the sum is limited, whereas the batch file of MakeDosBoxHandOff is limited line by line.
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
    if (engine.kind == DosEngine::Kind::DosBox) {
        const DosRunResult result = RunOnDosBox(engine, request, settings);
        // DOSBox and its private directory gone, vt3 ends by the signal.
        if (result.signal) {
            raise(result.signal);
            signal(result.signal, SIG_DFL);
            raise(result.signal);
        }
        return result;
    }
    DosRunResult result;
    std::vector<std::string> arguments;
    std::optional<PrivateDirectory> own;
    try {
        if (AnyReadOnlyImage(request)) own.emplace();
        arguments = DosRunnerArguments(Confined(request, own ? &own->path : nullptr, false));
    } catch (const LinkRefused& e) {
        return NotRun(e.what(), LinkAdvice);
    } catch (const WalkRefused& e) {
        return NotRun(e.what(),
                      "vt3 hands over only a drive it could look through whole: make every "
                      "directory below it readable to you, and keep its nesting within the limits "
                      "of open files (ulimit -n) and of a path's length.");
    } catch (const std::exception& e) {
        return NotRun(e.what());
    }
    // The runner is a shell command of the user's, run in the terminal; the
    // arguments go through "$@" untouched.
    SpawnSettings spawn;
    spawn.timeoutSeconds = settings.timeoutSeconds;
    const Exit exit = Spawn(engine.command + " \"$@\"", arguments, spawn);
    if (RunnerFailed(exit, "the DOS runner " + engine.command, result)) return result;
    result.exitCode = WEXITSTATUS(exit.status);
    return result;
}

// Looks beside the executable, then in the installed data directory, then at the path compiled in.
// With the default an executable in /usr/bin leads to /usr/share/vt3. An empty result makes
// RunOnDosBox leave the screen as DOSBox shows it.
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
