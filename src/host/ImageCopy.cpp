/*
 * Makes the copy by the cheapest means that works: a reflink, then a copy within the kernel, then
 * reads and writes through a buffer, each going on where the one before stopped.
 */
#include "host/ImageCopy.h"

#include <errno.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/HostFiles.h"

void CopyImage(const std::filesystem::path& from, const std::filesystem::path& to) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG test then refuses.
    const HostFile source(open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!source.IsOpen() || fstat(source.Fd(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("cannot read the image " + from.string());
    const HostFile copy = CreateNewFile(AT_FDCWD, to.string(), 0600);
    if (!copy.IsOpen())
        throw std::runtime_error("cannot make " + to.string() + ": " + std::strerror(errno));
    if (ioctl(copy.Fd(), FICLONE, source.Fd()) == 0) return;
    off_t left = st.st_size;
    while (left > 0) {
        const ssize_t n =
            copy_file_range(source.Fd(), nullptr, copy.Fd(), nullptr, static_cast<size_t>(left), 0);
        // The null offsets moved both files' own positions, so the loop below carries on from
        // here.
        if (n <= 0) break;
        left -= n;
    }
    // Where the kernel cannot copy between these files itself.
    std::vector<char> buffer(1 << 20);
    while (left > 0) {
        const ssize_t n = read(source.Fd(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        // An early end of file is an error too.
        if (n <= 0) throw std::runtime_error("cannot read the image " + from.string());
        copy.WriteAll(buffer.data(), static_cast<size_t>(n), to.string());
        left -= n;
    }
}
