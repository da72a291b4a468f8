// Display adapter profiles: which real hardware the emulated PC answers the
// detection probes as.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class AdapterProfile {
    Vga,
    VgaMono,
    Ega,
    EgaMono,
    Mcga,
    McgaMono,
    Cga,
    Mda,
    Hercules,
    None,
    // What DOSBox 0.74 answers for its machine= settings, which is not always
    // what the card it emulates would answer.
    DosboxSvgaS3,
    DosboxEga,
    DosboxCga,
    DosboxHercules,
    DosboxTandy,
};

enum class SecondDisplay { None, Mda, Hercules };

struct AdapterSetup {
    AdapterProfile primary = AdapterProfile::Vga;
    SecondDisplay second = SecondDisplay::None;
};

// How the status port at 3BAh behaves.
enum class MonoStatus : uint8_t {
    Absent,    // reads FFh
    Constant,  // an MDA: bit 7 never changes
    Toggling,  // a Hercules card: bit 7 follows the vertical sync
};

// Everything a machine shows to the probes, as its BIOS and cards set it up.
struct MachineProfile {
    AdapterProfile profile;
    const char* name;         // for --adapter
    bool takesSecondDisplay;  // "+mda" and "+hercules" may follow the name
    const char* machine;      // the real machine the profile stands for
    // int 15h C0h: the configuration table, or the error the BIOS gives.
    bool configTable;
    uint8_t model, submodel;
    uint8_t configErrorAh;
    // Video ROM at C000h: empty means no ROM there (the bus reads FFh).
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> rom;
    // int 10h 12h/10h.
    bool egaService;
    uint8_t egaBh, egaBl;
    uint16_t egaCx;
    uint8_t egaInfo87, videoByte89;  // 0040:0087h and 0040:0089h
    uint16_t int10Segment, int10Offset;
    uint16_t int43Segment, int43Offset;
    bool colourStatus;        // 3DAh answers
    MonoStatus monoStatus;    // of the primary card
    bool monoMemoryMirrored;  // B000h repeats every 4 KB (an MDA)
    bool monochromeDisplay;   // boots in mode 7; equipment bits 11b
};

const MachineProfile& ProfileOf(AdapterProfile primary);

// The behaviour of port 3BAh and of B000h for the whole setup (primary card
// and second display together).
MonoStatus MonoStatusOf(const AdapterSetup& setup);
bool MonoMemoryMirrored(const AdapterSetup& setup);

// The names of the host's --adapter option: "vga", "ega-mono", "vga+mda",
// "dosbox-svga_s3", ... nullopt for anything else.
std::optional<AdapterSetup> ParseAdapterName(const std::string& name);
std::string AdapterName(const AdapterSetup& setup);

// Where int 15h C0h leaves its table.
inline constexpr uint16_t ConfigTableSegment = 0xF000;
inline constexpr uint16_t ConfigTableOffset = 0xE6F5;
