/*
 * Opens files for writing, with checks on what already stands at the name, and gets bytes into
 * them in full. CreateNewFile and ReplaceFile hand back a HostFile owning the descriptor. Bytes
 * then go through WriteAll, which throws on failure, or through a HostFileBuffer, which keeps the
 * errno instead. Finish must be called to learn of a late failure, since the buffer's destructor
 * also drains but reports nothing.
 */
#include "host/HostFiles.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

HostFile::~HostFile() {
    if (fd_ >= 0) close(fd_);
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    // Without this test, moving an object onto itself would close its descriptor and lose it.
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void HostFile::WriteAll(const void* data, size_t size, const std::string& shown) const {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd_, at, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so ENOSPC stands in for it; retrying could loop
        // forever.
        if (n <= 0)
            throw std::runtime_error("cannot write " + shown + ": " +
                                     std::strerror(n < 0 ? errno : ENOSPC));
        // A write may be partial: 4 of 10 bytes taken leaves 6 to go from at + 4.
        at += n;
        size -= static_cast<size_t>(n);
    }
}

HostFile CreateNewFile(int directory, const std::string& name, mode_t mode) {
    return HostFile(openat(directory, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

HostFile ReplaceFile(const std::filesystem::path& path, mode_t mode) {
    const auto refuse = [&](const char* why) { return std::runtime_error(path.string() + why); };
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) throw refuse(" is a symbolic link");
        if (!S_ISREG(st.st_mode)) throw refuse(" is not a regular file");
    }
    // Not blocking on a FIFO swapped in meanwhile, and checked once open.
    HostFile file(
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!file.IsOpen()) {
        // O_NOFOLLOW catches a link put there after the lstat.
        if (errno == ELOOP) throw refuse(" is a symbolic link");
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    if (fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) throw refuse(" is not a regular file");
    // Emptied only now, not by O_TRUNC at opening, so that fstat has first shown a regular file.
    if (ftruncate(file.Fd(), 0) != 0 ||
        fcntl(file.Fd(), F_SETFL, fcntl(file.Fd(), F_GETFL) & ~O_NONBLOCK) != 0)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    return file;
}

HostFileBuffer::HostFileBuffer(HostFile file) : file_(std::move(file)) {
    setp(buffer_, buffer_ + sizeof buffer_);
}

HostFileBuffer::~HostFileBuffer() {
    Drain();
}

void HostFileBuffer::Drain() {
    const char* at = pbase();
    while (!error_ && at < pptr()) {
        const ssize_t n = ::write(file_.Fd(), at, static_cast<size_t>(pptr() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error_ = n < 0 ? errno : ENOSPC;
        if (n > 0) at += n;
    }
    // Runs after a failure too: the unwritten bytes are dropped and the buffer has room again.
    setp(buffer_, buffer_ + sizeof buffer_);
}

HostFileBuffer::int_type HostFileBuffer::overflow(int_type ch) {
    Drain();
    if (error_) return traits_type::eof();
    // An eof argument asks only for a flush; not_eof then turns it into a success value.
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int HostFileBuffer::sync() {
    Drain();
    return error_ ? -1 : 0;
}

int HostFileBuffer::Finish() {
    Drain();
    // A full disk may show only when the bytes reach it.
    if (!error_ && ::fsync(file_.Fd()) != 0 && errno != EINVAL) error_ = errno;
    return error_;
}
