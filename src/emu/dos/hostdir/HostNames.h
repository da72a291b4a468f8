// The DOS names of host directories. A large directory is read once;
// inotify then reports every name made, removed or moved in it, by this
// process or any other, and the map follows, so each lookup costs a map
// search and one read of the event queue. A small directory, or any without
// inotify, is read at each use.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>

class HostNames {
  public:
    // DOS name -> the host names that stand for it (several differ in case;
    // the first, the all-capital one if there is one, is the one used).
    using Names = std::map<std::string, std::set<std::string>>;

    HostNames() = default;
    HostNames(const HostNames&) = delete;
    HostNames& operator=(const HostNames&) = delete;
    ~HostNames();

    // The names in the directory open as `directory` (a descriptor that can
    // be read); null when it cannot be read. Valid until the next call.
    const Names* Of(int directory);
    // The host name that stands for `dosName` in `directory`, or empty.
    std::string Find(int directory, const std::string& dosName);

  private:
    using Key = std::pair<dev_t, ino_t>;
    struct Directory {
        Names names;
        int watch = -1;
    };
    void Follow();
    static bool Read(int directory, Names& names);
    static void Add(Names& names, const std::string& hostName);
    static void Remove(Names& names, const std::string& hostName);

    int events_ = -1;  // the inotify instance; -1 before the first use
    bool noEvents_ = false;
    std::map<Key, Directory> directories_;
    std::map<int, Key> watched_;
    Names scratch_;  // a directory read without inotify
};
