#include "host/HostMain.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "emu/EmulatedPc.h"
#include "emu/TracingMachine.h"
#include "flow/MainSequence.h"
#include "host/Demo.h"
#include "host/DosRunner.h"
#include "host/HostSession.h"
#include "host/Options.h"
#include "host/Terminal.h"
#include "host/TerminalRestore.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Version = "vt3 0.1.0";

PcConfig MachineFor(const HostOptions& options) {
    PcConfig config;
    config.adapter = options.adapter;
    config.memoryKb = options.memoryKb;
    config.floppyVerifyAx = options.floppyAx;
    config.environment = options.environment;
    config.freeSpace = options.disks;
    for (const auto& [letter, dir] : options.drives) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec))
            throw OptionError("--drive: not a directory (\"" + std::string(1, letter) + "=" + dir +
                              "\")");
        config.drives[letter] = HostVolume::Create(fs::absolute(dir));
        const std::string mounted = config.drives[letter]->HostDirectory().string();
        if (options.dosRunner && !DosRunnerCanMount(mounted))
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

// The program on the emulated PC, in the terminal or headless; with a
// `trace`, through a machine that writes each call there. `notes` gets what
// is said after the run (the screenshots taken).
RunOutcome RunOnThePc(const HostOptions& options, PcConfig config, std::ostream* trace,
                      std::vector<std::string>& notes) {
    std::setlocale(LC_ALL, "");
    std::unique_ptr<Terminal> terminal;
    if (!options.headless) terminal = std::make_unique<Terminal>();
    HostSession session(terminal.get(), options.screensDir, options.dosRunner);
    config.hooks = &session;
    EmulatedPc pc(std::move(config));
    session.Attach(pc);
    for (const KeyStroke& key : options.keys) pc.keyboard().Push(key);
    RunOutcome outcome;
    if (!trace) {
        outcome = pc.Run(ProgramMain);
    } else {
        TracingMachine tracer(pc, *trace);
        outcome = pc.Run([&] {
            UseMachine(tracer);
            ProgramMain();
        });
    }
    notes = session.ScreenshotNotes();
    return outcome;
}

}  // namespace

int RunHost(const std::vector<std::string>& args) {
    HostOptions options;
    PcConfig config;
    std::optional<DemoWorkspace> demo;
    std::ofstream trace;
    try {
        options = ParseOptions(args);
        if (options.help) {
            std::fputs(UsageText().c_str(), stdout);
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
        config = MachineFor(options);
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
    std::vector<std::string> notes;
    try {
        outcome = RunOnThePc(options, std::move(config), options.trace ? &trace : nullptr, notes);
    } catch (const std::exception& e) {
        TerminalRestore::Restore();
        std::fprintf(stderr, "vt3: %s\n", e.what());
        return 1;
    }
    for (const std::string& note : notes) std::printf("%s\n", note.c_str());
    if (demo) std::printf("The demonstration's drive C is %s\n", demo->driveC.c_str());
    if (outcome.how == RunOutcome::How::HostQuit) return 4;
    if (outcome.how == RunOutcome::How::KeysExhausted) {
        std::fprintf(stderr, "vt3: the keys ran out while the program waited for one\n");
        return 3;
    }
    return outcome.exitCode;
}
