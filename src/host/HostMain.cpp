#include "host/HostMain.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "emu/EmulatedPc.h"
#include "emu/TracingMachine.h"
#include "emu/dos/FatImageVolume.h"
#include "flow/MainSequence.h"
#include "host/Demo.h"
#include "host/DosEngine.h"
#include "host/DosRunner.h"
#include "host/EndSummary.h"
#include "host/HostSession.h"
#include "host/Options.h"
#include "host/Terminal.h"
#include "host/TerminalRestore.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Version = "vt3 0.1.0";

// The images given so far, by device and inode: a hard link is the same image.
using ImagesGiven = std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<Volume>>;

// What --drive L=GIVEN names: a host directory, or a disk image file
// (FILE, or FILE:rw to write into it). One image given to two drives is one
// volume, so that both see the same table.
std::shared_ptr<Volume> DriveVolume(char letter, const std::string& given, ImagesGiven& images) {
    const std::string shown = "(\"" + std::string(1, letter) + "=" + given + "\")";
    std::error_code ec;
    if (fs::is_directory(given, ec)) return HostVolume::Create(fs::absolute(given));
    std::string file = given;
    bool writable = false;
    const std::string rw = ":rw";
    if (!fs::exists(given, ec) && given.size() > rw.size() &&
        given.compare(given.size() - rw.size(), rw.size(), rw) == 0) {
        file = given.substr(0, given.size() - rw.size());
        writable = true;
    }
    if (!fs::is_regular_file(file, ec))
        throw OptionError("--drive: not a directory or a disk image file " + shown);
    const fs::path canonical = fs::canonical(file, ec);
    std::string why;
    auto volume = FatImageVolume::FromFile(canonical, writable, why);
    if (!volume) throw OptionError("--drive: " + why + " " + shown);
    // Told apart by the file opened, not by its name.
    const auto identity = volume->Image().HostFile();
    if (auto same = images.find(identity); same != images.end()) {
        if (same->second->ReadOnlyVolume() == writable)
            throw OptionError("--drive: one image is given both read-only and :rw " + shown);
        return same->second;
    }
    images[identity] = volume;
    return volume;
}

PcConfig MachineFor(const HostOptions& options, bool handsOver) {
    PcConfig config;
    config.adapter = options.adapter;
    config.memoryKb = options.memoryKb;
    config.floppyVerifyAx = options.floppyAx;
    config.environment = options.environment;
    config.freeSpace = options.disks;
    ImagesGiven images;
    for (const auto& [letter, dir] : options.drives) {
        config.drives[letter] = DriveVolume(letter, dir, images);
        // A diskette image in A or B is a disk in the drive, unless told otherwise.
        if ((letter == 'A' || letter == 'B') && config.drives[letter]->DisketteImage() &&
            !config.floppyVerifyAx[letter - 'A'])
            config.floppyVerifyAx[letter - 'A'] = 0x0000;
        const auto& volume = config.drives[letter];
        const std::string mounted =
            (volume->HostDirectory().empty() ? volume->HostImage() : volume->HostDirectory())
                .string();
        if (handsOver && !DosRunnerCanMount(mounted))
            throw OptionError(
                "--drive: the DOS runner cannot mount a directory whose name holds a quote or "
                "a line break (\"" +
                std::string(1, letter) + "=" + mounted + "\")");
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
                      const DosEngine& engine, EndSummary& summary) {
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
    return outcome;
}

}  // namespace

int RunHost(const std::vector<std::string>& args) {
    HostOptions options;
    PcConfig config;
    std::optional<DemoWorkspace> demo;
    std::ofstream trace;
    DosEngine engine;
    try {
        options = ParseOptions(args);
        if (options.help) {
            std::fputs(UsageText().c_str(), stdout);
            std::printf("\nHere --dos-runner %s runs DOS programs with: %s.\n",
                        options.dosRunner.value_or("auto").c_str(),
                        DescribeDosEngine(ChooseDosEngine(options.dosRunner)).c_str());
            return 0;
        }
        if (options.version) {
            std::printf("%s\n", Version);
            return 0;
        }
        if (options.demo) {
            demo = MakeDemoWorkspace(FindDemoDisk());
            options.drives.try_emplace('A', demo->driveA.string());
            options.drives.try_emplace('C', demo->driveC.string());
            if (!options.floppyAx[0]) options.floppyAx[0] = 0x0000;
            if (!options.start) options.start = "A:\\";
        }
        if (options.drives.empty()) options.drives['C'] = fs::current_path().string();
        engine = ChooseDosEngine(options.dosRunner);
        config = MachineFor(options, engine.kind != DosEngine::Kind::None);
        if (options.trace) {
            trace.open(*options.trace, std::ios::binary);
            if (!trace) throw std::runtime_error("--trace: cannot write " + *options.trace);
        }
    } catch (const OptionError& e) {
        std::fprintf(stderr, "vt3: %s\n", e.what());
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
    try {
        outcome = RunOnThePc(options, std::move(config), options.trace ? &trace : nullptr, engine,
                             summary);
    } catch (const std::exception& e) {
        TerminalRestore::Restore();
        summary.Print(stderr);
        std::fprintf(stderr, "vt3: %s\n", e.what());
        return 1;
    }
    if (demo) summary.Add("The demonstration's drive C is " + demo->driveC.string());
    summary.Print(summaryTo);
    if (outcome.how == RunOutcome::How::HostQuit) return 4;
    if (outcome.how == RunOutcome::How::KeysExhausted) {
        std::fprintf(stderr, "vt3: the keys ran out while the program waited for one\n");
        return 3;
    }
    return outcome.exitCode;
}
