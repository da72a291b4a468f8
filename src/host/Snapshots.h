// Numbered screen snapshots for --screens: NNN.txt (the glyphs), NNN.bin (the
// 4000 bytes of video memory), NNN.png (the picture), one line per event in
// index.txt, and index.html, the storyboard page made from the same events.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/ScreenView.h"
#include "host/HostFiles.h"
#include "host/Screenshot.h"
#include "host/StoryboardPage.h"

// The pictures are drawn and compressed by a few threads and the files
// written by one more, in the order taken, so that the run waits for none
// of it; a failure to write shows from the next Take or WritePage on.
class SnapshotWriter {
  public:
    // Makes the directory if needed and starts a new index. Refuses
    // (std::runtime_error) a directory that is not the user's own or that
    // others can write to, and one that already holds a snapshot set: an
    // earlier run's is never overwritten.
    explicit SnapshotWriter(std::filesystem::path dir);
    // Writes what is queued, then the page if the last events are not on it
    // yet; errors are lost here.
    ~SnapshotWriter();

    // `what` is the rest of the index line: "key 0D", "command COPY A:*.EXE",
    // "tone 500 200", "bell", "end". Throws the failure of an earlier
    // snapshot's files, if one failed.
    void Take(const ScreenView& view, const std::string& what);
    // Waits for every snapshot taken to be written, then (re)writes
    // index.html with every event so far.
    void WritePage();

    const std::filesystem::path& Directory() const { return dir_; }

  private:
    struct Job;
    // Both called with the lock held; Stop lets it go while it joins.
    void StartThreads(std::unique_lock<std::mutex>& lock);
    void Encode();
    void WriteOut();
    void WritePageOf(const std::vector<SnapshotEvent>& events);
    void Stop(std::unique_lock<std::mutex>& lock);

    std::filesystem::path dir_;
    HostFile directory_;  // every file is made relative to it
    HostFile index_;
    HostFile page_;
    int next_ = 1;
    std::vector<SnapshotEvent> events_;
    std::map<std::string, ScreenCells> screens_;
    bool pageBehind_ = false;
    ScreenCells lastCells_{};
    bool anyTaken_ = false;

    // Shared with the threads, under mutex_.
    std::mutex mutex_;
    // Each waiter wakes for its own change only: a job to encode, a job
    // ready to write, a job written.
    std::condition_variable work_, ready_, drained_;
    std::deque<std::unique_ptr<Job>> queue_;  // taken, not yet written, oldest first
    size_t written_ = 0;                      // events whose files and index line are written
    std::exception_ptr failure_;              // the first; nothing is written after it
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    LastScreenFiles last_;  // the writer's own
};
