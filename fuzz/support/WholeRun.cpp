/*
 * Puts the given files on a memory drive A beside an empty drive C, types a fixed key script ahead
 * and runs ProgramMain, with one setup byte choosing both adapter and script.
 */
#include "support/WholeRun.h"

#include <cstdlib>

#include "emu/dos/MemoryVolume.h"
#include "flow/MainSequence.h"
#include "support/FuzzMachine.h"

namespace {

constexpr AdapterProfile Profiles[] = {
    AdapterProfile::Vga,  AdapterProfile::VgaMono, AdapterProfile::Ega, AdapterProfile::EgaMono,
    AdapterProfile::Mcga, AdapterProfile::Cga,     AdapterProfile::Mda, AdapterProfile::Hercules,
};

// Key scripts that take the launcher and the installer down their roads.
constexpr const char* KeyScripts[] = {"x", "xN", "xYYC\rx", "xYYA\rx", "x\x03Y"};

}  // namespace

void RunWhole(const WholeRun& run) {
    FuzzHooks hooks;
    auto a = MemoryVolume::Create();
    auto c = MemoryVolume::Create();
    a->PutFile("\\VX3.SCR", run.title);
    if (run.record) a->PutFile("\\VX3.DAT", *run.record);
    a->PutFile("\\VXRUN.EXE", std::vector<uint8_t>{0xCD, 0x20});
    PcConfig config;
    // The remainder by 8 picks the adapter, and the quotient, modulo 5, picks the key script
    // below: setup 19 gives Profiles[3], EgaMono, and 19 / 8 = 2 gives "xYYC\rx".
    config.adapter.primary = Profiles[run.setup % std::size(Profiles)];
    config.drives = {{'A', a}, {'C', c}};
    config.start = "A:\\";
    config.floppyVerifyAx = {uint16_t{0}, std::nullopt};
    config.hooks = &hooks;
    EmulatedPc pc(config);
    TypeAhead(pc, KeyScripts[(run.setup / std::size(Profiles)) % std::size(KeyScripts)]);
    pc.Run(ProgramMain);
}
