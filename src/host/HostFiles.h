// The host files vt3 itself writes (pictures, snapshots, the storyboard, the
// trace, DOSBox's log, private copies of images): a new file is made only
// where its name is free, and no file is written through a symbolic link or
// opened when it is a FIFO or a device.
#pragma once

#include <fcntl.h>
#include <stddef.h>
#include <sys/types.h>

#include <filesystem>
#include <streambuf>
#include <string>

// A descriptor, closed with the object.
class HostFile {
  public:
    explicit HostFile(int fd = -1) : fd_(fd) {}
    ~HostFile();
    HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // The descriptor is the caller's from now on.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Writes all of `data`; std::runtime_error naming `shown` when it cannot.
    void WriteAll(const void* data, size_t size, const std::string& shown) const;
    void WriteAll(const std::string& text, const std::string& shown) const {
        WriteAll(text.data(), text.size(), shown);
    }

  private:
    int fd_;
};

// The new file `name` in the directory `directory` (AT_FDCWD: the current
// one), made with O_EXCL: a taken name, a dangling link or a FIFO included,
// is not opened and gives a closed HostFile with errno EEXIST.
HostFile CreateNewFile(int directory, const std::string& name, mode_t mode = 0644);

// The regular file `path` opened for writing from its start and emptied, or
// made. std::runtime_error naming it when it is a symbolic link, a FIFO, a
// device or anything else but a regular file (nothing is opened then).
HostFile ReplaceFile(const std::filesystem::path& path, mode_t mode = 0644);

// A stream's bytes into a HostFile, buffered; the first write that fails is
// kept (its errno in Error()) and nothing more is written after it.
class HostFileBuffer : public std::streambuf {
  public:
    explicit HostFileBuffer(HostFile file);
    ~HostFileBuffer() override;
    // Writes what is buffered and waits for it to reach the disk; the errno of
    // the first failure, or 0.
    int Finish();
    int Error() const { return error_; }

  protected:
    int_type overflow(int_type ch) override;
    int sync() override;

  private:
    void Drain();
    HostFile file_;
    char buffer_[65536];
    int error_ = 0;
};
