// A drive held in memory: the built-in interpreter's own drive, and the
// drives of tests and fuzzers.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/dos/Volume.h"

class MemoryVolume final : public Volume {
  public:
    static std::shared_ptr<MemoryVolume> Create(uint64_t totalBytes = 100u * 1024 * 1024);
    explicit MemoryVolume(uint64_t totalBytes);
    // The size the free-space service reports.
    void SetSize(uint64_t totalBytes) { total_ = totalBytes; }
    void Space(uint64_t& total, uint64_t& free) override;

  protected:
    uint16_t DoFind(const std::string& path, VolumeEntry& entry) override;
    std::vector<VolumeEntry> DoList(const std::string& directory) override;
    uint16_t DoMakeDirectory(const std::string& path) override;
    uint16_t DoDelete(const std::string& path) override;
    uint16_t DoOpen(const std::string& path, bool create,
                    std::unique_ptr<VolumeFile>& file) override;
    std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& path) override;
    uint16_t DoCreateAside(const std::string& path, std::unique_ptr<VolumeFile>& file) override;
    uint16_t DoPutInPlace(VolumeFile& file, const std::string& path) override;

  private:
    // A directory uses children and leaves data null; a file has data and no children. Test the
    // directory flag before touching data.
    struct Node {
        bool directory = false;
        std::shared_ptr<std::vector<uint8_t>> data;
        // Names are compared byte for byte, so paths must arrive in their normalised form to find
        // their entry.
        std::map<std::string, std::unique_ptr<Node>> children;
    };
    Node* Lookup(const std::string& path, uint16_t& error);
    // Adds up file bytes by walking the whole subtree on each call; names and directories count
    // for nothing.
    uint64_t Used(const Node& node) const;
    Node root_;
    // Read only by Space; it does not limit what can be stored.
    uint64_t total_;
};
