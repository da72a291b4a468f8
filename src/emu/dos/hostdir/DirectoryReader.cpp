/*
 * Lists a directory in two builds: Linux unpacks getdents64 records itself, other systems go
 * through readdir. Next hands out a view into the listing's storage, so a caller that keeps a name
 * copies it before the next call. After a failed open Next returns false at once, which only
 * Opened tells from an empty directory.
 */
#include "emu/dos/hostdir/DirectoryReader.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace {

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

}  // namespace

#ifdef __linux__

// A dup of the caller's descriptor would share its read position; opening "." afresh does not.
DirectoryReader::DirectoryReader(int directory)
    : fd_(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

DirectoryReader::~DirectoryReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool DirectoryReader::Opened() const {
    return fd_ >= 0;
}

bool DirectoryReader::Next(std::string_view& name, unsigned char& type) {
    if (fd_ < 0) return false;
    for (;;) {
        if (at_ >= end_) {
            ssize_t n;
            do n = ::getdents64(fd_, buffer_, sizeof buffer_);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return false;
            at_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + at_);
        // Records vary in length; stepping on before the dot test lets the loop reach the next
        // one.
        at_ += entry->d_reclen;
        name = entry->d_name;
        if (IsDotOrDotDot(name)) continue;
        type = entry->d_type;
        return true;
    }
}

#else

DirectoryReader::DirectoryReader(int directory) {
    const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    dir_ = ::fdopendir(fd);
    // Once fdopendir succeeds, closedir closes fd too; after a failure it is still ours.
    if (!dir_) ::close(fd);
}

DirectoryReader::~DirectoryReader() {
    if (dir_) ::closedir(dir_);
}

bool DirectoryReader::Opened() const {
    return dir_ != nullptr;
}

bool DirectoryReader::Next(std::string_view& name, unsigned char& type) {
    if (!dir_) return false;
    while (const dirent* entry = ::readdir(dir_)) {
        name = entry->d_name;
        if (IsDotOrDotDot(name)) continue;
        type = entry->d_type;
        return true;
    }
    return false;
}

#endif
