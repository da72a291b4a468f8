// A private copy of a disk image, for a DOS runner that cannot mount an
// image read-only: what the program writes goes into the copy, which is
// thrown away afterwards.
#pragma once

#include <filesystem>

// Copies `from` into the new file `to`: a reflink where the file system can
// share the blocks (FICLONE), else the bytes. std::runtime_error naming the
// file that cannot be read or made.
void CopyImage(const std::filesystem::path& from, const std::filesystem::path& to);
