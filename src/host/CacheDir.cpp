/*
 * Finds or makes vt3's directory in the user's cache, names the entries that runs put there, and
 * removes old ones. The names carry the time in a form that sorts as text, and the removal relies
 * on that: it sorts by name and reads no file times.
 */
#include "host/CacheDir.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

fs::path CacheDirectory(const std::string& sub, std::string& trouble) {
    const char* cache = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    fs::path dir;
    // A relative XDG_CACHE_HOME is passed over, as if unset, and HOME decides.
    if (cache && *cache == '/')
        dir = cache;
    else if (home && *home)
        dir = fs::path(home) / ".cache";
    if (dir.empty()) {
        trouble = "neither XDG_CACHE_HOME nor HOME names a directory for it";
        return {};
    }
    dir /= "vt3";
    if (!sub.empty()) dir /= sub;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!ec && !fs::is_directory(dir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        trouble = "cannot make the directory " + dir.string() + ": " + ec.message();
        return {};
    }
    return dir;
}

std::string RunName(const std::string& prefix, const std::string& suffix) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    char stamp[48];
    const size_t length = strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Nanoseconds become six digits padded with zeros, so that 5 microseconds (.000005) sorts
    // before 40 (.000040).
    std::snprintf(stamp + length, sizeof stamp - length, ".%06ld", now.tv_nsec / 1000);
    return prefix + stamp + "-" + std::to_string(getpid()) + suffix;
}

void MakeRoom(const fs::path& dir, const std::string& prefix, const std::string& suffix,
              size_t kept) {
    std::error_code ec;
    std::vector<std::string> older;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first: it keeps prefix and suffix from overlapping in a short
        // name, and the subtraction below from wrapping.
        if (name.size() > prefix.size() + suffix.size() &&
            name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            older.push_back(name);
    }
    std::sort(older.begin(), older.end());
    // Room is left for one more: with 7 names and `kept` 5, entries 0, 1 and 2 go and 4 stay.
    for (size_t i = 0; i + kept <= older.size(); ++i) fs::remove_all(dir / older[i], ec);
}
