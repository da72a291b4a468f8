// A first run from the distribution diskette in drive A, with what the
// installer scenarios share to look at such a run.
#pragma once

#include <string>
#include <vector>

#include "scenario/Scenario.h"

// The diskette holds the title picture and a game file but no launch record;
// the title key, the proceed question and the adapter question are answered
// before the drive question.
struct Installing : Scenario {
    Installing() {
        a->PutFile("\\VX3.SCR", TitleFile(0, std::vector<uint8_t>(4000, 0x1E)));
        a->PutFile("\\LEVELS.EGA", std::string("level data"));
        Keys("xyy");
    }
};

// Where the first answer to the drive question stands among the keys taken.
constexpr size_t DriveKey = 3;

const std::string DriveQuestion = "On which drive should I install the software? (A-F)";
const std::string RecordAfterGame = "EGA\r\n 0 \r\n";

// A screen's text down to its last line that shows anything.
inline std::string Shown(const Screen& s) {
    std::string text = s.Text();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The eight copy commands from drive A, in their order.
inline std::vector<std::string> CopiesFromA() {
    std::vector<std::string> copies;
    for (const char* ext : {"EXE", "COM", "EGA", "GPH", "DAT", "SND", "DOC", "SCR"})
        copies.push_back(std::string("COPY A:*.") + ext);
    return copies;
}

// The commands of a whole installation onto `drive`, with the directory
// created (the hard-disk road) or without one, and the game's start.
inline std::vector<std::string> InstallCommands(const std::string& drive, bool withDirectory) {
    std::vector<std::string> commands = {drive};
    if (withDirectory) commands.push_back("CD\\");
    for (const std::string& copy : CopiesFromA()) commands.push_back(copy);
    commands.push_back(drive);
    commands.push_back("VXRUN");
    return commands;
}

inline bool ClearedScreen(const Screen& s) {
    return s.Text() == std::string(25, '\n');
}
