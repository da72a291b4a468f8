// Disk images made by mtools, a maker independent of vt3, and read back by
// it and by fsck.fat: the image tests compare vt3's reading and writing with
// theirs. Tests skip when the tools are missing.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace images {

// Runs a program with its output into `output` (when given); its exit status.
int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr);
bool Have(const std::string& tool);
bool HaveMtools();

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A scratch directory, removed with everything in it.
struct ScratchDirectory {
    std::filesystem::path path;
    ScratchDirectory();
    ~ScratchDirectory();
};

// The kinds of disk the tests make: the standard diskettes and a hard disk.
struct DiskKind {
    const char* name;
    int diskKb;  // 0: the hard disk
};
const std::vector<DiskKind>& DiskKinds();

// The hard disk: 20 MB, one FAT16 partition from sector 63, written by hand.
constexpr uint64_t HardDiskSectors = 40960;
constexpr uint64_t PartitionStart = 63;

// The mtools name of the image's volume ("img" or "img@@offset").
std::string Volume(const std::filesystem::path& image, int diskKb);
// A formatted, empty image of the kind; false when mtools failed.
bool Format(const std::filesystem::path& image, int diskKb);
// Puts the files (DOS paths such as "SUB\\X.DAT") in.
bool PutFiles(const std::filesystem::path& image, int diskKb,
              const std::map<std::string, std::vector<uint8_t>>& files,
              const std::filesystem::path& scratch);
// A file of the image as mtools reads it.
std::optional<std::vector<uint8_t>> GetFile(const std::filesystem::path& image, int diskKb,
                                            const std::string& dosPath,
                                            const std::filesystem::path& scratch);
// fsck.fat -n on the image's volume: its exit status (0: no error) and report.
int CheckVolume(const std::filesystem::path& image, int diskKb,
                const std::filesystem::path& scratch, std::string& report);

}  // namespace images
