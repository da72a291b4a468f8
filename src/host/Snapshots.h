// Numbered screen snapshots for --screens: NNN.txt (the glyphs), NNN.bin (the
// 4000 bytes of video memory) and one line per snapshot in index.txt.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "host/ScreenView.h"

class SnapshotWriter {
  public:
    // Creates the directory if needed and starts a new index.
    explicit SnapshotWriter(std::filesystem::path dir);

    // `what` is the rest of the index line: "key 0D", "command COPY A:*.EXE",
    // "tone 500 200", "bell", "end".
    void Take(const ScreenView& view, const std::string& what);

  private:
    std::filesystem::path dir_;
    std::ofstream index_;
    int next_ = 1;
};
