// Symbolic links in a drive's directory that lead outside it. vt3 never
// follows them, but DOSBox does: a drive holding one is not handed over.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct LinkOut {
    std::filesystem::path link;  // where it is, below the drive's directory
    std::string target;          // what it says, as readlink gives it
};

// The first link below `directory` that leads outside it, directly or through
// other links; a dangling link counts by where a file made through it would
// go. Links that stay inside are fine, and none is followed while looking.
std::optional<LinkOut> FindLinkOut(const std::filesystem::path& directory);
