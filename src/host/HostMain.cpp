#include "host/HostMain.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "emu/EmulatedPc.h"
#include "emu/TracingMachine.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "flow/MainSequence.h"
#include "frontend/EndSummary.h"
#include "host/Demo.h"
#include "host/DosEngine.h"
#include "host/DosRunner.h"
#include "host/HostFiles.h"
#include "host/HostSession.h"
#include "host/Options.h"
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

// The images given so far, by device and inode: a hard link is the same image.
using ImagesGiven = std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<Volume>>;

// What --drive L=GIVEN names: a host directory, or a disk image file
// (FILE, or FILE:rw to write into it). One image given to two drives is one
// volume, so that both see the same table.
std::shared_ptr<Volume> DriveVolume(char letter, const std::string& given, const std::string& from,
                                    ImagesGiven& images) {
    const std::string shown = "(\"" + std::string(1, letter) + "=" + given + "\")";
    std::error_code ec;
    struct stat st;
    if (::stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A drive that cannot be listed or entered would only show the
        // program's own errors, as if the disk were empty.
        if (::access(given.c_str(), R_OK | X_OK) != 0)
            throw OptionError(from + ": the directory cannot be read: " + std::strerror(errno) +
                              " " + shown);
        return HostVolume::Create(fs::absolute(given));
    }
    std::string file = given;
    bool writable = false;
    const std::string rw = ":rw";
    if (!fs::exists(given, ec) && given.size() > rw.size() &&
        given.compare(given.size() - rw.size(), rw.size(), rw) == 0) {
        file = given.substr(0, given.size() - rw.size());
        writable = true;
    }
    if (::stat(file.c_str(), &st) != 0)
        throw OptionError(from + ": no such directory or disk image file: " + std::strerror(errno) +
                          " " + shown);
    if (!S_ISREG(st.st_mode))
        throw OptionError(from + ": not a directory or a disk image file " + shown);
    const fs::path canonical = fs::canonical(file, ec);
    std::string why;
    auto volume = FatImageVolume::FromFile(canonical, writable, why);
    if (!volume) throw OptionError(from + ": " + why + " " + shown);
    // Told apart by the file opened, not by its name.
    const auto identity = volume->Image().HostFile();
    if (auto same = images.find(identity); same != images.end()) {
        if (same->second->ReadOnlyVolume() == writable)
            throw OptionError(from + ": one image is given both read-only and :rw " + shown);
        return same->second;
    }
    images[identity] = volume;
    return volume;
}

// `defaultDrive`: drive C is the current directory, given by no option.
PcConfig MachineFor(const HostOptions& options, bool handsOver, bool defaultDrive) {
    PcConfig config;
    config.adapter = options.adapter;
    config.memoryKb = options.memoryKb;
    config.floppyVerifyAx = options.floppyAx;
    config.environment = options.environment;
    config.freeSpace = options.disks;
    ImagesGiven images;
    for (const auto& [letter, dir] : options.drives) {
        config.drives[letter] = DriveVolume(
            letter, dir, defaultDrive ? "drive C (the current directory)" : "--drive", images);
        // A diskette image in A or B is a disk in the drive, unless told otherwise.
        if ((letter == 'A' || letter == 'B') && config.drives[letter]->DisketteImage() &&
            !config.floppyVerifyAx[letter - 'A'])
            config.floppyVerifyAx[letter - 'A'] = 0x0000;
        const auto& volume = config.drives[letter];
        const bool directory = !volume->HostDirectory().empty();
        const std::string mounted =
            (directory ? volume->HostDirectory() : volume->HostImage()).string();
        const std::string problem = handsOver ? DosRunnerPathProblem(mounted, directory) : "";
        if (!problem.empty())
            throw OptionError("--drive: drive " + std::string(1, letter) + " cannot be handed to " +
                              "the DOS runner: its " + (directory ? "directory " : "image ") +
                              ShownHostPath(mounted) + " " + problem);
    }
    config.start = options.start.value_or("C:\\");
    const char startDrive =
        static_cast<char>(std::toupper(static_cast<unsigned char>(config.start[0])));
    if (!config.drives.count(startDrive))
        throw OptionError("--start: drive " + std::string(1, startDrive) + " is not mapped (\"" +
                          config.start + "\")");
    const auto startPath = NormaliseVolumePath(config.start.substr(2));
    if (!startPath || !config.drives[startDrive]->IsDirectory(*startPath))
        throw OptionError("--start: no such directory (\"" + config.start + "\")");
    return config;
}

// How the user starts this vt3 again: "vt3" when that is the one on PATH.
std::string Vt3Command() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "vt3";
    const std::string onPath = FindOnPath("vt3");
    if (!onPath.empty() && fs::equivalent(onPath, self, ec)) return "vt3";
    return self.string();
}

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
    for (char c : game.directory)
        if (c != '\\' || host.back() != '/') host += c == '\\' ? '/' : c;
    if (host.size() > 1 && host.back() == '/') host.pop_back();
    summary.Add("The game is installed in " + letter + ":" + game.directory + ", which is " + host +
                ". To start it again:");
    std::string command =
        ShellQuoted(Vt3Command()) + " --drive " + ShellQuoted(letter + "=" + game.hostDrive);
    if (game.drive == 'A' || game.drive == 'B') command += " --floppy " + letter + "=ready";
    command += " --start " + ShellQuoted(letter + ":" + game.directory);
    if (engine.setting != "auto") command += " --dos-runner " + ShellQuoted(engine.setting);
    summary.Add("  " + command);
}

// The program on the emulated PC, in the terminal or headless; with a
// `trace`, through a machine that writes each call there. The terminal is
// given back before the installation is summed up.
RunOutcome RunOnThePc(const HostOptions& options, PcConfig config, std::ostream* trace,
                      const DosEngine& engine, EndSummary& summary, bool& dosProgramFailed,
                      bool& hostWriteFailed) {
    std::setlocale(LC_ALL, "");
    std::unique_ptr<Terminal> terminal;
    if (!options.headless) terminal = std::make_unique<Terminal>();
    HostSession session(terminal.get(), options.screensDir, engine, options.dosTimeoutSeconds,
                        summary);
    config.hooks = &session;
    EmulatedPc pc(std::move(config));
    session.Attach(pc);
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
    terminal.reset();
    if (session.InstalledGame()) SummariseInstallation(*session.InstalledGame(), engine, summary);
    dosProgramFailed = session.DosProgramFailed();
    hostWriteFailed = session.HostWriteFailed();
    return outcome;
}

// What the PC's screen could only number as a DOS error: the host refusing
// a drive's directory. True when there was any.
bool SummariseRefusals(const std::map<char, std::shared_ptr<Volume>>& drives, EndSummary& summary) {
    bool any = false;
    for (const auto& [letter, volume] : drives) {
        const auto say = [&, letter = letter, &volume = volume](
                             const std::optional<Volume::HostRefusal>& refusal, const char* what) {
            if (!refusal) return;
            any = true;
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

}  // namespace

int RunHost(const std::vector<std::string>& args) {
    HostOptions options;
    PcConfig config;
    std::optional<DemoWorkspace> demo;
    // The trace file is the user's to name, but never a link, a FIFO or a device.
    std::unique_ptr<HostFileBuffer> traceFile;
    std::unique_ptr<std::ostream> trace;
    DosEngine engine;
    try {
        options = ParseOptions(args);
        if (options.help) {
            std::fputs(UsageText().c_str(), stdout);
            std::fputs(WrapWords("Here --dos-runner " + options.dosRunner.value_or("auto") +
                                     " runs DOS programs with: " +
                                     DescribeDosEngine(ChooseDosEngine(options.dosRunner)) + ".",
                                 80, "")
                           .insert(0, "\n")
                           .c_str(),
                       stdout);
            return 0;
        }
        if (options.version) {
            std::fputs(VersionText, stdout);
            return 0;
        }
        if (options.demo) {
            demo = MakeDemoWorkspace(FindDemoDisk());
            options.drives.try_emplace('A', demo->driveA.string());
            options.drives.try_emplace('C', demo->driveC.string());
            if (!options.floppyAx[0]) options.floppyAx[0] = 0x0000;
            if (!options.start) options.start = "A:\\";
        }
        const bool defaultDrive = options.drives.empty();
        if (defaultDrive) options.drives['C'] = fs::current_path().string();
        engine = ChooseDosEngine(options.dosRunner);
        if (!engine.unusable.empty())
            throw OptionError("--dos-runner: DOSBox cannot run here: " + engine.unusable +
                              ". Start vt3 " + WhereDosBoxCanRun() +
                              ", or give --dos-runner none to run no DOS programs.");
        config = MachineFor(options, engine.kind != DosEngine::Kind::None, defaultDrive);
        if (options.screensDir) {
            std::error_code ec;
            fs::create_directories(*options.screensDir, ec);
            if (ec || ::access(options.screensDir->c_str(), W_OK | X_OK) != 0)
                throw OptionError("--screens: cannot write into the directory: " +
                                  (ec ? ec.message() : std::string(std::strerror(errno))) + " (\"" +
                                  *options.screensDir + "\")");
        }
        if (options.trace) {
            try {
                traceFile = std::make_unique<HostFileBuffer>(ReplaceFile(*options.trace));
            } catch (const std::exception& e) {
                throw OptionError(std::string("--trace: ") + e.what());
            }
            trace = std::make_unique<std::ostream>(traceFile.get());
        }
    } catch (const OptionError& e) {
        std::fputs(
            WrapWords(std::string("vt3: ") + e.what(), TerminalWidth(stderr), "     ").c_str(),
            stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vt3: %s\n", e.what());
        return 1;
    }

    RunOutcome outcome;
    EndSummary summary;
    // The summary goes to the normal screen once the terminal is given back;
    // a headless run has its output for the program's results.
    std::FILE* summaryTo = options.headless ? stderr : stdout;
    const std::map<char, std::shared_ptr<Volume>> drives = config.drives;
    bool dosProgramFailed = false, hostWriteFailed = false;
    // The trace is written whole before the run is summed up: a failure to
    // write it is one of the run's.
    const auto traceWritten = [&] {
        if (!trace) return true;
        trace->flush();
        const int error = traceFile->Finish();
        if (error)
            summary.Add("The trace could not be written: " + *options.trace + ": " +
                        std::strerror(error) + ".");
        return error == 0;
    };
    try {
        outcome = RunOnThePc(options, std::move(config), trace.get(), engine, summary,
                             dosProgramFailed, hostWriteFailed);
    } catch (const std::exception& e) {
        TerminalRestore::Restore();
        traceWritten();
        SummariseRefusals(drives, summary);
        summary.Print(stderr);
        std::fprintf(stderr, "vt3: %s\n", e.what());
        return 1;
    }
    if (!traceWritten()) hostWriteFailed = true;
    const bool refused = SummariseRefusals(drives, summary);
    if (demo) summary.Add("The demonstration's drive C is " + demo->driveC.string());
    summary.Print(summaryTo);
    if (outcome.how == RunOutcome::How::HostQuit) return 4;
    if (outcome.how == RunOutcome::How::KeysExhausted) {
        std::fprintf(stderr, "vt3: the keys ran out while the program waited for one\n");
        return 3;
    }
    if (refused || hostWriteFailed) return 1;
    if (dosProgramFailed) return 5;
    return outcome.exitCode;
}
