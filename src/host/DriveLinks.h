// Symbolic links in a drive's directory that lead outside it. vt3 never
// follows them, but DOSBox does: a drive holding one is not handed over.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct LinkOut {
    std::filesystem::path link;  // where it is, below the drive's directory
    std::string target;          // what it says, as readlink gives it
    // Set when the look could not go on at `link` (a directory that cannot
    // be listed, too many open files, too long a path): then nothing is
    // known of what lies there, and the drive counts as holding such a link.
    std::error_code failed;
};

// The first link below `directory` that leads outside it, directly or through
// other links; a dangling link counts by where a file made through it would
// go. Links that stay inside are fine, and none is followed while looking.
// Any error of the look ends it with that error.
std::optional<LinkOut> FindLinkOut(const std::filesystem::path& directory);
