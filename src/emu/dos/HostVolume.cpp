/*
 * Serves a DOS drive from a directory tree on the host. Every path goes through Resolve, which
 * walks it one component at a time, matches DOS names to host names without regard to case, and
 * refuses anything whose real location lies outside root_. The find, list, create, delete and open
 * calls then act on the host path it returns and turn errno values into DOS errors. Open files
 * become HostFile objects that own their descriptor and work at explicit positions, so they keep
 * no file pointer of their own.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "emu/dos/DosPath.h"
#include "emu/dos/Volume.h"

namespace fs = std::filesystem;

namespace {

// Callers pass a different code for ENOENT where a missing name means something else:
// DoMakeDirectory asks for PathNotFound, because there ENOENT means the parent has gone.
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
            return DosError::AccessDenied;  // EACCES, EPERM, EROFS, EEXIST, ENOSPC...
    }
}

// Owns the descriptor it is given and closes it on destruction, so the descriptor must not be
// closed or handed to a second HostFile.
class HostFile final : public VolumeFile {
  public:
    explicit HostFile(int fd) : fd_(fd) {}
    ~HostFile() override { ::close(fd_); }
    uint64_t Size() override {
        struct stat st;
        return ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
    }
    // Loops because pread may return fewer bytes than asked before the end of the file. End of
    // file and a read error both stop the loop, so the caller sees only a short count.
    size_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(fd_, buffer + done, count - done, off_t(position + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        return done;
    }
    // The error is set only when nothing at all was stored. After a partial write the short count
    // alone tells the caller, and a full disk gives a short count with the error left untouched.
    size_t WriteAt(uint64_t position, const uint8_t* buffer, size_t count,
                   uint16_t& error) override {
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::pwrite(fd_, buffer + done, count - done, off_t(position + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A full host disk stores fewer bytes, as a full DOS disk does;
                // any other failure is reported as DOS would report it.
                if (n < 0 && errno != ENOSPC && errno != EDQUOT && done == 0)
                    error = FromErrno(errno);
                break;
            }
            done += size_t(n);
        }
        return done;
    }
    uint16_t Resize(uint64_t size) override {
        return ::ftruncate(fd_, off_t(size)) == 0 ? 0 : FromErrno(errno);
    }

  private:
    int fd_;
};

}  // namespace

std::shared_ptr<HostVolume> HostVolume::Create(fs::path root) {
    return std::make_shared<HostVolume>(std::move(root));
}

// The root is kept in canonical form because Inside compares it component by component with
// canonical paths. A root that cannot be resolved, for instance one that does not exist yet, is
// kept as a cleaned absolute path instead.
HostVolume::HostVolume(fs::path root) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec) root_ = fs::absolute(root).lexically_normal();
}

// Compares whole components, not characters: with root /srv/dos, /srv/dos/a is inside, but
// /srv/dosbox is not, since "dosbox" differs from "dos". The root itself counts as inside.
bool HostVolume::Inside(const fs::path& canonical) const {
    auto r = root_.begin(), c = canonical.begin();
    for (; r != root_.end(); ++r, ++c) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (c == canonical.end() || *r != *c) return false;
    }
    return true;
}

// Several host names can fold to one DOS name on a case-sensitive host. The smallest in byte order
// wins, so README.TXT is taken before readme.txt whatever order the directory yields them in.
// DoList picks by the same rule, which keeps listing and opening in agreement.
std::optional<fs::path> HostVolume::Match(const fs::path& dir, const std::string& dosName) {
    std::error_code ec;
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsValidShortName(name) || UpperCase(name) != dosName) continue;
        if (!best || name < *best) best = name;
    }
    if (!best) return std::nullopt;
    return dir / *best;
}

// Returns 0 with exists false only when every parent was found and just the last name is missing;
// host is then the place to create it. An error leaves host and exists unset, so callers must test
// the result first. The path "\" has no components and gives the root.
uint16_t HostVolume::Resolve(const std::string& path, fs::path& host, bool& exists,
                             fs::path* named) {
    fs::path dir = root_;
    auto parts = SplitPath(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        auto found = Match(dir, parts[i]);
        if (!found) {
            if (!last) return DosError::PathNotFound;
            host = dir / parts[i];
            exists = false;
            return 0;
        }
        std::error_code ec;
        fs::path canonical = fs::canonical(*found, ec);
        // The check follows link resolution, so a link leading out of the root is refused, as is a
        // dangling one. It runs for every component, before the walk descends into it.
        if (ec || !Inside(canonical)) return DosError::AccessDenied;
        if (!last && !fs::is_directory(canonical, ec)) return DosError::PathNotFound;
        // Keeps the name as found in its directory, before links are followed, so that DoDelete
        // can remove a link and not its target.
        if (last && named) *named = *found;
        dir = canonical;
    }
    host = dir;
    exists = true;
    return 0;
}

uint16_t HostVolume::DoFind(const std::string& path, VolumeEntry& entry) {
    fs::path host;
    bool exists;
    if (uint16_t error = Resolve(path, host, exists)) return error;
    if (!exists) return DosError::FileNotFound;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return FromErrno(errno);
    entry = VolumeEntry{path == "\\" ? "" : LastComponent(path), S_ISDIR(st.st_mode), false,
                        S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size)};
    return 0;
}

std::vector<VolumeEntry> HostVolume::DoList(const std::string& directory) {
    std::vector<VolumeEntry> entries;
    fs::path host;
    bool exists;
    if (Resolve(directory, host, exists) != 0 || !exists) return entries;
    // Being an ordered map, it also yields the entries sorted by DOS name.
    std::map<std::string, std::string> chosen;  // DOS name -> host name
    std::error_code ec;
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsValidShortName(name)) continue;
        std::string dosName = UpperCase(name);
        auto at = chosen.find(dosName);
        if (at == chosen.end() || name < at->second) chosen[dosName] = name;
    }
    for (const auto& [dosName, name] : chosen) {
        std::error_code e;
        fs::path canonical = fs::canonical(host / name, e);
        if (e || !Inside(canonical)) continue;  // links leading outside stay invisible
        struct stat st;
        if (::stat(canonical.c_str(), &st) != 0) continue;
        // Sockets, pipes and device nodes are left out, as DoOpen accepts only regular files.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        entries.push_back(
            {dosName, S_ISDIR(st.st_mode), false, S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size)});
    }
    return entries;
}

uint16_t HostVolume::DoMakeDirectory(const std::string& path) {
    fs::path host;
    bool exists;
    if (uint16_t error = Resolve(path, host, exists)) return error;
    if (exists) return DosError::AccessDenied;
    return ::mkdir(host.c_str(), 0777) == 0 ? 0 : FromErrno(errno, DosError::PathNotFound);
}

uint16_t HostVolume::DoDelete(const std::string& path) {
    fs::path host;
    bool exists;
    fs::path named;
    if (uint16_t error = Resolve(path, host, exists, &named)) return error;
    if (!exists) return DosError::FileNotFound;
    // The name goes; through a link, the file it names stays under its own.
    return ::unlink(named.c_str()) == 0 ? 0 : FromErrno(errno);
}

uint16_t HostVolume::DoOpen(const std::string& path, bool create,
                            std::unique_ptr<VolumeFile>& file) {
    fs::path host;
    bool exists;
    if (uint16_t error = Resolve(path, host, exists)) return error;
    int fd;
    if (exists) {
        // host is already canonical, so O_NOFOLLOW only matters if its last component became a
        // link since Resolve looked.
        int flags = O_NOFOLLOW | O_CLOEXEC | (create ? O_TRUNC : 0);
        fd = ::open(host.c_str(), flags | O_RDWR);
        // A file the host won't let us write can still be read, so a plain open falls back to
        // read-only. Creating has no such fallback, because emptying the file needs write access.
        if (fd < 0 && !create && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(host.c_str(), flags | O_RDONLY);
    } else {
        if (!create) return DosError::FileNotFound;
        // O_EXCL makes the open fail if the name has appeared since Resolve found it missing, so
        // another program's new file is not taken over.
        fd = ::open(host.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0) return FromErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DosError::AccessDenied;
    }
    file = std::make_unique<HostFile>(fd);
    return 0;
}

// Looks only at the owner's write bit, not at whether this process could write. Directories and
// missing files are never reported as read-only.
bool HostVolume::StoredReadOnly(const std::string& path) {
    fs::path host;
    bool exists;
    if (Resolve(path, host, exists) != 0 || !exists) return false;
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Device and inode together identify the stored file, so two DOS paths that reach it through links
// compare equal in SameFile.
std::optional<std::pair<uint64_t, uint64_t>> HostVolume::FileIdentity(const std::string& path) {
    fs::path host;
    bool exists;
    if (Resolve(path, host, exists) != 0 || !exists) return std::nullopt;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::pair<uint64_t, uint64_t>{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

void HostVolume::Space(uint64_t& total, uint64_t& free) {
    struct statvfs vfs;
    if (::statvfs(root_.c_str(), &vfs) != 0) {
        total = free = 0;
        return;
    }
    total = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    // f_bavail leaves out blocks reserved for the superuser. Both counts are in units of f_frsize:
    // 1000 blocks of 4096 bytes make 4,096,000 bytes.
    free = uint64_t(vfs.f_bavail) * vfs.f_frsize;
}
