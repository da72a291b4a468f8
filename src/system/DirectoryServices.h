// The directory operations, trapped like the file layer's.
#pragma once

#include <stdint.h>

#include "pc/Machine.h"
#include "system/Text.h"

// Each runs even while an error is pending, clears it on success, records
// the mapped error (file number 0) on failure, then Checks.
[[nodiscard]] bool MakeDirectory(const Text& name);
[[nodiscard]] bool ChangeDirectory(const Text& name);
[[nodiscard]] bool DeleteFile(const Text& name);

// The entry under `name`: a file (hidden and system ones too) or a
// directory; null when there is none or DOS cannot tell. Nothing is recorded.
const FindData* FindName(const Text& name);

// "X:\" and the path, or the empty text when DOS cannot tell.
void CurrentDirectory(uint8_t drive, Text& out);
