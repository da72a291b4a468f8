// The host command line: how the machine under the program is set up.
#pragma once

#include <stdint.h>

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu/Adapters.h"
#include "emu/Keyboard.h"
#include "frontend/SettingWords.h"
#include "pc/Machine.h"

struct HostOptions {
    std::map<char, std::string> drives;               // letter -> host directory or image
    std::array<std::optional<uint16_t>, 2> floppyAx;  // A, B: the verify's AX word
    std::optional<std::string> start;                 // "C:\" unless given
    AdapterSetup adapter;
    std::map<char, FreeSpace> disks;
    uint16_t memoryKb = 640;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<KeyStroke> keys;
    bool headless = false;
    std::optional<std::string> screensDir;
    std::optional<std::string> trace;      // file for every DOS and BIOS call
    std::optional<std::string> dosRunner;  // unset: auto
    unsigned dosTimeoutSeconds = 0;        // 0: no limit
    bool demo = false;
    bool help = false;
    bool version = false;
};

// A bad option or value; the message names it.
using OptionError = SettingError;

HostOptions ParseOptions(const std::vector<std::string>& args);

std::string UsageText();
