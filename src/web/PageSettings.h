// How the page sets up the machine of a run: its drives, its diskette
// drives, adapter, memory, environment, the keys typed ahead and the pace.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/Keyboard.h"
#include "frontend/SettingWords.h"
#include "web/WebSession.h"

struct PageSettings {
    PcConfig machine;
    std::vector<KeyStroke> keys;  // typed ahead
    WebSession::Pace pace = WebSession::Pace::RealTime;
    bool headless = false;
};

// One setting a line, "NAME VALUE"; blank lines are passed over:
//   drive L=PATH       a directory or FAT disk image of the module's file system
//   drive L=PATH:rw    a disk image written into
//   floppy L=STATE     ready, open, unformatted, changed or a hexadecimal AX word
//   start L:\DIR       current drive and directory (default C:\)
//   adapter NAME       as vt3's --adapter
//   memory KB          what the BIOS reports (default 640)
//   env NAME=VALUE     a variable of the program's environment
//   keys KEYS          keys typed ahead, in the notation of vt3's --keys
//   pace real-time     delays last as long as on the PC (the default)
//   pace instant       nothing sleeps
//   headless           no keys from the page: the run stops with status 3
//                      when the keys typed ahead run out; nothing sleeps
PageSettings ParsePageSettings(const std::string& text);
