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
    std::string command;   // what starts it: "dosbox", or the user's words
    std::string setting;   // as given: "auto", "none" or the command
    std::string why;       // for None: why no program is run
    std::string unusable;  // for DosBox asked for by name: why it cannot run here
    std::string notFound;  // the program of a command that is not on PATH
};

// `setting` unset means auto: DOSBox when "dosbox" is on PATH and its window
// can open (see DosBoxWindowProblem); otherwise none. A command whose program
// is named dosbox gets the DOSBox hand-off, its own words kept, and
// `unusable` when its window cannot open.
DosEngine ChooseDosEngine(const std::optional<std::string>& setting);

// Why DOSBox's window cannot open here, or empty when it can: DOSBox 0.74
// is an SDL 1.2 program, so it needs an X display (DISPLAY), or a video
// driver the user chose with SDL_VIDEODRIVER. A text driver (caca, aalib)
// would draw into the log while vt3 holds the terminal, so it counts as none.
// An X display is opened (and closed) to see that it can be.
std::string DosBoxWindowProblem();

// Where DOSBox's window does open, for advice: "where an X display is open
// (...)".
std::string WhereDosBoxCanRun();

// What the DOSBox hand-off adds to DOSBox's environment: SDL's X11 driver
// unless the user chose one, so that a display that cannot be opened makes
// DOSBox stop instead of falling back to a text driver.
const char* DosBoxVideoDriver();

// The full path of `program` found on PATH, or empty.
std::string FindOnPath(const std::string& program);

// One line for the summary and --help: "DOSBox (dosbox)", "none (...)".
std::string DescribeDosEngine(const DosEngine& engine);

// What the summary advises when a DOS program was not run: the steps that
// would run it on this machine, or empty when there are none to give.
std::string AdviceToRun(const DosEngine& engine);
