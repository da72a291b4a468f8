// The entries of an open host directory, one after another. On Linux they
// come from getdents64 into a buffer of this reader's own: the C library's
// directory streams cost three more system calls to open, which a COPY
// pays for every listing it makes.
#pragma once

#include <dirent.h>

#include <string_view>

class DirectoryReader {
  public:
    // Reads `directory` from its start, through a descriptor of its own.
    explicit DirectoryReader(int directory);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool Opened() const;
    // The next entry but "." and "..", with its type as the listing gives
    // it (DT_UNKNOWN where it gives none); false at the end or on a failure.
    bool Next(std::string_view& name, unsigned char& type);

  private:
#ifdef __linux__
    int fd_ = -1;
    size_t at_ = 0, end_ = 0;
    alignas(8) char buffer_[32768];
#else
    DIR* dir_ = nullptr;
#endif
};
