#include "emu/dos/hostdir/HostBeneath.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <deque>
#include <vector>

HostFd& HostFd::operator=(HostFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

HostFd::~HostFd() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The kernel answers "no such call" once; the walk serves from then on.
bool kernelLacksOpenat2 = false;

std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> parts;
    std::string part;
    for (char c : path + "/") {
        if (c != '/') {
            part += c;
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
            part.clear();
        } else {
            part.clear();
        }
    }
    return parts;
}

int Openat2(int root, const std::string& relative, int flags) {
#ifndef __linux__
    // Elsewhere (emscripten's file system) the walk does it.
    (void)root, (void)relative, (void)flags;
    return -ENOSYS;
#else
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    for (int attempt = 0; attempt < 8; ++attempt) {
        long fd = ::syscall(SYS_openat2, root, path, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != EAGAIN && errno != EINTR) return -errno;  // EAGAIN: a rename raced a ".."
    }
    return -EAGAIN;
#endif
}

// One component at a time from the root, each opened with O_NOFOLLOW
// relative to the directory before it. A link is read and its target put in
// front of what is left; ".." steps back to the directory the walk came
// from, never past the root.
int Walk(int root, const std::string& rootPath, const std::string& relative, int flags) {
    std::vector<HostFd> way;  // the directories entered, the root not among them
    std::deque<std::string> left = Components(relative);
    const std::deque<std::string> rootParts = Components(rootPath);
    int turns = 0;  // links followed and entries that changed under the walk
    auto here = [&] { return way.empty() ? root : way.back().Get(); };
    while (!left.empty()) {
        std::string part = left.front();
        left.pop_front();
        if (part == "..") {
            if (way.empty()) return -EXDEV;
            way.pop_back();
            continue;
        }
        char target[PATH_MAX];
        ssize_t n = ::readlinkat(here(), part.c_str(), target, sizeof target);
        if (n >= 0) {
            if (++turns > 40) return -ELOOP;
            std::string link(target, static_cast<size_t>(n));
            std::deque<std::string> parts = Components(link);
            if (!link.empty() && link[0] == '/') {
                // An absolute link counts only when it names a place below the root.
                for (const auto& rootPart : rootParts) {
                    if (parts.empty() || parts.front() != rootPart) return -EXDEV;
                    parts.pop_front();
                }
                way.clear();
            }
            left.insert(left.begin(), parts.begin(), parts.end());
            continue;
        }
        if (errno != EINVAL) return -errno;
        const bool last = left.empty();
        int fd = ::openat(here(), part.c_str(),
                          (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // It became a link since it was read: read it again. A link where
            // a directory is wanted gives ENOTDIR rather than ELOOP.
            if (errno == ENOTDIR) {
                char first;
                if (::readlinkat(here(), part.c_str(), &first, 1) < 0) return -ENOTDIR;
            } else if (errno != ELOOP) {
                return -errno;
            }
            if (++turns > 40) return -ELOOP;
            left.push_front(part);
            continue;
        }
        way.emplace_back(fd);
    }
    if (way.empty()) {
        int fd = ::openat(root, ".", flags | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    return way.back().Release();
}

}  // namespace

int OpenUnnamedBeneath(int root, const std::string& relative) {
#ifndef __linux__
    (void)root, (void)relative;
    return -ENOSYS;
#else
    if (kernelLacksOpenat2) return -ENOSYS;
    open_how how{};
    how.flags = static_cast<uint64_t>(O_TMPFILE | O_RDWR | O_CLOEXEC);
    how.mode = 0666;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    long fd = ::syscall(SYS_openat2, root, path, &how, sizeof how);
    return fd >= 0 ? static_cast<int>(fd) : -errno;
#endif
}

int OpenBeneath(int root, const std::string& rootPath, const std::string& relative, int flags,
                BeneathWay way) {
    if (way == BeneathWay::Kernel && !kernelLacksOpenat2) {
        int fd = Openat2(root, relative, flags);
        // EXDEV also stands for an absolute link, which the walk may take.
        if (fd >= 0 || (fd != -EXDEV && fd != -ENOSYS && fd != -EPERM)) return fd;
        if (fd == -ENOSYS) kernelLacksOpenat2 = true;
    }
    return Walk(root, rootPath, relative, flags);
}
