// The DOS names of host directories. A directory is read at each use, except
// while it is held (a COPY command holds the directories it reads and writes:
// they are read once, and then follow what this process changes in them) and
// once it is large: then inotify reports every name made, removed or moved in
// it, by this process or any other, and the map follows, so each lookup costs
// a map search and one read of the event queue. A look-up whose all-capital
// spelling is not there reads only the names spelt otherwise; a listing
// keeps only the names its pattern takes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <utility>

#include "emu/dos/hostdir/NameIndex.h"

class HostNames {
  public:
    // A directory's DOS names and the host names that stand for them.
    using Names = NameIndex;
    // A directory's identity: its device and inode.
    using Key = std::pair<dev_t, ino_t>;

    // What a lookup found: the host name, and the entry's own stat (not
    // following a link) when the all-capital name was there.
    struct Found {
        std::string hostName;  // empty: none
        bool statted = false;
        struct stat st {};
    };

    HostNames() = default;
    HostNames(const HostNames&) = delete;
    HostNames& operator=(const HostNames&) = delete;
    ~HostNames();

    // The names in the directory open as `directory` (a descriptor that can
    // be read), whose identity is `key` when known, that match `pattern`
    // (and maybe others); null when it cannot be read. Valid until the next
    // call.
    const Names* Of(int directory, const Key* key = nullptr, const std::string& pattern = "*.*");
    // The host name that stands for `dosName` in `directory`.
    Found Find(int directory, const std::string& dosName, const Key* key = nullptr);
    // The host name used for `dosName` among `names`, or empty.
    static std::string First(const Names& names, const std::string& dosName);

    // While held, the directory's names are read once and then changed only
    // by Made and Gone. Once a held directory has been read in full (the
    // first time a name was not there under its capital spelling), a
    // look-up in it is answered from the names alone: a name another
    // process makes meanwhile shows as the creation's EEXIST.
    void Hold(const Key& key);
    void Release(const Key& key);
    // This process made or removed a name in a directory.
    void Made(const Key& key, const std::string& hostName, unsigned char type);
    void Gone(const Key& key, const std::string& hostName);

  private:
    struct Directory {
        Names names;
        int watch = -1;
        bool read = false;  // names holds the directory (a held one is read at first use)
        bool full = false;  // every name, not only those whose spelling is not the DOS name
    };
    void Follow();
    bool Watch(int directory, const Key& key);
    static Key KeyOf(int directory, const Key* known, bool& ok);
    static bool Read(int directory, Names& names, const std::string* pattern, bool othersOnly,
                     size_t* total);
    static void Add(Names& names, const std::string& hostName, unsigned char type, bool othersOnly);
    static void Remove(Names& names, const std::string& hostName);

    int events_ = -1;  // the inotify instance; -1 before the first use
    bool noEvents_ = false;
    std::map<Key, Directory> directories_;  // watched or held
    std::map<Key, int> holds_;
    std::map<int, Key> watched_;
    Names scratch_;  // a directory read for one use
};
