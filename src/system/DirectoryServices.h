// The directory operations, trapped like the file layer's.
#pragma once

#include <stdint.h>

#include "system/Text.h"

// Each runs even while an error is pending, clears it on success, records
// the mapped error (file number 0) on failure, then Checks.
[[nodiscard]] bool MakeDirectory(const Text& name);
[[nodiscard]] bool ChangeDirectory(const Text& name);
[[nodiscard]] bool DeleteFile(const Text& name);

// "X:\" and the path, or the empty text when DOS cannot tell.
void CurrentDirectory(uint8_t drive, Text& out);
