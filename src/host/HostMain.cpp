/*
 * Runs vt3 from its arguments to its exit status. RunHost first turns the options into a PcConfig,
 * refusing bad settings before the terminal is taken over, then makes the demonstration's drives,
 * the trace file and the snapshot writer. RunOnThePc joins the terminal, a HostSession and the
 * EmulatedPc and lets the program run in them. What there is to tell afterwards collects in one
 * EndSummary, printed once the terminal has been given back, and the flags filled in along the way
 * decide the exit status in a fixed order.
 */
#include "host/HostMain.h"

#include <errno.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "emu/EmulatedPc.h"
#include "emu/TracingMachine.h"
#include "emu/dos/DosKernel.h"
#include "flow/MainSequence.h"
#include "frontend/DriveSettings.h"
#include "frontend/EndSummary.h"
#include "frontend/ErrorScreenStop.h"
#include "frontend/ExitStatus.h"
#include "frontend/ScreenView.h"
#include "host/Demo.h"
#include "host/DosEngine.h"
#include "host/DosRunner.h"
#include "host/HostFiles.h"
#include "host/HostSession.h"
#include "host/Options.h"
#include "host/Snapshots.h"
#include "host/Terminal.h"
#include "host/TerminalRestore.h"

namespace fs = std::filesystem;

namespace {

// In the GNU form: the name and version, the copyright, the licence.
constexpr const char* VersionText =
    "vt3 " VT3_VERSION
    "\n"
    "Copyright (C) 2026 the vt3 authors\n"
    "License MIT <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// `defaultDrive`: drive C is the current directory, given by no option.
PcConfig MachineFor(const HostOptions& options, bool handsOver, bool defaultDrive) {
    PcConfig config;
    config.adapter = options.adapter;
    config.memoryKb = options.memoryKb;
    config.floppyVerifyAx = options.floppyAx;
    config.environment = options.environment;
    config.freeSpace = options.disks;
    // One ImagesGiven serves the whole loop, so each DriveVolume call gets the same object as the
    // drives before it.
    ImagesGiven images;
    for (const auto& [letter, dir] : options.drives) {
        const auto& volume = config.drives[letter] = DriveVolume(
            letter, dir, defaultDrive ? "drive C (the current directory)" : "--drive", images);
        const bool directory = !volume->HostDirectory().empty();
        // A volume with no host directory is taken to be a disk image; the path, the check below
        // and the wording of its error all follow from this one test.
        const std::string mounted =
            (directory ? volume->HostDirectory() : volume->HostImage()).string();
        // The path matters to a DOS runner only if programs will be handed to one, so with no
        // engine the check is skipped and the problem stays empty.
        const std::string problem = handsOver ? DosRunnerPathProblem(mounted, directory) : "";
        if (!problem.empty())
            throw OptionError("--drive: drive " + std::string(1, letter) + " cannot be handed to " +
                              "the DOS runner: its " + (directory ? "directory " : "image ") +
                              ShownHostPath(mounted) + " " + problem);
    }
    // These two work on the finished config, so they come after the loop that fills config.drives.
    InsertDiskettes(config);
    SetStart(config, options.start, "--start", "is not mapped");
    return config;
}

// How the user starts this vt3 again: "vt3" when that is the one on PATH.
std::string Vt3Command() {
    // The link /proc/self/exe names the running executable. If it cannot be read, the plain name
    // is the best that can be offered.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "vt3";
    const std::string onPath = FindOnPath("vt3");
    // This compares the files themselves, not their spelling, so a symbolic link on PATH that
    // leads to this executable still gives the short name. If the comparison fails, it counts as
    // different and the full path is used.
    if (!onPath.empty() && fs::equivalent(onPath, self, ec)) return "vt3";
    return self.string();
}

// Adds the place of the installation and a command that starts the game again. A directory inside
// a disk image has no path on the host, so that case names the image file, while a mounted
// directory gets its full host path. The arguments are quoted for the shell, which would otherwise
// take the backslash of a DOS path for itself.
void SummariseInstallation(const GamePlace& game, const DosEngine& engine, EndSummary& summary) {
    const std::string letter(1, game.drive);
    if (game.image) {
        // The launcher writes its record there: the image goes in as :rw.
        summary.Add("The game is installed in " + letter + ":" + game.directory +
                    ", in the disk image " + game.hostDrive + ". To start it again:");
        std::string command = ShellQuoted(Vt3Command()) + " --drive " +
                              ShellQuoted(letter + "=" + game.hostDrive + ":rw") + " --start " +
                              ShellQuoted(letter + ":" + game.directory);
        if (engine.setting != "auto") command += " --dos-runner " + ShellQuoted(engine.setting);
        summary.Add("  " + command);
        return;
    }
    std::string host = game.hostDrive;
    // Joins the DOS directory to the host one without doubling a slash: "/home/u/pc" and "\VT3"
    // give "/home/u/pc/VT3", and "/" with "\VT3" gives "/VT3". For "\" alone the slash left at the
    // end is taken off below, unless the host path is just "/".
    for (char c : game.directory)
        if (c != '\\' || host.back() != '/') host += c == '\\' ? '/' : c;
    if (host.size() > 1 && host.back() == '/') host.pop_back();
    summary.Add("The game is installed in " + letter + ":" + game.directory + ", which is " + host +
                ". To start it again:");
    std::string command =
        ShellQuoted(Vt3Command()) + " --drive " + ShellQuoted(letter + "=" + game.hostDrive);
    if (game.drive == 'A' || game.drive == 'B') command += " --floppy " + letter + "=ready";
    command += " --start " + ShellQuoted(letter + ":" + game.directory);
    // "auto" is what vt3 assumes with no --dos-runner, so only another setting has to be repeated.
    if (engine.setting != "auto") command += " --dos-runner " + ShellQuoted(engine.setting);
    summary.Add("  " + command);
}

// The program on the emulated PC, in the terminal or headless; with a
// `trace`, through a machine that writes each call there. The terminal is
// given back before the installation is summed up.
RunOutcome RunOnThePc(const HostOptions& options, PcConfig config, std::ostream* trace,
                      std::unique_ptr<SnapshotWriter> snapshots, const DosEngine& engine,
                      EndSummary& summary, bool& dosProgramFailed, bool& hostWriteFailed,
                      std::optional<ErrorScreenStop>& errorStop) {
    // Stays null in a headless run, which HostSession takes as having neither keys to wait for nor
    // a screen to draw.
    std::unique_ptr<Terminal> terminal;
    if (!options.headless) {
        // The terminal's encoding is all the screen needs of the locale; the
        // messages, the host's among them, stay in the program's English.
        std::setlocale(LC_CTYPE, "");
        terminal = std::make_unique<Terminal>();
    }
    HostSession session(terminal.get(), std::move(snapshots), engine, options.dosTimeoutSeconds,
                        summary);
    // The session and the PC need each other: the config carries the hooks into the PC's
    // constructor, and Attach gives the session its PC afterwards. The session is declared first,
    // so it outlives the PC that calls it.
    config.hooks = &session;
    EmulatedPc pc(std::move(config));
    session.Attach(pc);
    // Queued before the run starts. In a headless run nothing adds to them later, and the session
    // ends the run when the program wants a key that is not there.
    for (const KeyStroke& key : options.keys) pc.keyboard().Push(key);
    RunOutcome outcome;
    if (trace) {
        TracingMachine tracer(pc, *trace);
        outcome = pc.Run([&] {
            UseMachine(tracer);
            ProgramMain();
        });
    } else {
        outcome = pc.Run(ProgramMain);
    }
    // The session keeps its raw pointer to the terminal, so from here on only its plain getters
    // may be called, nothing that draws or reads keys.
    terminal.reset();
    if (session.InstalledGame()) SummariseInstallation(*session.InstalledGame(), engine, summary);
    // Only a program that ended by itself is judged by its last screen; after a quit or with the
    // keys run out, the screen shows just where it was interrupted. The PC is still alive here, so
    // its screen can be read.
    if (outcome.how == RunOutcome::How::Exited)
        if ((errorStop = StoppedAtErrorScreen(ReadScreen(pc))))
            summary.Add(ExplainErrorScreenStop(*errorStop, pc.LastFileNamed()));
    dosProgramFailed = session.DosProgramFailed();
    hostWriteFailed = session.HostWriteFailed();
    return outcome;
}

// What the PC's screen could only number as a DOS error: the host refusing
// a drive's directory. True when there was any.
bool SummariseRefusals(const std::map<char, std::shared_ptr<Volume>>& drives, EndSummary& summary) {
    bool any = false;
    for (const auto& [letter, volume] : drives) {
        // The two names are captured with initialisers because C++17 does not let a lambda capture
        // structured bindings directly.
        const auto say = [&, letter = letter, &volume = volume](
                             const std::optional<Volume::HostRefusal>& refusal, const char* what) {
            if (!refusal) return;
            any = true;
            // An empty path means the drive's directory itself; joining it anyway would leave a
            // slash at the end of the name.
            const fs::path host = refusal->path.empty() ? volume->HostDirectory()
                                                        : volume->HostDirectory() / refusal->path;
            summary.Add(std::string("Drive ") + letter + " could not be " + what + ": " +
                        host.string() + ": " +
                        (refusal->detail.empty() ? "" : refusal->detail + ": ") +
                        std::strerror(refusal->error) + ".");
        };
        say(volume->WriteRefusal(), "written");
        say(volume->ReadRefusal(), "read");
    }
    return any;
}

// --help and --version: their text on standard output, a write error (a
// full device, a closed pipe) said and status 1.
int PrintInfo(const std::string& text, const char* what) {
    // Without this, writing to a closed pipe would kill vt3 by signal before it could report the
    // error and return its status.
    std::signal(SIGPIPE, SIG_IGN);
    std::fputs(text.c_str(), stdout);
    // Short text may sit in the buffer until the flush, so a full device can show only here;
    // ferror also catches a failure that came during fputs.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vt3: cannot write the %s: %s\n", what, std::strerror(errno));
        return StatusNumber(ExitStatus::HostFailed);
    }
    return StatusNumber(ExitStatus::Ok);
}

// Plain vt3 runs the program in the current directory: refused where the
// game is not there, or it would only show an error and make an empty title.
bool GameHere() {
    std::error_code ec;
    fs::directory_iterator names(fs::current_path(), ec);
    if (ec) return true;  // the drive's own check says why
    // Only opening the directory reports through ec. An error while stepping through it throws,
    // and RunHost turns that into HostFailed.
    for (const auto& entry : names) {
        std::string name = entry.path().filename().string();
        // Names are compared in upper case, so "vx3.dat" counts too. The cast to unsigned char is
        // needed because toupper is undefined for negative values, which bytes above 7Fh can be.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "VX3.DAT" || name == "VX3.SCR") return true;
    }
    return false;
}

int RefuseNoGameHere() {
    std::fputs(WrapWords("vt3: no game here: the current directory " + fs::current_path().string() +
                             " holds neither VX3.DAT (an installed game's record) nor VX3.SCR "
                             "(its title picture).",
                         TerminalWidth(stderr), "     ")
                   .c_str(),
               stderr);
    // Printed as it stands, not wrapped, so that the commands stay whole for copying.
    std::fputs(
        "To try vt3 on its demonstration disk:\n"
        "  vt3 --demo\n"
        "To install a game from its disk (a directory or an image) onto a directory PC:\n"
        "  vt3 --drive A=DISK --drive C=PC --start 'A:\\'\n"
        "vt3 --help tells more.\n",
        stderr);
    return StatusNumber(ExitStatus::BadSetting);
}

// Whatever a refused start had made goes again: nothing is left behind.
struct MadeForRun {
    // Only paths that did not exist before this start may go in here, since the destructor removes
    // them with everything in them. They go in the reverse of the order they were added.
    std::vector<fs::path> paths;
    bool keep = false;
    ~MadeForRun() {
        // Errors of the removal end up here unread: a destructor that throws while another
        // exception is under way would end the process.
        std::error_code ec;
        if (!keep)
            for (auto it = paths.rbegin(); it != paths.rend(); ++it) fs::remove_all(*it, ec);
    }
};

}  // namespace

// Everything that can refuse the start happens in the first try block, where an OptionError gives
// BadSetting and any other exception HostFailed. Only after it does the run begin, and what was
// made for it is then kept.
int RunHost(const std::vector<std::string>& args) {
    HostOptions options;
    PcConfig config;
    std::optional<DemoWorkspace> demo;
    MadeForRun made;
    // The trace file is the user's to name, but never a link, a FIFO or a device.
    std::unique_ptr<HostFileBuffer> traceFile;
    std::unique_ptr<std::ostream> trace;
    std::unique_ptr<SnapshotWriter> snapshots;
    DosEngine engine;
    try {
        options = ParseOptions(args);
        // Help and version come before the checks for a game and a DOS engine, so they also work
        // where vt3 itself would refuse to start.
        if (options.help)
            return PrintInfo(
                UsageText() + "\n" +
                    WrapWords("Here --dos-runner " + options.dosRunner.value_or("auto") +
                                  " runs DOS programs with: " +
                                  DescribeDosEngine(ChooseDosEngine(options.dosRunner)) + ".",
                              80, ""),
                "help");
        if (options.version) return PrintInfo(VersionText, "version");
        if (!options.demo && options.drives.empty() && !options.start && !GameHere())
            return RefuseNoGameHere();
        engine = ChooseDosEngine(options.dosRunner);
        if (!engine.notFound.empty())
            throw OptionError(
                "--dos-runner: no program " + engine.notFound + " to run DOS programs with (" +
                (engine.notFound.find('/') == std::string::npos ? "it is not on PATH"
                                                                : "no such executable file") +
                "). Install DOSBox and give --dos-runner dosbox, or give "
                "--dos-runner none to run no DOS programs.");
        if (!engine.unusable.empty())
            throw OptionError("--dos-runner: DOSBox cannot run here: " + engine.unusable +
                              ". Start vt3 " + WhereDosBoxCanRun() +
                              ", or give --dos-runner none to run no DOS programs.");
        // The drives are checked before the terminal, and only then is
        // anything made: the demonstration's drives last.
        if (!options.demo) {
            // Noted before C is added, since afterwards the map is no longer empty and an error
            // would blame --drive, which the user never gave. With --start alone, C is still the
            // current directory.
            const bool defaultDrive = options.drives.empty();
            if (defaultDrive) options.drives['C'] = fs::current_path().string();
            config = MachineFor(options, engine.kind != DosEngine::Kind::None, defaultDrive);
        }
        if (!options.headless) Terminal::Check();
        if (options.demo) {
            // Drives the user gave are kept; the workspace is asked only for those of A and C that
            // are missing.
            demo = MakeDemoWorkspace(FindDemoDisk(), !options.drives.count('A'),
                                     !options.drives.count('C'));
            // Listed at once, so that a refusal in any later step takes the workspace away again.
            made.paths.push_back(demo->root);
            if (!demo->driveA.empty()) options.drives['A'] = demo->driveA.string();
            if (!demo->driveC.empty()) options.drives['C'] = demo->driveC.string();
            if (!options.floppyAx[0]) options.floppyAx[0] = 0x0000;
            if (!options.start) options.start = "A:\\";
            // Built only now because MachineFor reads the drives, the floppy setting and the start
            // directory that the lines above fill in.
            config = MachineFor(options, engine.kind != DosEngine::Kind::None, false);
        }
        if (options.trace) {
            std::error_code ec;
            // symlink_status does not follow links, so even a dangling link counts as existing and
            // is not removed on a refusal. The path is listed before the file is made, which
            // covers a failure halfway.
            if (!fs::exists(fs::symlink_status(*options.trace, ec)))
                made.paths.push_back(*options.trace);
            // Turned into an OptionError so that a file that cannot be made names its option and
            // ends as a bad setting, not as a host failure.
            try {
                traceFile = std::make_unique<HostFileBuffer>(ReplaceFile(*options.trace));
            } catch (const std::exception& e) {
                throw OptionError(std::string("--trace: ") + e.what());
            }
            trace = std::make_unique<std::ostream>(traceFile.get());
        }
        if (options.screensDir) {
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(*options.screensDir, ec)))
                made.paths.push_back(*options.screensDir);
            try {
                snapshots = std::make_unique<SnapshotWriter>(*options.screensDir);
            } catch (const std::exception& e) {
                const std::string why = e.what();
                // The first 10 characters are exactly "--screens:", so a message that already
                // names the option does not get it twice.
                throw OptionError(why.compare(0, 10, "--screens:") == 0 ? why
                                                                        : "--screens: " + why);
            }
        }
    } catch (const OptionError& e) {
        std::fputs(
            WrapWords(std::string("vt3: ") + e.what(), TerminalWidth(stderr), "     ").c_str(),
            stderr);
        return StatusNumber(ExitStatus::BadSetting);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vt3: %s\n", e.what());
        return StatusNumber(ExitStatus::HostFailed);
    }
    // From here on the demonstration, the trace and the screens belong to the user, even if the
    // run itself fails.
    made.keep = true;
    // Left until the start has succeeded, so a refused one leaves earlier demonstrations alone.
    if (demo) ForgetOldDemoRuns(*demo);

    RunOutcome outcome;
    EndSummary summary;
    // The summary goes to the normal screen once the terminal is given back;
    // a headless run has its output for the program's results.
    std::FILE* summaryTo = options.headless ? stderr : stdout;
    // The config is moved into the run, so these shared pointers are what keeps the volumes within
    // reach for SummariseRefusals, on the normal path and after an exception.
    const std::map<char, std::shared_ptr<Volume>> drives = config.drives;
    bool dosProgramFailed = false, hostWriteFailed = false;
    std::optional<ErrorScreenStop> errorStop;
    // The trace is written whole before the run is summed up: a failure to
    // write it is one of the run's.
    const auto traceWritten = [&] {
        // A run without a trace counts as written, so callers need not ask whether there was one.
        if (!trace) return true;
        trace->flush();
        const int error = traceFile->Finish();
        if (error)
            summary.Add("The trace could not be written: " + *options.trace + ": " +
                        std::strerror(error) + ".");
        return error == 0;
    };
    try {
        outcome = RunOnThePc(options, std::move(config), trace.get(), std::move(snapshots), engine,
                             summary, dosProgramFailed, hostWriteFailed, errorStop);
    } catch (const std::exception& e) {
        TerminalRestore::Restore();
        // The result is not needed here: the status is HostFailed already, and a failed trace
        // still gets its line in the summary.
        traceWritten();
        SummariseRefusals(drives, summary);
        summary.Print(stderr);
        std::fprintf(stderr, "vt3: %s\n", e.what());
        return StatusNumber(ExitStatus::HostFailed);
    }
    if (!traceWritten()) hostWriteFailed = true;
    const bool refused = SummariseRefusals(drives, summary);
    if (options.memoryKb < LeastMemoryKb(DosKernel::ProgramSegment))
        summary.Add("The program ended at once: --memory " + std::to_string(options.memoryKb) +
                    " is less than the " +
                    std::to_string(LeastMemoryKb(DosKernel::ProgramSegment)) +
                    " KB it needs to go on.");
    if (demo) summary.Add("The demonstration's drive C is " + options.drives.at('C'));
    summary.Print(summaryTo);
    // The first match wins. The user's quit comes before any failure, then the keys running out,
    // then the host, a DOS program and the error screen; the program's own exit code counts only
    // if none applies. If a DOS program failed and the trace could not be written either, the
    // status is HostFailed, but the summary above has told of both.
    if (outcome.how == RunOutcome::How::HostQuit) return StatusNumber(ExitStatus::HostQuit);
    if (outcome.how == RunOutcome::How::KeysExhausted) {
        std::fprintf(stderr, "vt3: the keys ran out while the program waited for one\n");
        return StatusNumber(ExitStatus::KeysRanOut);
    }
    if (refused || hostWriteFailed) return StatusNumber(ExitStatus::HostFailed);
    if (dosProgramFailed) return StatusNumber(ExitStatus::DosProgramFailed);
    if (errorStop) return StatusNumber(ExitStatus::ErrorScreenStop);
    return outcome.exitCode;
}
