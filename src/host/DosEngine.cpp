#include "host/DosEngine.h"

#include <stdlib.h>
#include <unistd.h>

#include <sstream>

namespace {

bool Set(const char* name) {
    const char* value = getenv(name);
    return value && *value;
}

std::string FirstWord(const std::string& command) {
    std::istringstream words(command);
    std::string first;
    words >> first;
    return first;
}

bool NamesDosBox(const std::string& command) {
    const std::string program = FirstWord(command);
    const std::string base = program.substr(program.find_last_of('/') + 1);
    return base.compare(0, 6, "dosbox") == 0;
}

}  // namespace

std::string FindOnPath(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string full = (dir.empty() ? "." : dir) + "/" + program;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

DosEngine ChooseDosEngine(const std::optional<std::string>& setting) {
    DosEngine engine;
    engine.setting = setting.value_or("auto");
    if (engine.setting == "none") {
        engine.why = "--dos-runner none";
        return engine;
    }
    if (engine.setting == "auto") {
        if (FindOnPath("dosbox").empty()) {
            engine.why = "DOSBox is not installed (no dosbox on PATH)";
        } else if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER")) {
            engine.why =
                "no display for DOSBox's window (DISPLAY, WAYLAND_DISPLAY and "
                "SDL_VIDEODRIVER are unset)";
        } else {
            engine.kind = DosEngine::Kind::DosBox;
            engine.command = "dosbox";
        }
        return engine;
    }
    engine.kind = NamesDosBox(engine.setting) ? DosEngine::Kind::DosBox : DosEngine::Kind::Command;
    engine.command = engine.setting;
    return engine;
}

std::string DescribeDosEngine(const DosEngine& engine) {
    switch (engine.kind) {
        case DosEngine::Kind::None:
            return "no engine, " + engine.why;
        case DosEngine::Kind::DosBox:
            return "DOSBox (" + engine.command +
                   (engine.setting == "auto" ? ", chosen by --dos-runner auto)" : ")");
        case DosEngine::Kind::Command:
            return "the command " + engine.command;
    }
    return "";
}
