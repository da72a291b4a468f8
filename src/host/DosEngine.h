// Which engine runs the DOS programs the built-in interpreter cannot run
// itself, from --dos-runner: auto (the default), none, or a command.
#pragma once

#include <optional>
#include <string>

struct DosEngine {
    enum class Kind {
        None,     // DOS programs are not run
        DosBox,   // DOSBox, with the hand-off of DosBoxHandOff.h
        Command,  // the user's own command, given -c lines
    };
    Kind kind = Kind::None;
    std::string command;  // what starts it: "dosbox", or the user's words
    std::string setting;  // as given: "auto", "none" or the command
    std::string why;      // for None: why no program is run
};

// `setting` unset means auto: DOSBox when "dosbox" is on PATH and can show
// its window (DISPLAY or WAYLAND_DISPLAY set, or SDL_VIDEODRIVER chosen by
// the user); otherwise none. A command whose program is named dosbox gets
// the DOSBox hand-off, its own words kept.
DosEngine ChooseDosEngine(const std::optional<std::string>& setting);

// The full path of `program` found on PATH, or empty.
std::string FindOnPath(const std::string& program);

// One line for the summary and --help: "DOSBox (dosbox)", "none (...)".
std::string DescribeDosEngine(const DosEngine& engine);
