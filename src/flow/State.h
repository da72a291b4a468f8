// The program's shared variables, under their own names, all in one place.
// Every step reads and writes them here; at start-up all are 0 or empty.
#pragma once

#include <stdint.h>

#include "system/Text.h"

struct SharedState {
    uint16_t AdapterCode = 0;   // fixed at start-up by the adapter detection
    uint8_t AdapterKind = 0;    // the low 4 bits of AdapterCode
    uint16_t VideoSegment = 0;  // where the title picture is copied: B800h or B000h
    Text AdapterName;           // line 1 of the launch record
    int16_t InGameFlag = 0;     // line 2 of the launch record
    Text SourceDrive;           // the drive the installer was started from
    Text TargetDrive;           // the chosen drive letter, later with ":"
    int16_t DriveIndex = 0;     // 0 for A up to 5 for F
    Text InstallDir;            // the directory in the target drive's root
    Text ConfirmAnswer;         // the answer to "Is this correct? (Y/N) "
    Text Answer;                // the current answer of KeyAnswer
};

extern SharedState State;
