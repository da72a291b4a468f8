// A small emulated PC for the program's DOS services: drive C is a memory
// volume, and each test runs its piece of program through Run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/Console.h"
#include "emu/dos/MemoryVolume.h"
#include "flow/ErrorTrap.h"
#include "flow/State.h"
#include "launcher/FileLayer.h"
#include "support/ProgramTest.h"
#include "system/CommandShell.h"
#include "system/DirectoryServices.h"
#include "system/EndProgram.h"
#include "system/ErrorReport.h"

class DosServicesTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        config.drives['C'] = drive;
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

    static std::string Padded(const std::string& text, size_t length) {
        return text + std::string(length - text.size(), '\x1A');
    }

    std::shared_ptr<MemoryVolume> drive = MemoryVolume::Create();
};
