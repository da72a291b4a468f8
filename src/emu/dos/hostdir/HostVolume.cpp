#include "emu/dos/hostdir/HostVolume.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emu/dos/DosPath.h"
#include "emu/dos/Volume.h"
#include "emu/dos/hostdir/DirectoryReader.h"
#include "emu/dos/hostdir/HostBeneath.h"
#include "emu/dos/hostdir/HostNames.h"

namespace fs = std::filesystem;

namespace {

uint16_t FromErrno(int error, uint16_t missing = DosError::FileNotFound) {
    switch (error) {
        case ENOENT:
            return missing;
        case ENOTDIR:
            return DosError::PathNotFound;
        case EMFILE:
        case ENFILE:
            return DosError::TooManyOpenFiles;
        default:
            return DosError::AccessDenied;  // EACCES, EPERM, EROFS, EEXIST, ENOSPC, EXDEV, ELOOP...
    }
}

std::string Joined(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + "/" + name;
}

class HostFile final : public VolumeFile {
  public:
    // A file opened by name, with the size its open found.
    HostFile(int fd, uint64_t openedSize) : fd_(fd), openedSize_(openedSize) {}
    // A file written aside in `directory`: unnamed (O_TMPFILE) when
    // `asideName` is empty, else under that name, removed again unless it
    // was put in place.
    HostFile(int fd, HostFd directory, std::string asideName)
        : fd_(fd), directory_(std::move(directory)), asideName_(std::move(asideName)) {}
    ~HostFile() override {
        ::close(fd_);
        if (!asideName_.empty()) ::unlinkat(directory_.Get(), asideName_.c_str(), 0);
    }
    uint64_t Size() override {
        struct stat st;
        return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }
    size_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            ssize_t n =
                ::pread(fd_, buffer + done, count - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }
    size_t WriteAt(uint64_t position, const uint8_t* buffer, size_t count,
                   uint16_t& error) override {
        size_t done = 0;
        while (done < count) {
            ssize_t n =
                ::pwrite(fd_, buffer + done, count - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A full host disk stores fewer bytes, as a full DOS disk does;
                // any other failure is reported as DOS would report it.
                if (n < 0 && errno != ENOSPC && errno != EDQUOT && done == 0) {
                    error = FromErrno(errno);
                    writeError_ = errno;
                }
                break;
            }
            done += static_cast<size_t>(n);
        }
        return done;
    }
    uint16_t Resize(uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return 0;
        writeError_ = errno;
        return FromErrno(errno);
    }
    int HostWriteError() const override { return writeError_; }
    int Descriptor() const override { return fd_; }
    uint64_t OpenedSize() override { return openedSize_; }

    int AsideDirectory() const { return directory_.Get(); }
    const std::string& AsideName() const { return asideName_; }
    void Placed() { asideName_.clear(); }
    // An unnamed file linked under `name` in `directory` on its way in.
    void Named(int directory, std::string name) {
        directory_ = HostFd(::fcntl(directory, F_DUPFD_CLOEXEC, 0));
        asideName_ = std::move(name);
    }

  private:
    int fd_;
    int writeError_ = 0;
    uint64_t openedSize_ = 0;
    HostFd directory_;
    std::string asideName_;
};

// What a stat says of an entry, as DOS sees it.
VolumeEntry EntryOf(const std::string& dosName, const struct stat& st) {
    const bool directory = S_ISDIR(st.st_mode);
    // A host file without write permission is read-only, also for root.
    return VolumeEntry{dosName, directory, !directory && !(st.st_mode & S_IWUSR),
                       directory ? 0 : static_cast<uint64_t>(st.st_size)};
}

bool Visible(const struct stat& st) {
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
}

}  // namespace

// Where a DOS path lies: the directory that holds it, open, and the host
// name in it.
struct HostVolume::Place {
    std::string path;      // the DOS path looked up
    HostFd held;           // the directory, when opened for this look-up alone
    int directory = -1;    // its descriptor
    HostNames::Key key{};  // its identity, when `keyed`
    bool keyed = false;
    bool kept = false;     // the directory is held: the look-up may be used again
    std::string relative;  // its host path below the root ("" for the root)
    std::string dosName;   // the last component ("" for the root itself)
    std::string hostName;  // the host entry, or the DOS name when there is none
    bool exists = false;
    bool capital = false;  // `probe` is the entry's own stat, taken on the way
    struct stat probe {};
    uint16_t statError = 0;  // the entry's stat below, a link followed inside the root
    struct stat st {};
    // Its held directory was checked on the way, and no other look-up came since.
    bool fresh = false;
    bool IsRoot() const { return dosName.empty(); }
    std::string Path() const { return Joined(relative, hostName); }
};

// A directory COPY holds: open, and how to tell that the path still leads to it.
struct HostVolume::Held {
    std::string path;  // the DOS path
    int holds = 0;
    HostFd fd;  // invalid while the path leads to no directory
    HostNames::Key key{};
    std::string relative;
    // Its name in the root when it lies right there and is no link: one stat
    // of that name shows whether it is still the directory held.
    std::string leaf;
};

std::shared_ptr<HostVolume> HostVolume::Create(fs::path root) {
    return std::make_shared<HostVolume>(std::move(root));
}

HostVolume::HostVolume(fs::path root) : names_(std::make_unique<HostNames>()) {
    // realpath rather than std::filesystem, whose library the web module
    // would carry for this call alone.
    if (char* real = ::realpath(root.c_str(), nullptr)) {
        root_ = real;
        std::free(real);
    } else if (!root.empty() && root.native()[0] == '/') {
        root_ = root;
    } else if (char* here = ::getcwd(nullptr, 0)) {
        root_ = std::string(here) + "/" + root.native();
        std::free(here);
    }
    rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (rootFd_ >= 0 && ::fstat(rootFd_, &st) == 0) rootKey_ = {st.st_dev, st.st_ino};
}

HostVolume::~HostVolume() {
    looked_.clear();
    held_.clear();
    if (rootFd_ >= 0) ::close(rootFd_);
}

int HostVolume::OpenBelow(const std::string& relative, int flags) {
    return OpenBeneath(rootFd_, root_.string(), relative, flags,
                       walkOnly_ ? BeneathWay::Walk : BeneathWay::Kernel);
}

// The first `count` components of `parts`, resolved from the root one at a
// time; `leaf` is the host name when there is one component that is no link.
uint16_t HostVolume::OpenDirectory(const std::vector<std::string>& parts, size_t count,
                                   Place& place, std::string& leaf) {
    leaf.clear();
    for (size_t i = 0; i < count; ++i) {
        HostNames::Found found =
            names_->Find(place.directory, parts[i], place.keyed ? &place.key : nullptr);
        if (found.hostName.empty()) return DosError::PathNotFound;
        std::string relative = Joined(place.relative, found.hostName);
        int fd = OpenBelow(relative, O_RDONLY | O_DIRECTORY);
        if (fd < 0) NoteHostError(-fd, false, relative);
        if (fd < 0) return FromErrno(-fd, DosError::PathNotFound);
        place.held = HostFd(fd);
        place.directory = fd;
        place.keyed = false;
        place.relative = relative;
        if (count == 1 && found.statted && S_ISDIR(found.st.st_mode)) leaf = found.hostName;
    }
    return 0;
}

HostVolume::Held* HostVolume::HeldAt(const std::string& directory) {
    for (auto& held : held_)
        if (held->path == directory) return held.get();
    return nullptr;
}

// Before each use: is the path still leading to the directory held? If it
// was moved, replaced or removed, the path is resolved again from the root,
// as it would be without the hold, and the hold goes to what it finds.
uint16_t HostVolume::Recheck(Held& held) {
    if (held.fd.Valid()) {
        struct stat st;
        bool same = false;
        if (!held.leaf.empty()) {
            same = ::fstatat(rootFd_, held.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        } else if (int fd = OpenBelow(held.relative, O_PATH | O_DIRECTORY); fd >= 0) {
            HostFd check(fd);
            same = ::fstat(fd, &st) == 0;
        }
        if (same && S_ISDIR(st.st_mode) && HostNames::Key{st.st_dev, st.st_ino} == held.key)
            return 0;
        names_->Release(held.key);
        held.fd = HostFd();
    }
    Forget();
    const auto parts = SplitPath(held.path);
    Place place;
    place.directory = rootFd_;
    place.key = rootKey_;
    place.keyed = true;
    std::string leaf;
    if (uint16_t error = OpenDirectory(parts, parts.size(), place, leaf)) return error;
    struct stat st;
    if (::fstat(place.directory, &st) != 0) return DosError::PathNotFound;
    held.fd = std::move(place.held);
    held.key = {st.st_dev, st.st_ino};
    held.relative = place.relative;
    held.leaf = leaf;
    names_->Hold(held.key);
    return 0;
}

void HostVolume::Forget() {
    looked_.clear();
}

void HostVolume::DoHold(const std::string& directory) {
    if (rootFd_ < 0) return;
    if (directory == "\\") {
        if (rootHolds_++ == 0) names_->Hold(rootKey_);
        return;
    }
    if (Held* held = HeldAt(directory)) {
        ++held->holds;
        return;
    }
    auto held = std::make_unique<Held>();
    held->path = directory;
    held->holds = 1;
    Recheck(*held);  // a path that leads nowhere now is resolved again at each use
    held_.push_back(std::move(held));
}

void HostVolume::DoRelease(const std::string& directory) {
    Forget();
    if (directory == "\\") {
        if (rootHolds_ > 0 && --rootHolds_ == 0) names_->Release(rootKey_);
        return;
    }
    for (auto at = held_.begin(); at != held_.end(); ++at) {
        if ((*at)->path != directory || --(*at)->holds > 0) continue;
        if ((*at)->fd.Valid()) names_->Release((*at)->key);
        held_.erase(at);
        return;
    }
}

// `check`: a held directory is checked to be where its path leads first;
// a look-up that only compares (is the target the source?) goes without.
uint16_t HostVolume::Resolve(const std::string& path, Place& place, bool check) {
    if (rootFd_ < 0) return DosError::PathNotFound;
    place.path = path;
    place.directory = rootFd_;
    place.key = rootKey_;
    place.keyed = true;
    auto parts = SplitPath(path);
    if (parts.empty()) {
        place.exists = true;
        return 0;
    }
    std::string leaf;
    if (parts.size() == 1) {
        place.kept = rootHolds_ > 0;
    } else if (Held* held = HeldAt(ParentPath(path))) {
        if (!held->fd.Valid() || check) {
            if (uint16_t error = Recheck(*held)) return error;
        }
        place.directory = held->fd.Get();
        place.key = held->key;
        place.relative = held->relative;
        place.kept = true;
    } else if (uint16_t error = OpenDirectory(parts, parts.size() - 1, place, leaf)) {
        return error;
    }
    place.dosName = parts.back();
    HostNames::Found found =
        names_->Find(place.directory, place.dosName, place.keyed ? &place.key : nullptr);
    place.exists = !found.hostName.empty();
    place.hostName = place.exists ? found.hostName : place.dosName;
    place.capital = found.statted;
    place.probe = found.st;
    return 0;
}

// The entry's own stat, a link followed only below the root.
uint16_t HostVolume::StatEntry(int directory, const std::string& name, const std::string& path,
                               struct stat& st) {
    if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FromErrno(errno);
    if (!S_ISLNK(st.st_mode)) return 0;
    int fd = OpenBelow(path, O_PATH);
    if (fd < 0) return DosError::AccessDenied;  // outside, a loop, or leading nowhere
    HostFd held(fd);
    return ::fstat(fd, &st) == 0 ? 0 : DosError::AccessDenied;
}

// Resolve and the entry's stat, for the operations of one file: in a held
// directory, COPY's look-ups of a name (whether it is the file it copies,
// then its open or the target's creation) share one.
bool HostVolume::Remembered(const std::string& path, Place& place) {
    for (auto& known : looked_) {
        if (known->path != path) continue;
        for (auto& other : looked_)
            if (other != known) other->fresh = false;
        place.fresh = known->fresh;
        place.path = path;
        place.directory = known->directory;
        place.key = known->key;
        place.keyed = known->keyed;
        place.kept = true;
        place.relative = known->relative;
        place.dosName = known->dosName;
        place.hostName = known->hostName;
        place.exists = known->exists;
        place.capital = known->capital;
        place.probe = known->probe;
        place.statError = known->statError;
        place.st = known->st;
        return true;
    }
    return false;
}

uint16_t HostVolume::Lookup(const std::string& path, Place& place, bool check) {
    if (Remembered(path, place)) return 0;
    if (uint16_t error = Resolve(path, place, check)) return error;
    if (place.exists) {
        if (place.IsRoot()) {
            place.statError = ::fstat(rootFd_, &place.st) == 0 ? 0 : DosError::PathNotFound;
        } else if (place.capital && !S_ISLNK(place.probe.st_mode)) {
            place.st = place.probe;
        } else {
            place.statError = StatEntry(place.directory, place.hostName, place.Path(), place.st);
        }
    }
    if (place.kept) {
        auto known = std::make_unique<Place>();
        known->path = place.path;
        known->directory = place.directory;
        known->key = place.key;
        known->keyed = place.keyed;
        known->relative = place.relative;
        known->dosName = place.dosName;
        known->hostName = place.hostName;
        known->exists = place.exists;
        known->capital = place.capital;
        known->probe = place.probe;
        known->statError = place.statError;
        known->st = place.st;
        known->fresh = check;  // Resolve checked the held directory just now
        for (auto& other : looked_) other->fresh = false;
        // Two: COPY's source and target may lie on one drive.
        if (looked_.size() == 2) looked_.erase(looked_.begin());
        looked_.push_back(std::move(known));
    }
    return 0;
}

// A look-up whose directory is checked again right now, before a name is
// made in it: a remembered one, if its held directory is still the one its
// path leads to, else a new one.
uint16_t HostVolume::LookupChecked(const std::string& path, Place& place) {
    if (Remembered(path, place)) {
        // The root needs no check; a look-up checked with nothing since needs
        // none again.
        if (place.relative.empty()) return 0;
        if (place.fresh) {
            for (auto& known : looked_)
                if (known->path == path) known->fresh = false;
            return 0;
        }
        Held* held = HeldAt(ParentPath(path));
        if (held && held->key == place.key && Recheck(*held) == 0 && held->key == place.key)
            return 0;
        Forget();
    }
    place = Place();
    return Lookup(path, place);
}

uint16_t HostVolume::DoFind(const std::string& path, VolumeEntry& entry) {
    Place place;
    if (uint16_t error = Lookup(path, place)) return error;
    if (!place.exists) return DosError::FileNotFound;
    if (place.statError) return place.statError;
    // FIFOs, sockets and devices are never opened: an open could block or act.
    if (!Visible(place.st)) return DosError::AccessDenied;
    entry = EntryOf(place.dosName, place.st);
    return 0;
}

std::vector<VolumeEntry> HostVolume::DoList(const std::string& directory) {
    return DoListMatching(directory, "*.*");
}

std::vector<VolumeEntry> HostVolume::DoListMatching(const std::string& directory,
                                                    const std::string& pattern) {
    return Listed(directory, pattern, false);
}

std::vector<VolumeEntry> HostVolume::DoListNames(const std::string& directory,
                                                 const std::string& pattern) {
    return Listed(directory, pattern, true);
}

// Only the names that match are looked at: a COPY of ten files from beside
// a thousand others stats ten. `namesOnly`: a name the listing says is a
// file or a directory is taken from that alone; links and names it gave no
// type are statted, as every name is for a full entry.
std::vector<VolumeEntry> HostVolume::Listed(const std::string& directory,
                                            const std::string& pattern, bool namesOnly) {
    std::vector<VolumeEntry> entries;
    HostFd opened;
    int fd = rootFd_;
    HostNames::Key key = rootKey_;
    const HostNames::Key* known = &key;
    std::string relative;
    if (rootFd_ < 0) return entries;
    if (directory != "\\") {
        if (Held* held = HeldAt(directory)) {
            if (Recheck(*held) != 0) return entries;
            fd = held->fd.Get();
            key = held->key;
            relative = held->relative;
        } else {
            Place place;
            if (Resolve(directory, place) != 0 || !place.exists) return entries;
            relative = place.Path();
            fd = OpenBelow(relative, O_RDONLY | O_DIRECTORY);
            if (fd < 0) return entries;
            opened = HostFd(fd);
            known = nullptr;
        }
    }
    const HostNames::Names* names = names_->Of(fd, known, pattern);
    if (!names) return entries;
    // In the index's order: Volume sorts what it lists.
    std::vector<std::pair<const std::string*, const NameIndex::Spelling*>> chosen;
    names->ForEachMatching(FcbForm(UpperCase(pattern)),
                           [&](const std::string& dosName, const NameIndex::Spelling& spelling) {
                               chosen.push_back({&dosName, &spelling});
                           });
    // The names stay valid: nothing below reads the directory again.
    for (const auto& [name, spelling] : chosen) {
        const std::string& dosName = *name;
        const std::string& hostName = spelling->hostName;
        const unsigned char type = spelling->type;
        if (namesOnly && (type == DT_REG || type == DT_DIR)) {
            entries.push_back(VolumeEntry{dosName, type == DT_DIR, false, 0});
            continue;
        }
        struct stat st;
        // Links leading outside, and what is not a file or a directory, stay invisible.
        if (StatEntry(fd, hostName, Joined(relative, hostName), st) != 0) continue;
        if (Visible(st)) entries.push_back(EntryOf(dosName, st));
    }
    return entries;
}

uint16_t HostVolume::DoMakeDirectory(const std::string& path) {
    Forget();
    Place place;
    if (uint16_t error = Resolve(path, place)) return error;
    if (place.exists) return DosError::AccessDenied;
    if (::mkdirat(place.directory, place.dosName.c_str(), 0777) != 0) {
        NoteHostError(errno, true, Joined(place.relative, place.dosName));
        return FromErrno(errno, DosError::PathNotFound);
    }
    if (place.keyed) names_->Made(place.key, place.dosName, DT_DIR);
    return 0;
}

uint16_t HostVolume::DoDelete(const std::string& path) {
    Forget();
    Place place;
    if (uint16_t error = Resolve(path, place)) return error;
    if (!place.exists || place.IsRoot()) return DosError::FileNotFound;
    // The name goes; through a link, the file it names stays under its own.
    if (::unlinkat(place.directory, place.hostName.c_str(), 0) != 0) {
        NoteHostError(errno, true, place.Path());
        return FromErrno(errno);
    }
    if (place.keyed) names_->Gone(place.key, place.hostName);
    return 0;
}

uint16_t HostVolume::DoOpen(const std::string& path, bool create,
                            std::unique_ptr<VolumeFile>& file) {
    return OpenFile(path, create, false, file);
}

// A source COPY reads needs no write access, nor gives any.
uint16_t HostVolume::DoOpenForReading(const std::string& path, std::unique_ptr<VolumeFile>& file) {
    return OpenFile(path, false, true, file);
}

uint16_t HostVolume::OpenFile(const std::string& path, bool create, bool readOnly,
                              std::unique_ptr<VolumeFile>& file) {
    Place place;
    if (uint16_t error = create ? Resolve(path, place) : Lookup(path, place)) return error;
    if (create) Forget();
    if (place.IsRoot()) return DosError::AccessDenied;
    // O_NONBLOCK: a FIFO or a device swapped in since it was looked at does
    // not hold the open up; it is refused below before anything touches it.
    const int flags = O_NONBLOCK | O_NOCTTY;
    int fd;
    if (place.exists) {
        fd = OpenBelow(place.Path(), (readOnly ? O_RDONLY : O_RDWR) | flags);
        if (!create && !readOnly && (fd == -EACCES || fd == -EROFS || fd == -EPERM))
            fd = OpenBelow(place.Path(), O_RDONLY | flags);
    } else {
        if (!create) return DosError::FileNotFound;
        fd = ::openat(place.directory, place.dosName.c_str(),
                      O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
        if (fd < 0) fd = -errno;
        if (fd >= 0 && place.keyed) names_->Made(place.key, place.dosName, DT_REG);
    }
    if (fd < 0) {
        NoteHostError(-fd, create, place.Path());
        return FromErrno(-fd);
    }
    HostFd held(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return DosError::AccessDenied;
    if (create && place.exists && ::ftruncate(fd, 0) != 0) return FromErrno(errno);
    file =
        std::make_unique<HostFile>(held.Release(), create ? 0 : static_cast<uint64_t>(st.st_size));
    return 0;
}

namespace {

// A name no DOS name can be, so a half-made file stays out of sight.
std::string AsideName() {
    static unsigned made = 0;
    return ".vt3-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".tmp";
}

// The decimal number at `at`, which moves past it; false when none is there.
bool TakeNumber(const char*& at, unsigned long& number) {
    if (*at < '0' || *at > '9') return false;
    number = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        number = number * 10 + static_cast<unsigned long>(*at - '0');
    return true;
}

// The process id in an aside file's name (.vt3-PID-N.tmp), or 0. By hand:
// sscanf would bring the C library's number scanner, floats and all.
pid_t AsideOwner(const char* name) {
    unsigned long pid = 0, n = 0;
    const char* at = name;
    if (std::strncmp(at, ".vt3-", 5) != 0) return 0;
    at += 5;
    if (!TakeNumber(at, pid) || *at++ != '-' || !TakeNumber(at, n)) return 0;
    if (std::strcmp(at, ".tmp") != 0) return 0;
    return static_cast<pid_t>(pid);
}

// Aside files whose process is gone (a COPY killed between naming its file
// and renaming it) are removed; those of a live process are its own.
void SweepAsideFiles(int directory) {
    DirectoryReader reader(directory);
    std::string_view listed;
    unsigned char type;
    while (reader.Next(listed, type)) {
        if (!listed.starts_with(".vt3-")) continue;
        const std::string name(listed);
        const pid_t owner = AsideOwner(name.c_str());
        struct stat st;
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(directory, name.c_str(), 0);
    }
}

// An unnamed file gets its name through its /proc link; without /proc it
// could not get one, so files are then written aside under a name.
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

// Written into an unnamed file where the file system has them: a copy that
// dies leaves nothing at all, and a new target costs one link, not a create
// and a rename.
uint16_t HostVolume::DoCreateAside(const std::string& path, std::unique_ptr<VolumeFile>& file) {
    Place place;
    const bool unnamed = CanNameUnnamedFiles() && !namedAside_;
    // In a held directory below the root, the kernel makes an unnamed file
    // wherever the directory's path leads now, never outside: that open is
    // the check. Elsewhere, where it fails, and for the first file in a
    // directory (which sweeps it), the directory is checked again first.
    const bool byPath = unnamed && !walkOnly_ && Lookup(path, place) == 0 && place.kept &&
                        place.keyed && !place.relative.empty() && !place.IsRoot() &&
                        swept_.count({static_cast<uint64_t>(place.key.first),
                                      static_cast<uint64_t>(place.key.second)}) != 0;
    int fd = byPath ? OpenUnnamedBeneath(rootFd_, place.relative) : -1;
    if (fd < 0) {
        place = Place();
        if (uint16_t error = LookupChecked(path, place)) return error;
    }
    HostFd unnamedFile(fd < 0 ? -1 : fd);
    if (place.IsRoot()) return DosError::AccessDenied;
    // The directory's identity is known already where it is held or the root.
    struct stat st;
    if (!place.keyed && ::fstat(place.directory, &st) == 0) place.key = {st.st_dev, st.st_ino};
    if ((place.keyed || place.key != HostNames::Key{}) &&
        swept_
            .insert(
                {static_cast<uint64_t>(place.key.first), static_cast<uint64_t>(place.key.second)})
            .second)
        SweepAsideFiles(place.directory);
    std::string aside;
    fd = unnamedFile.Valid() ? unnamedFile.Release()
         : unnamed           ? ::openat(place.directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666)
                             : -1;
    if (fd >= 0) {
        // Unnamed: nothing to remove if it is never put in place.
        file = std::make_unique<HostFile>(fd, HostFd(), aside);
        return 0;
    }
    aside = AsideName();
    fd = ::openat(place.directory, aside.c_str(),
                  O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        NoteHostError(errno, true, Joined(place.relative, place.dosName));
        return FromErrno(errno, DosError::PathNotFound);
    }
    HostFd directory = place.held.Valid() ? std::move(place.held)
                                          : HostFd(::fcntl(place.directory, F_DUPFD_CLOEXEC, 0));
    file = std::make_unique<HostFile>(fd, std::move(directory), aside);
    return 0;
}

uint16_t HostVolume::DoPutInPlace(VolumeFile& file, const std::string& path) {
    auto& aside = static_cast<HostFile&>(file);
    // The look-up made when the file was created aside, if it is still known.
    Place place;
    if (uint16_t error = LookupChecked(path, place)) return error;
    Forget();
    if (place.IsRoot()) return DosError::AccessDenied;
    // What the host refuses here is named after the run: the PC's screen
    // says only that the file could not be made.
    const auto refused = [&] {
        NoteHostError(errno, true, Joined(place.relative, place.dosName));
        return FromErrno(errno, DosError::PathNotFound);
    };
    if (aside.AsideName().empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.Descriptor());
        auto link = [&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), place.directory, name.c_str(),
                            AT_SYMLINK_FOLLOW) == 0;
        };
        if (!place.exists) {
            if (link(place.hostName)) {
                if (place.keyed) names_->Made(place.key, place.hostName, DT_REG);
                return 0;
            }
            // Made by someone else meanwhile: looked up again, and replaced.
            if (errno != EEXIST) return refused();
            Place again;
            if (uint16_t error = Resolve(path, again)) return error;
            place = std::move(again);
        }
        // The target is there: named aside first, then renamed over it.
        const std::string name = AsideName();
        if (!link(name)) return refused();
        aside.Named(place.directory, name);
    }
    if (::renameat(aside.AsideDirectory(), aside.AsideName().c_str(), place.directory,
                   place.hostName.c_str()) != 0)
        return refused();
    aside.Placed();
    if (place.keyed) names_->Made(place.key, place.hostName, DT_REG);
    return 0;
}

uint64_t HostVolume::DoCopy(VolumeFile& source, uint64_t from, VolumeFile& target, uint64_t at,
                            uint64_t count, bool& full, uint16_t& error) {
    const int in = source.Descriptor(), out = target.Descriptor();
    uint64_t done = 0;
#ifdef __linux__
    if (in >= 0 && out >= 0) {
        // The kernel moves the bytes (or shares the blocks) without a trip
        // through this process.
        off_t inAt = static_cast<off_t>(from), outAt = static_cast<off_t>(at);
        while (done < count) {
            ssize_t n =
                ::copy_file_range(in, &inAt, out, &outAt, static_cast<size_t>(count - done), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) return done;  // the source ended early
            if (n < 0) {
                if (errno == ENOSPC || errno == EDQUOT) {
                    full = true;
                    return done;
                }
                if (errno == EIO) {
                    NoteHostError(errno, true, "");
                    error = DosError::AccessDenied;
                    return done;
                }
                break;  // not between these two files: the buffer does it
            }
            done += static_cast<uint64_t>(n);
        }
        if (done == count) return done;
    }
#else
    (void)in, (void)out;
#endif
    return done + Volume::DoCopy(source, from + done, target, at + done, count - done, full, error);
}

std::optional<std::pair<uint64_t, uint64_t>> HostVolume::FileIdentity(const std::string& path) {
    Place place;
    if (Lookup(path, place, false) != 0 || !place.exists || place.IsRoot() || place.statError ||
        !S_ISREG(place.st.st_mode))
        return std::nullopt;
    return std::pair<uint64_t, uint64_t>{static_cast<uint64_t>(place.st.st_dev),
                                         static_cast<uint64_t>(place.st.st_ino)};
}

void HostVolume::Space(uint64_t& total, uint64_t& free) {
    struct statvfs vfs;
    if (rootFd_ < 0 || ::fstatvfs(rootFd_, &vfs) != 0) {
        total = free = 0;
        return;
    }
    total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}
