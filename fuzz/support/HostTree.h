// A host directory tree for a drive, rebuilt for each input: a few files
// and directories, links that lead inside and outside, and beside it an
// outside directory with a sentinel file. Any access to the outside
// directory or the sentinel (opened, read, listed, changed, created in),
// and anything made beside the drive, counts as an escape.
#pragma once

#include <filesystem>
#include <string>

class HostTree {
  public:
    HostTree();
    ~HostTree();
    // The drive's directory, as it is before each input.
    const std::filesystem::path& Drive() const { return drive_; }
    void Reset(const std::string& batchText);
    // Aborts when anything outside the drive was touched since the last Reset.
    void CheckNothingEscaped();

  private:
    std::filesystem::path base_, drive_, outside_;
    int watch_ = -1;
};
