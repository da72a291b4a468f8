#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "emu/dos/DosPath.h"
#include "emu/dos/Volume.h"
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
    explicit HostFile(int fd) : fd_(fd) {}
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
                if (n < 0 && errno != ENOSPC && errno != EDQUOT && done == 0)
                    error = FromErrno(errno);
                break;
            }
            done += static_cast<size_t>(n);
        }
        return done;
    }
    uint16_t Resize(uint64_t size) override {
        return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : FromErrno(errno);
    }
    int Descriptor() const override { return fd_; }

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
    HostFd held;           // the directory, unless it is the root
    int directory = -1;    // its descriptor
    std::string relative;  // its host path below the root ("" for the root)
    std::string dosName;   // the last component ("" for the root itself)
    std::string hostName;  // the host entry, or the DOS name when there is none
    bool exists = false;
    bool IsRoot() const { return dosName.empty(); }
    std::string Path() const { return Joined(relative, hostName); }
};

std::shared_ptr<HostVolume> HostVolume::Create(fs::path root) {
    return std::make_shared<HostVolume>(std::move(root));
}

HostVolume::HostVolume(fs::path root) : names_(std::make_unique<HostNames>()) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec) root_ = fs::absolute(root).lexically_normal();
    rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

HostVolume::~HostVolume() {
    if (rootFd_ >= 0) ::close(rootFd_);
}

int HostVolume::OpenBelow(const std::string& relative, int flags) {
    return OpenBeneath(rootFd_, root_.string(), relative, flags,
                       walkOnly_ ? BeneathWay::Walk : BeneathWay::Kernel);
}

uint16_t HostVolume::Resolve(const std::string& path, Place& place) {
    if (rootFd_ < 0) return DosError::PathNotFound;
    place.directory = rootFd_;
    auto parts = SplitPath(path);
    if (parts.empty()) {
        place.exists = true;
        return 0;
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string host = names_->Find(place.directory, parts[i]);
        if (host.empty()) return DosError::PathNotFound;
        std::string relative = Joined(place.relative, host);
        int fd = OpenBelow(relative, O_RDONLY | O_DIRECTORY);
        if (fd < 0) return FromErrno(-fd, DosError::PathNotFound);
        place.held = HostFd(fd);
        place.directory = fd;
        place.relative = relative;
    }
    place.dosName = parts.back();
    place.hostName = names_->Find(place.directory, place.dosName);
    place.exists = !place.hostName.empty();
    if (!place.exists) place.hostName = place.dosName;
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

uint16_t HostVolume::DoFind(const std::string& path, VolumeEntry& entry) {
    Place place;
    if (uint16_t error = Resolve(path, place)) return error;
    if (!place.exists) return DosError::FileNotFound;
    struct stat st;
    if (place.IsRoot()) {
        if (::fstat(rootFd_, &st) != 0) return DosError::PathNotFound;
    } else if (uint16_t error = StatEntry(place.directory, place.hostName, place.Path(), st)) {
        return error;
    }
    // FIFOs, sockets and devices are never opened: an open could block or act.
    if (!Visible(st)) return DosError::AccessDenied;
    entry = EntryOf(place.dosName, st);
    return 0;
}

std::vector<VolumeEntry> HostVolume::DoList(const std::string& directory) {
    return DoListMatching(directory, "*.*");
}

// Only the names that match are looked at: a COPY of ten files from beside
// a thousand others stats ten.
std::vector<VolumeEntry> HostVolume::DoListMatching(const std::string& directory,
                                                    const std::string& pattern) {
    std::vector<VolumeEntry> entries;
    Place place;
    if (Resolve(directory, place) != 0 || !place.exists) return entries;
    HostFd held;
    int fd = rootFd_;
    std::string relative;
    if (!place.IsRoot()) {
        relative = place.Path();
        fd = OpenBelow(relative, O_RDONLY | O_DIRECTORY);
        if (fd < 0) return entries;
        held = HostFd(fd);
    }
    const HostNames::Names* names = names_->Of(fd);
    if (!names) return entries;
    std::vector<std::pair<std::string, std::string>> chosen;
    for (const auto& [dosName, hostNames] : *names)
        if (MatchesPattern(dosName, pattern)) chosen.push_back({dosName, *hostNames.begin()});
    for (const auto& [dosName, hostName] : chosen) {
        struct stat st;
        // Links leading outside, and what is not a file or a directory, stay invisible.
        if (StatEntry(fd, hostName, Joined(relative, hostName), st) != 0) continue;
        if (Visible(st)) entries.push_back(EntryOf(dosName, st));
    }
    return entries;
}

uint16_t HostVolume::DoMakeDirectory(const std::string& path) {
    Place place;
    if (uint16_t error = Resolve(path, place)) return error;
    if (place.exists) return DosError::AccessDenied;
    return ::mkdirat(place.directory, place.dosName.c_str(), 0777) == 0
               ? 0
               : FromErrno(errno, DosError::PathNotFound);
}

uint16_t HostVolume::DoDelete(const std::string& path) {
    Place place;
    if (uint16_t error = Resolve(path, place)) return error;
    if (!place.exists || place.IsRoot()) return DosError::FileNotFound;
    // The name goes; through a link, the file it names stays under its own.
    return ::unlinkat(place.directory, place.hostName.c_str(), 0) == 0 ? 0 : FromErrno(errno);
}

uint16_t HostVolume::DoOpen(const std::string& path, bool create,
                            std::unique_ptr<VolumeFile>& file) {
    Place place;
    if (uint16_t error = Resolve(path, place)) return error;
    if (place.IsRoot()) return DosError::AccessDenied;
    // O_NONBLOCK: a FIFO or a device swapped in since it was looked at does
    // not hold the open up; it is refused below before anything touches it.
    const int flags = O_NONBLOCK | O_NOCTTY;
    int fd;
    if (place.exists) {
        fd = OpenBelow(place.Path(), O_RDWR | flags);
        if (!create && (fd == -EACCES || fd == -EROFS || fd == -EPERM))
            fd = OpenBelow(place.Path(), O_RDONLY | flags);
    } else {
        if (!create) return DosError::FileNotFound;
        fd = ::openat(place.directory, place.dosName.c_str(),
                      O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
        if (fd < 0) fd = -errno;
    }
    if (fd < 0) return FromErrno(-fd);
    HostFd held(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return DosError::AccessDenied;
    if (create && place.exists && ::ftruncate(fd, 0) != 0) return FromErrno(errno);
    file = std::make_unique<HostFile>(held.Release());
    return 0;
}

namespace {

// A name no DOS name can be, so a half-made file stays out of sight.
std::string AsideName() {
    static unsigned made = 0;
    return ".vt3-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".tmp";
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
    if (uint16_t error = Resolve(path, place)) return error;
    if (place.IsRoot()) return DosError::AccessDenied;
    std::string aside;
    int fd = CanNameUnnamedFiles() && !namedAside_
                 ? ::openat(place.directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666)
                 : -1;
    if (fd < 0) {
        aside = AsideName();
        fd = ::openat(place.directory, aside.c_str(),
                      O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0) return FromErrno(errno, DosError::PathNotFound);
    HostFd directory =
        place.held.Valid() ? std::move(place.held) : HostFd(::fcntl(rootFd_, F_DUPFD_CLOEXEC, 0));
    file = std::make_unique<HostFile>(fd, std::move(directory), aside);
    return 0;
}

uint16_t HostVolume::DoPutInPlace(VolumeFile& file, const std::string& path) {
    auto& aside = static_cast<HostFile&>(file);
    Place place;
    if (uint16_t error = Resolve(path, place)) return error;
    if (place.IsRoot()) return DosError::AccessDenied;
    if (aside.AsideName().empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.Descriptor());
        auto link = [&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), place.directory, name.c_str(),
                            AT_SYMLINK_FOLLOW) == 0;
        };
        if (!place.exists && link(place.hostName)) return 0;
        // The target is there: named aside first, then renamed over it.
        const std::string name = AsideName();
        if (!link(name)) return FromErrno(errno, DosError::PathNotFound);
        aside.Named(place.directory, name);
    }
    if (::renameat(aside.AsideDirectory(), aside.AsideName().c_str(), place.directory,
                   place.hostName.c_str()) != 0)
        return FromErrno(errno, DosError::PathNotFound);
    aside.Placed();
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
    if (Resolve(path, place) != 0 || !place.exists || place.IsRoot()) return std::nullopt;
    int fd = OpenBelow(place.Path(), O_PATH);
    if (fd < 0) return std::nullopt;
    HostFd held(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::pair<uint64_t, uint64_t>{static_cast<uint64_t>(st.st_dev),
                                         static_cast<uint64_t>(st.st_ino)};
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
