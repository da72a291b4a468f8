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
#include "emu/dos/hostdir/DirectoryReader.h"

namespace {

#ifdef __linux__
constexpr uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
#endif
// Directories with fewer names are read at each use: an inotify instance
// with a watch makes the end of the process wait up to 20 ms for the
// kernel, which pays only where the names are many.
constexpr size_t WatchFrom = 4096;

}  // namespace

HostNames::~HostNames() {
    if (events_ >= 0) ::close(events_);
}

void HostNames::Add(Names& names, const std::string& hostName, unsigned char type,
                    bool othersOnly) {
    std::string dosName;
    if (!DosNameOfHost(hostName, dosName)) return;
    if (!othersOnly || dosName != hostName) names.Insert(dosName, hostName, type);
}

void HostNames::Remove(Names& names, const std::string& hostName) {
    names.Erase(UpperCase(hostName), hostName);
}

std::string HostNames::First(const Names& names, const std::string& dosName) {
    const NameIndex::Spelling* spelling = names.Find(dosName);
    return spelling ? spelling->hostName : std::string();
}

// Keeps the names that match `pattern` (all when null), or only those whose
// host spelling is not the DOS name itself: a look-up finds the others by
// their stat. `total` counts every entry but "." and "..", kept or not. A
// name the pattern does not take is passed over before its DOS name is made
// (the pattern answers the same for a host name as for its DOS name).
bool HostNames::Read(int directory, Names& names, const std::string* pattern, bool othersOnly,
                     size_t* total) {
    names.Clear();
    if (total) *total = 0;
    std::string fcbPattern;
    if (pattern) fcbPattern = FcbForm(UpperCase(*pattern));
    std::string dosName;
    DirectoryReader reader(directory);
    if (!reader.Opened()) return false;
    std::string_view hostName;
    unsigned char type;
    while (reader.Next(hostName, type)) {
        if (total) ++*total;
        if (pattern && !MatchesFcbPattern(hostName, fcbPattern)) continue;
        if (!DosNameOfHost(hostName, dosName)) continue;
        if (othersOnly && dosName == hostName) continue;
        names.Insert(dosName, std::string(hostName), type);
    }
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
                // Events were lost: every watched directory is read again.
                for (auto& [watch, key] : watched_) {
                    auto d = directories_.find(key);
                    if (d != directories_.end()) d->second.read = false;
                }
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
            if (d == directories_.end() || !d->second.read || e->len == 0) continue;
            // The type is not reported: a listing stats the name.
            if (e->mask & (IN_CREATE | IN_MOVED_TO))
                Add(d->second.names, e->name, DT_UNKNOWN, !d->second.full);
            if (e->mask & (IN_DELETE | IN_MOVED_FROM)) Remove(d->second.names, e->name);
        }
        // Room left for another event: the queue was empty when it was read.
        if (static_cast<size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
#endif
}

bool HostNames::Watch(int directory, const Key& key) {
#ifndef __linux__
    // Without inotify every directory is read at each use.
    (void)directory;
    (void)key;
    (void)noEvents_;
    return false;
#else
    if (noEvents_) return false;
    if (events_ < 0) {
        events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        noEvents_ = events_ < 0;
        if (noEvents_) return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(directory);
    int watch = ::inotify_add_watch(events_, self.c_str(), NameEvents | IN_ONLYDIR);
    if (watch < 0) return false;
    // Watched, then read again: a change in between shows in both, and an
    // event applied to a map that has it already changes nothing.
    Directory& entry = directories_[key];
    entry.watch = watch;
    watched_[watch] = key;
    entry.read = entry.full = Read(directory, entry.names, nullptr, false, nullptr);
    return true;
#endif
}

HostNames::Key HostNames::KeyOf(int directory, const Key* known, bool& ok) {
    ok = true;
    if (known) return *known;
    struct stat st;
    ok = ::fstat(directory, &st) == 0 && S_ISDIR(st.st_mode);
    return ok ? Key{st.st_dev, st.st_ino} : Key{};
}

const HostNames::Names* HostNames::Of(int directory, const Key* known, const std::string& pattern) {
    bool ok;
    const Key key = KeyOf(directory, known, ok);
    if (!ok) return nullptr;
    auto d = directories_.find(key);
    if (d != directories_.end() && d->second.watch >= 0) {
        if (d->second.read) Follow();
        d = directories_.find(key);
        if (d != directories_.end() && d->second.watch >= 0) {
            Directory& entry = d->second;
            // Events were lost: it is read again in full.
            if (!entry.read)
                entry.read = entry.full = Read(directory, entry.names, nullptr, false, nullptr);
            return entry.read ? &entry.names : nullptr;
        }
    }
    // Only the names the pattern takes are kept: a listing of a tenth of a
    // large directory makes a tenth of the entries.
    size_t total = 0;
    if (!Read(directory, scratch_, &pattern, false, &total)) return nullptr;
    if (total >= WatchFrom && Watch(directory, key)) {
        Directory& entry = directories_[key];
        return entry.read ? &entry.names : nullptr;
    }
    return &scratch_;
}

HostNames::Found HostNames::Find(int directory, const std::string& dosName, const Key* known) {
    Found found;
    if (known && holds_.count(*known) != 0) {
        auto d = directories_.find(*known);
        if (d != directories_.end() && d->second.read && d->second.full) {
            found.hostName = First(d->second.names, dosName);
            return found;
        }
    }
    // The all-capital host name sorts before every other spelling of it, so
    // where it exists it is the one used, and no listing is needed.
    if (::fstatat(directory, dosName.c_str(), &found.st, AT_SYMLINK_NOFOLLOW) == 0) {
        found.hostName = dosName;
        found.statted = true;
        return found;
    }
    bool ok;
    const Key key = KeyOf(directory, known, ok);
    if (!ok) return found;
    const bool held = holds_.count(key) != 0;
    auto d = directories_.find(key);
    if (d != directories_.end() && d->second.watch >= 0) {
        // A held directory is not looked at again: what this process does
        // in it is applied as it is done.
        if (d->second.read && !held) Follow();
        d = directories_.find(key);
        if (d != directories_.end() && d->second.watch >= 0) {
            Directory& entry = d->second;
            if (!entry.read)
                entry.read = entry.full = Read(directory, entry.names, nullptr, false, nullptr);
            if (entry.read) found.hostName = First(entry.names, dosName);
            return found;
        }
    }
    // The capital spelling is not there: only the others are wanted.
    size_t total = 0;
    if (held) {
        // Read in full: the look-ups that follow need no stat.
        Directory& entry = directories_[key];
        if (!entry.read) {
            entry.read = entry.full = Read(directory, entry.names, nullptr, false, &total);
            if (entry.read && total >= WatchFrom) Watch(directory, key);
        }
        if (entry.read) found.hostName = First(entry.names, dosName);
        return found;
    }
    if (!Read(directory, scratch_, nullptr, true, &total)) return found;
    if (total >= WatchFrom && Watch(directory, key)) {
        Directory& entry = directories_[key];
        if (entry.read) found.hostName = First(entry.names, dosName);
        return found;
    }
    found.hostName = First(scratch_, dosName);
    return found;
}

void HostNames::Hold(const Key& key) {
    ++holds_[key];
    auto d = directories_.find(key);
    // A watched directory is brought up to date once, when the hold begins.
    if (d != directories_.end() && d->second.watch >= 0 && d->second.read) Follow();
}

void HostNames::Release(const Key& key) {
    auto h = holds_.find(key);
    if (h == holds_.end() || --h->second > 0) return;
    holds_.erase(h);
    auto d = directories_.find(key);
    if (d != directories_.end() && d->second.watch < 0) directories_.erase(d);
}

void HostNames::Made(const Key& key, const std::string& hostName, unsigned char type) {
    auto d = directories_.find(key);
    if (d != directories_.end() && d->second.read)
        Add(d->second.names, hostName, type, !d->second.full);
}

void HostNames::Gone(const Key& key, const std::string& hostName) {
    auto d = directories_.find(key);
    if (d != directories_.end() && d->second.read) Remove(d->second.names, hostName);
}
