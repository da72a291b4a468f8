// vt3's folder in the user's cache, where the runs' DOSBox logs and the
// demonstration's drives go, the last few of each kept.
#pragma once

#include <filesystem>
#include <string>

// $XDG_CACHE_HOME/vt3 (by default ~/.cache/vt3)/`sub`, made if missing;
// empty, with `trouble` saying why, when it cannot be.
std::filesystem::path CacheDirectory(const std::string& sub, std::string& trouble);

// "PREFIX" + the time to the microsecond + "-PID" + "SUFFIX": names that sort
// in the order of the runs.
std::string RunName(const std::string& prefix, const std::string& suffix);

// Removes the oldest of the entries of `dir` named PREFIX...SUFFIX until
// fewer than `kept` are left, room for one more.
void MakeRoom(const std::filesystem::path& dir, const std::string& prefix,
              const std::string& suffix, size_t kept);
