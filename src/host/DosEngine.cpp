/*
 * Decides how DOS programs are run, from the setting, the PATH and the environment, and words that
 * decision for the user. ChooseDosEngine fills a DosEngine, using FindOnPath to look for the
 * program and DosBoxWindowProblem to test the display; DescribeDosEngine turns the result into one
 * line. AdviceToRun looks at the PATH and the display afresh, so its steps fit the machine as it
 * is when asked.
 */
#include "host/DosEngine.h"

#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <sstream>

namespace {

// A variable set to the empty string counts as unset throughout this code.
const char* Value(const char* name) {
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

std::string FirstWord(const std::string& command) {
    std::istringstream words(command);
    std::string first;
    words >> first;
    return first;
}

// Only the start of the base name is compared, so "/opt/bin/dosbox-x -conf my.conf" counts as
// DOSBox too. Without a slash, npos + 1 wraps to 0 and the whole word is taken.
bool NamesDosBox(const std::string& command) {
    const std::string program = FirstWord(command);
    const std::string base = program.substr(program.find_last_of('/') + 1);
    return base.compare(0, 6, "dosbox") == 0;
}

}  // namespace

// A program given with a slash is checked where it stands and not searched for, as a shell does.
std::string FindOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry means the current directory: PATH ":/usr/bin" tries ./dosbox first.
        const std::string full = (dir.empty() ? "." : dir) + "/" + program;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

std::string DosBoxWindowProblem() {
    if (const char* driver = Value("SDL_VIDEODRIVER")) {
        const std::string name = driver;
        if (name == "caca" || name == "aalib")
            return "SDL_VIDEODRIVER=" + name +
                   " would draw DOSBox as text into its log while vt3 holds the terminal";
        // Any other driver is the user's own choice and needs no X display; x11 goes on to the
        // display test below.
        if (name != "x11") return "";
    }
    if (const char* display = Value("DISPLAY")) {
        // Opened and closed again: DOSBox would only say "Can't init SDL"
        // after the run.
        xcb_connection_t* connection = xcb_connect(display, nullptr);
        // xcb_connect returns a connection object even when it fails, so success has to be asked
        // for, and the object is released either way.
        const bool opened = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (opened) return "";
        return "the X display " + std::string(display) +
               " cannot be opened for DOSBox's window (DISPLAY=" + display + ")";
    }
    // Reached only without a DISPLAY; a Wayland session gets its own message, since there the user
    // does have a desktop.
    if (Value("WAYLAND_DISPLAY"))
        return "no X display for DOSBox's window (DISPLAY is unset, and DOSBox 0.74 cannot "
               "use WAYLAND_DISPLAY)";
    return "no X display for DOSBox's window (DISPLAY is unset)";
}

// Null tells the caller to add nothing, which leaves the user's own driver in force.
const char* DosBoxVideoDriver() {
    return Value("SDL_VIDEODRIVER") ? nullptr : "x11";
}

std::string WhereDosBoxCanRun() {
    return std::string(Value("SDL_VIDEODRIVER") ? "with SDL_VIDEODRIVER unset " : "") +
           "where an X display is open (DISPLAY set, as in a terminal of your desktop)";
}

// With auto, any obstacle leaves the kind None and goes into `why`. An engine asked for by name
// keeps its kind, and its obstacle goes into `notFound` or `unusable`, so that the user's choice
// is reported and not silently dropped.
DosEngine ChooseDosEngine(const std::optional<std::string>& setting) {
    DosEngine engine;
    engine.setting = setting.value_or("auto");
    if (engine.setting == "none") {
        engine.why = "--dos-runner none";
        return engine;
    }
    if (engine.setting == "auto") {
        // The PATH is checked first, so the X display is opened only when there is a DOSBox to use
        // it.
        if (FindOnPath("dosbox").empty()) {
            engine.why = "DOSBox is not installed (no dosbox on PATH)";
        } else if (const std::string problem = DosBoxWindowProblem(); !problem.empty()) {
            engine.why = problem;
        } else {
            engine.kind = DosEngine::Kind::DosBox;
            engine.command = "dosbox";
        }
        return engine;
    }
    engine.kind = NamesDosBox(engine.setting) ? DosEngine::Kind::DosBox : DosEngine::Kind::Command;
    engine.command = engine.setting;
    // Returns before the window test: a program that is not found has `notFound` set and
    // `unusable` empty.
    if (FindOnPath(FirstWord(engine.setting)).empty()) {
        engine.notFound = FirstWord(engine.setting);
        return engine;
    }
    if (engine.kind == DosEngine::Kind::DosBox) engine.unusable = DosBoxWindowProblem();
    return engine;
}

std::string DescribeDosEngine(const DosEngine& engine) {
    switch (engine.kind) {
        case DosEngine::Kind::None:
            return "no engine, " + engine.why;
        case DosEngine::Kind::DosBox:
            // `unusable` is set only for a DOSBox named by the user, so the kind is still DosBox
            // although nothing will run.
            if (!engine.unusable.empty()) return "none: DOSBox refused, " + engine.unusable;
            return "DOSBox (" + engine.command +
                   (engine.setting == "auto" ? ", chosen by --dos-runner auto)" : ")");
        case DosEngine::Kind::Command:
            return "the command " + engine.command;
    }
    return "";
}

// Advises only when the kind is None. With DOSBox installed, a display open and the setting
// "none", it gives "To run it in DOSBox, start vt3 the same way but without --dos-runner none."
std::string AdviceToRun(const DosEngine& engine) {
    if (engine.kind != DosEngine::Kind::None) return "";
    std::string steps;
    if (FindOnPath("dosbox").empty())
        steps = FindOnPath("apt-get").empty()
                    ? "install DOSBox, then "
                    : "install DOSBox (as root: apt-get install dosbox), then ";
    std::string how = "start vt3 the same way";
    if (engine.setting == "none") how += " but without --dos-runner none";
    if (!DosBoxWindowProblem().empty()) how += " " + WhereDosBoxCanRun();
    return "To run it in DOSBox, " + steps + how + ".";
}
