// The program's standard error report ("End of File Error in File #001",
// "(C)ontinue or (S)top?") as the last thing on the screen when the run
// ended: the user answered S. The summary says in plain words what it was.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

#include "frontend/ScreenView.h"

struct ErrorScreenStop {
    std::string reportLine;  // "End of File Error in File #001"
    uint8_t error = 0;       // the error number of the report's text
    int file = 0;            // its file number, 0 for none
};

std::optional<ErrorScreenStop> StoppedAtErrorScreen(const ScreenView& view);

// One summary line: the report, and what it means for `fileNamed`, the file
// the program last opened or created.
std::string ExplainErrorScreenStop(const ErrorScreenStop& stop, const std::string& fileNamed);
