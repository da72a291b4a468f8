#pragma once

#include <stdint.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "emu/dos/Volume.h"

class HostNames;
struct stat;

// A host directory as a drive. Every path is resolved component by
// component, found case-insensitively among the host names that are valid
// 8.3 names (other host names are invisible), and opened by the kernel below
// the directory's own descriptor, so that no link, and no link swapped in
// while it runs, leads outside. Only regular files and directories are seen.
class HostVolume final : public Volume {
  public:
    static std::shared_ptr<HostVolume> Create(std::filesystem::path root);
    explicit HostVolume(std::filesystem::path root);
    ~HostVolume() override;
    void Space(uint64_t& total, uint64_t& free) override;
    std::filesystem::path HostDirectory() const override { return root_; }
    // For tests: resolve by the walk that stands in for openat2 on kernels
    // without it.
    void WalkWithoutOpenat2() { walkOnly_ = true; }
    // For tests: write copies aside under a hidden name, as on file systems
    // without unnamed files.
    void WriteAsideUnderNames() { namedAside_ = true; }

  protected:
    uint16_t DoFind(const std::string& path, VolumeEntry& entry) override;
    std::vector<VolumeEntry> DoList(const std::string& directory) override;
    std::vector<VolumeEntry> DoListMatching(const std::string& directory,
                                            const std::string& pattern) override;
    std::vector<VolumeEntry> DoListNames(const std::string& directory,
                                         const std::string& pattern) override;
    uint16_t DoOpenForReading(const std::string& path, std::unique_ptr<VolumeFile>& file) override;
    uint16_t DoMakeDirectory(const std::string& path) override;
    uint16_t DoDelete(const std::string& path) override;
    uint16_t DoOpen(const std::string& path, bool create,
                    std::unique_ptr<VolumeFile>& file) override;
    std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& path) override;
    uint16_t DoCreateAside(const std::string& path, std::unique_ptr<VolumeFile>& file) override;
    uint16_t DoPutInPlace(VolumeFile& file, const std::string& path) override;
    uint64_t DoCopy(VolumeFile& source, uint64_t from, VolumeFile& target, uint64_t at,
                    uint64_t count, bool& full, uint16_t& error) override;
    void DoHold(const std::string& directory) override;
    void DoRelease(const std::string& directory) override;

  private:
    struct Place;
    struct Held;
    uint16_t Resolve(const std::string& path, Place& place, bool check = true);
    uint16_t Lookup(const std::string& path, Place& place, bool check = true);
    std::vector<VolumeEntry> Listed(const std::string& directory, const std::string& pattern,
                                    bool namesOnly);
    uint16_t OpenFile(const std::string& path, bool create, bool readOnly,
                      std::unique_ptr<VolumeFile>& file);
    bool Remembered(const std::string& path, Place& place);
    uint16_t LookupChecked(const std::string& path, Place& place);
    uint16_t OpenDirectory(const std::vector<std::string>& parts, size_t count, Place& place,
                           std::string& leaf);
    uint16_t Recheck(Held& held);
    Held* HeldAt(const std::string& directory);
    void Forget();
    int OpenBelow(const std::string& relative, int flags);
    uint16_t StatEntry(int directory, const std::string& name, const std::string& path,
                       struct stat& st);
    std::filesystem::path root_;
    int rootFd_ = -1;
    std::pair<uint64_t, uint64_t> rootKey_{};
    int rootHolds_ = 0;
    bool walkOnly_ = false;
    bool namedAside_ = false;
    std::unique_ptr<HostNames> names_;
    std::vector<std::unique_ptr<Held>> held_;
    std::vector<std::unique_ptr<Place>> looked_;  // the last look-ups in held directories
    // Directories (device, inode) already rid of the aside files a killed vt3 left.
    std::set<std::pair<uint64_t, uint64_t>> swept_;
};
