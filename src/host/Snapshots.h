// Numbered screen snapshots for --screens: NNN.txt (the glyphs), NNN.bin (the
// 4000 bytes of video memory), NNN.png (the picture), one line per event in
// index.txt, and index.html, the storyboard page made from the same events.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frontend/ScreenView.h"
#include "host/HostFiles.h"
#include "host/Screenshot.h"
#include "host/StoryboardPage.h"

class SnapshotWriter {
  public:
    // Makes the directory if needed and starts a new index. Refuses
    // (std::runtime_error) a directory that is not the user's own or that
    // others can write to, and one that already holds a snapshot set: an
    // earlier run's is never overwritten.
    explicit SnapshotWriter(std::filesystem::path dir);
    // Writes the page if the last events are not on it yet; errors are lost here.
    ~SnapshotWriter();

    // `what` is the rest of the index line: "key 0D", "command COPY A:*.EXE",
    // "tone 500 200", "bell", "end".
    void Take(const ScreenView& view, const std::string& what);
    // (Re)writes index.html with every event so far.
    void WritePage();

    const std::filesystem::path& Directory() const { return dir_; }

  private:
    // Every index line goes through here, so index.txt and the page agree.
    void Record(const std::string& number, const std::string& what);

    std::filesystem::path dir_;
    HostFile directory_;  // every file is made relative to it
    HostFile index_;
    HostFile page_;
    int next_ = 1;
    std::vector<SnapshotEvent> events_;
    std::map<std::string, ScreenCells> screens_;
    LastScreenFiles last_;
    bool pageBehind_ = false;
};
