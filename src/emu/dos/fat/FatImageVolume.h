// A FAT12 or FAT16 disk image as a drive: a diskette image (360 KB to
// 2.88 MB) or a hard-disk image with a partition table. Read-only unless
// opened for writing; then every change goes into the image in place and
// leaves it a valid FAT volume (both FAT copies, the directory entries and
// the sizes kept in step).
#pragma once

#include <memory>
#include <string>

#include "emu/dos/Volume.h"
#include "emu/dos/fat/FatImage.h"

class FatImageVolume final : public Volume {
  public:
    // Null with `why` when the file is not a FAT12 or FAT16 image.
    static std::shared_ptr<FatImageVolume> FromFile(const std::filesystem::path& file,
                                                    bool writable, std::string& why);
    explicit FatImageVolume(std::shared_ptr<FatImage> image);

    void Space(uint64_t& total, uint64_t& free) override;
    std::optional<FreeSpace> OwnGeometry() override;
    std::filesystem::path HostImage() const override { return image_->File(); }
    bool DisketteImage() const override { return image_->Layout().Diskette(); }
    const FatLayout& Layout() const { return image_->Layout(); }
    void Reload() override;
    // The image beneath: which host file it is (two drives given the same
    // file share one volume), and for tests, stopping its writes.
    FatImage& Image() { return *image_; }

  protected:
    uint16_t DoFind(const std::string& path, VolumeEntry& entry) override;
    std::vector<VolumeEntry> DoList(const std::string& directory) override;
    uint16_t DoMakeDirectory(const std::string& path) override;
    uint16_t DoDelete(const std::string& path) override;
    uint16_t DoOpen(const std::string& path, bool create,
                    std::unique_ptr<VolumeFile>& file) override;
    bool StoredReadOnly(const std::string& path) override;
    std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& path) override;
    uint16_t DoCreateAside(const std::string& path, std::unique_ptr<VolumeFile>& file) override;
    uint16_t DoPutInPlace(VolumeFile& file, const std::string& path) override;

  private:
    std::shared_ptr<FatImage> image_;
};
