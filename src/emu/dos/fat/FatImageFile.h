// An open file of a FAT image: its bytes are its cluster chain, its size and
// first cluster live in its directory entry, which is read afresh for each
// call so that every handle on the file sees the same file. A file written
// aside has no entry yet: its chain is taken in the table but named by no
// directory until it is put in place, and goes back when it is dropped.
#pragma once

#include <memory>
#include <vector>

#include "emu/dos/Volume.h"
#include "emu/dos/fat/FatImage.h"

class FatImageFile final : public VolumeFile {
  public:
    FatImageFile(std::shared_ptr<FatImage> image, uint64_t slotOffset,
                 const FatDirectoryEntry& entry);
    // A file written aside.
    explicit FatImageFile(std::shared_ptr<FatImage> image);
    ~FatImageFile() override;
    // What a file written aside holds: its first cluster and size.
    const FatDirectoryEntry& Held() const { return held_; }
    // The file written aside is now the one the entry at `slotOffset` names.
    void PlacedAt(uint64_t slotOffset, const FatDirectoryEntry& entry);
    uint64_t Size() override;
    size_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) override;
    size_t WriteAt(uint64_t position, const uint8_t* buffer, size_t count,
                   uint16_t& error) override;
    uint16_t Resize(uint64_t size) override;
    uint16_t ReadError() const override { return readError_; }

  private:
    // The entry as it stands; false once the file has been deleted.
    bool Entry(FatDirectoryEntry& entry);
    uint16_t Save(const FatDirectoryEntry& entry);
    // Stores `count` bytes (zeros when `bytes` is null) at `position` of the
    // chain `clusters`, which covers them.
    uint16_t Store(const std::vector<uint32_t>& clusters, uint64_t position, const uint8_t* bytes,
                   size_t count);
    // Grows the chain to `count` clusters as far as the disk allows.
    uint16_t Grow(FatDirectoryEntry& entry, std::vector<uint32_t>& clusters, size_t count);
    // Cuts the chain to its first `count` clusters, freeing the rest.
    void Trim(FatDirectoryEntry& entry, std::vector<uint32_t>& clusters, size_t count);

    std::shared_ptr<FatImage> image_;
    uint64_t slotOffset_;
    uint8_t name_[11];
    bool aside_ = false;
    FatDirectoryEntry held_;  // the entry of a file written aside
    uint16_t readError_ = 0;
};
