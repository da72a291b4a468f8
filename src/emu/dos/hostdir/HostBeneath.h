// Opening host paths so that the kernel keeps them below a drive's root:
// openat2 with RESOLVE_BENEATH where the kernel has it, otherwise a walk of
// one O_NOFOLLOW openat per component that follows links itself.
#pragma once

#include <sys/types.h>

#include <string>

// An open descriptor, closed when it goes.
class HostFd {
  public:
    HostFd() = default;
    explicit HostFd(int fd) : fd_(fd) {}
    HostFd(HostFd&& other) noexcept : fd_(other.Release()) {}
    HostFd& operator=(HostFd&& other) noexcept;
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    ~HostFd();
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

enum class BeneathWay { Kernel, Walk };

// Opens `relative` (host names joined by '/'; empty for the root itself)
// below the directory open as `root`, whose own absolute path is
// `rootPath`. Links are followed while they stay below the root: relative
// ones as the host does, absolute ones when they name a place below
// `rootPath`. A descriptor, or -errno (EXDEV for a way out).
int OpenBeneath(int root, const std::string& rootPath, const std::string& relative, int flags,
                BeneathWay way = BeneathWay::Kernel);
// An unnamed file (O_TMPFILE) for reading and writing in the directory
// `relative` leads to below `root` now, by the kernel's own confined
// resolution; a negative errno where it cannot (-ENOSYS without openat2).
int OpenUnnamedBeneath(int root, const std::string& relative);
