// A small emulated PC with memory drives, and ways to drive its DOS and read
// its screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/ScreenCells.h"
#include "emu/dos/MemoryVolume.h"

struct RecordingHooks : PcHooks {
    std::vector<std::string> commands;
    std::vector<DosProgramRequest> programs;
    bool runner = false;
    void CommandHanded(const std::string& line) override { commands.push_back(line); }
    bool RunDosProgram(const DosProgramRequest& request) override {
        programs.push_back(request);
        return runner;
    }
};

inline std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The screen's rows, trailing blanks cut.
inline std::string ScreenText(EmulatedPc& pc) {
    return ScreenCellsText(pc.video().Screen().data(), Blanks::Cut);
}

// The rows down to the last one that shows something.
inline std::string ShownText(EmulatedPc& pc) {
    std::string text = ScreenText(pc);
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
        text.pop_back();
    return text;
}

// The program's block cut to what the program keeps of it, as its start-up
// does, so that an interpreter it starts finds memory free.
inline void ShrinkProgram(EmulatedPc& pc) {
    pc.DosResizeMemory(DosKernel::ProgramSegment, 0x0BB0);
}

// Runs `command` as the program does: COMSPEC with "/C command".
inline DosResult Shell(EmulatedPc& pc, const std::string& command,
                       const char* comspec = "Z:\\COMMAND.COM") {
    ShrinkProgram(pc);
    std::string text = "/C " + command;
    std::vector<uint8_t> tail{static_cast<uint8_t>(text.size())};
    tail.insert(tail.end(), text.begin(), text.end());
    tail.push_back(0x0D);
    return pc.DosExecute(comspec, tail.data());
}

struct DosFixture : ::testing::Test {
    std::shared_ptr<MemoryVolume> a = MemoryVolume::Create();
    std::shared_ptr<MemoryVolume> c = MemoryVolume::Create();
    RecordingHooks hooks;

    PcConfig Config(const std::string& start = "C:\\") {
        PcConfig config;
        config.drives = {{'A', a}, {'C', c}};
        config.start = start;
        config.hooks = &hooks;
        return config;
    }
};
