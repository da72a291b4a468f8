#include "emu/dos/hostdir/HostNames.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "emu/dos/DosPath.h"

namespace {

#ifdef __linux__
constexpr uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Directories with fewer names are read at each use.
constexpr size_t WatchFrom = 64;
#endif

}  // namespace

HostNames::~HostNames() {
    if (events_ >= 0) ::close(events_);
}

void HostNames::Add(Names& names, const std::string& hostName) {
    if (IsValidShortName(hostName)) names[UpperCase(hostName)].insert(hostName);
}

void HostNames::Remove(Names& names, const std::string& hostName) {
    auto at = names.find(UpperCase(hostName));
    if (at == names.end()) return;
    at->second.erase(hostName);
    if (at->second.empty()) names.erase(at);
}

bool HostNames::Read(int directory, Names& names) {
    names.clear();
    int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (dirent* e = ::readdir(dir)) Add(names, e->d_name);
    ::closedir(dir);
    return true;
}

// Applies what the kernel reported since the last call.
void HostNames::Follow() {
#ifdef __linux__
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = ::read(events_, buffer, sizeof buffer);
        if (n <= 0) return;  // EAGAIN: nothing more
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                directories_.clear();  // events were lost: read every directory again
                watched_.clear();
                continue;
            }
            auto w = watched_.find(e->wd);
            if (w == watched_.end()) continue;
            if (e->mask & IN_IGNORED) {  // the directory is gone
                directories_.erase(w->second);
                watched_.erase(w);
                continue;
            }
            auto d = directories_.find(w->second);
            if (d == directories_.end() || e->len == 0) continue;
            if (e->mask & (IN_CREATE | IN_MOVED_TO)) Add(d->second.names, e->name);
            if (e->mask & (IN_DELETE | IN_MOVED_FROM)) Remove(d->second.names, e->name);
        }
        // Room left for another event: the queue was empty when it was read.
        if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
#endif
}

const HostNames::Names* HostNames::Of(int directory) {
    struct stat st;
    if (::fstat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const Key key{st.st_dev, st.st_ino};
    if (events_ >= 0) {
        Follow();
        auto known = directories_.find(key);
        if (known != directories_.end()) return &known->second.names;
    }
    if (!Read(directory, scratch_)) return nullptr;
#ifndef __linux__
    // Without inotify every directory is read at each use.
    (void)noEvents_;
    return &scratch_;
#else
    // A small directory is read at each use: cheaper than an inotify
    // instance, whose close waits for the kernel to let go of its watches.
    if (scratch_.size() < WatchFrom || noEvents_) return &scratch_;
    if (events_ < 0) {
        events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        noEvents_ = events_ < 0;
        if (noEvents_) return &scratch_;
    }
    // Watched, then read again: a change in between shows in both, and an
    // event applied to a map that has it already changes nothing.
    const std::string self = "/proc/self/fd/" + std::to_string(directory);
    int watch = ::inotify_add_watch(events_, self.c_str(), NameEvents | IN_ONLYDIR);
    if (watch < 0) return &scratch_;
    Directory& entry = directories_[key];
    entry.watch = watch;
    watched_[watch] = key;
    if (!Read(directory, entry.names)) {
        directories_.erase(key);
        return nullptr;
    }
    return &entry.names;
#endif
}

std::string HostNames::Find(int directory, const std::string& dosName) {
    // The all-capital host name sorts before every other spelling of it, so
    // where it exists it is the one used, and no listing is needed.
    struct stat st;
    if (::fstatat(directory, dosName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return dosName;
    const Names* names = Of(directory);
    if (!names) return {};
    auto at = names->find(dosName);
    return at == names->end() ? std::string() : *at->second.begin();
}
