// Display adapter profiles: which real hardware the emulated PC answers the
// detection probes as.
#pragma once

#include <optional>
#include <string>

enum class AdapterProfile {
    Vga, VgaMono, Ega, EgaMono, Mcga, McgaMono, Cga, Mda, Hercules, None,
};

enum class SecondDisplay { None, Mda, Hercules };

struct AdapterSetup {
    AdapterProfile primary = AdapterProfile::Vga;
    SecondDisplay second = SecondDisplay::None;
};
