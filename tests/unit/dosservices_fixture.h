// A small emulated PC for the program's DOS services: drive C is a memory
// volume, the program's shared state starts fresh for every test, and each
// test runs its piece of program through pc.Run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Console.h"
#include "emu/EmulatedPc.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "launcher/FileLayer.h"
#include "system/CommandShell.h"
#include "system/DirectoryServices.h"
#include "system/EndProgram.h"
#include "system/ErrorReport.h"

class DosServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Trap = ErrorTrapState{};
        Files = FileLayerState{};
        State = SharedState{};
        Con = ConsoleState{};
        config.drives['C'] = drive;
    }

    EmulatedPc& pc() {
        if (!machine) machine = std::make_unique<EmulatedPc>(config);
        return *machine;
    }

    // Names are taken from the root of drive C.
    void Put(const std::string& name, const std::string& bytes) {
        drive->PutFile("\\" + name, bytes);
    }
    std::optional<std::string> Get(const std::string& name) {
        auto bytes = drive->GetFile("\\" + name);
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }

    void Keys(const std::vector<KeyStroke>& keys) {
        for (KeyStroke k : keys) pc().keyboard().Push(k);
    }

    RunOutcome Run(void (*program)()) { return pc().Run(program); }

    // One row of the text screen, trailing blanks dropped.
    std::string Row(int row) {
        std::string text;
        for (int column = 0; column < 80; ++column)
            text += static_cast<char>(pc().memory().Byte(0xB800, uint16_t(row * 160 + column * 2)));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    static std::string Padded(const std::string& text, size_t length) {
        return text + std::string(length - text.size(), '\x1A');
    }

    std::shared_ptr<MemoryVolume> drive = MemoryVolume::Create();
    PcConfig config;
    std::unique_ptr<EmulatedPc> machine;
};
