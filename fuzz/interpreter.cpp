// The built-in command interpreter: one command line (up to the first line
// end), the text of VXRUN.BAT (up to the first 0 byte) and keys typed ahead
// (the rest). The first byte picks the drives: memory volumes, or a host
// tree with links that lead outside and an outside sentinel that must stay
// untouched and unread.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/dos/MemoryVolume.h"
#include "emu/dos/hostdir/HostVolume.h"
#include "support/FuzzMachine.h"
#include "support/HostTree.h"

namespace {

// The DOS programs a line names are handed on, and no runner takes them;
// every mount a request names must be one of the drives' own directories.
struct InterpreterHooks : FuzzHooks {
    std::vector<std::string> drives;
    bool RunDosProgram(const DosProgramRequest& request) override {
        for (const auto& [letter, directory] : request.mounts)
            if (std::find(drives.begin(), drives.end(), directory) == drives.end()) std::abort();
        return false;
    }
};

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

void Run(PcConfig config, std::string_view line, std::string_view keys) {
    InterpreterHooks hooks;
    for (const auto& [letter, volume] : config.drives)
        if (!volume->HostDirectory().empty()) hooks.drives.push_back(volume->HostDirectory());
    config.hooks = &hooks;
    EmulatedPc pc(config);
    TypeAhead(pc, keys);
    std::string text = "/C " + std::string(line.substr(0, 123));
    std::vector<uint8_t> tail{static_cast<uint8_t>(text.size())};
    tail.insert(tail.end(), text.begin(), text.end());
    tail.push_back(0x0D);
    try {
        pc.DosExecute("Z:\\COMMAND.COM", tail.data());
    } catch (const RunStop&) {
        // The keys ran out at a question.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool onHost = data[0] & 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string_view line = TakeUntil(rest, '\n');
    std::string_view batch = TakeUntil(rest, '\0');
    std::string_view keys = rest;

    auto a = MemoryVolume::Create();
    a->PutFile("\\VX3.SCR", PlainTitle());
    a->PutFile("\\VXRUN.BAT", Bytes(batch));
    a->PutFile("\\GAME.EXE", Bytes("MZ"));
    a->PutDirectory("\\SUB");
    PcConfig config;
    config.drives['A'] = a;
    config.start = "C:\\";
    if (onHost) {
        static HostTree tree;
        tree.Reset(std::string(batch));
        config.drives['C'] = HostVolume::Create(tree.Drive());
        config.drives['D'] = HostVolume::Create(tree.Drive() / "GAMES");
        Run(config, line, keys);
        tree.CheckNothingEscaped();
    } else {
        auto c = MemoryVolume::Create();
        c->PutFile("\\VXRUN.BAT", Bytes(batch));
        c->PutDirectory("\\VT3");
        c->SetCapacity(4096);
        config.drives['C'] = c;
        Run(config, line, keys);
    }
    return 0;
}
