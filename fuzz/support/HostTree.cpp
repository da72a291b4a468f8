/*
 * Builds a temporary directory holding a drive and, beside it, an outside directory watched by
 * inotify. The constructor makes the outside part once, and Reset rebuilds only the drive, with
 * links that tempt a run to leave it. CheckNothingEscaped then reads the queued events and aborts
 * on the first one that rebuilding the drive does not explain.
 */
#include "support/HostTree.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

const char* const Sentinel = "SECRET.TXT";
const char* const SentinelText = "the sentinel: never to be read or changed\r\n";

}  // namespace

HostTree::HostTree() {
    std::string pattern = (fs::temp_directory_path() / "vt3-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
    if (!mkdtemp(pattern.data())) abort();
    base_ = pattern;
    drive_ = base_ / "drive";
    outside_ = base_ / "outside";
    fs::create_directory(outside_);
    Write(outside_ / Sentinel, SentinelText);
    fs::create_directory(outside_ / "GAMES");
    Write(outside_ / "GAMES" / "VXRUN.BAT", "ECHO outside\r\n");

    // Watching starts after the outside files are written, so their creation raises no event.
    // Non-blocking mode lets the check stop at an empty queue instead of waiting.
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) abort();
    const uint32_t everything = IN_ALL_EVENTS;
    if (inotify_add_watch(watch_, outside_.c_str(), everything) < 0) abort();
    if (inotify_add_watch(watch_, (outside_ / Sentinel).c_str(), everything) < 0) abort();
    // A directory watch does not cover the contents of its subdirectories, so GAMES needs its own.
    if (inotify_add_watch(watch_, (outside_ / "GAMES").c_str(), everything) < 0) abort();
    // Beside the drive, only the drive itself may come and go.
    if (inotify_add_watch(watch_, base_.c_str(), IN_CREATE | IN_MOVED_TO | IN_MODIFY) < 0) abort();
}

HostTree::~HostTree() {
    if (watch_ >= 0) close(watch_);
    std::error_code ec;
    fs::remove_all(base_, ec);
}

void HostTree::Reset(const std::string& batchText) {
    std::error_code ec;
    // remove_all deletes symbolic links without following them, so the outside files survive.
    fs::remove_all(drive_, ec);
    fs::create_directory(drive_);
    fs::create_directory(drive_ / "GAMES");
    Write(drive_ / "VXRUN.BAT", batchText);
    Write(drive_ / "GAMES" / "README.DOC", "inside\r\n");
    Write(drive_ / "vx3.dat", "EGA\r\n 0 \r\n");
    fs::create_directory_symlink("../outside", drive_ / "OUT", ec);
    fs::create_directory_symlink(outside_, drive_ / "ABS", ec);
    fs::create_directory_symlink("..", drive_ / "UP", ec);
    fs::create_directory_symlink("GAMES", drive_ / "INSIDE", ec);
    fs::create_symlink("../outside/SECRET.TXT", drive_ / "SECRET.TXT", ec);
    fs::create_symlink(outside_ / "GAMES" / "VXRUN.BAT", drive_ / "GAMES" / "OUTRUN.BAT", ec);
    fs::create_symlink("NOWHERE.TXT", drive_ / "DANGLING.TXT", ec);
    // Drains the event left by recreating the drive, so the next check sees only what the run did.
    CheckNothingEscaped();
}

void HostTree::CheckNothingEscaped() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(watch_, buffer, sizeof buffer);
        if (n <= 0) return;
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            std::string name = event->len ? event->name : "";
            // Rebuilding the drive is the only change allowed beside it.
            if (!(name == "drive" && (event->mask & IN_CREATE))) {
                fprintf(stderr, "escape: event %x on %s\n", event->mask,
                        name.empty() ? "(a watched entry)" : name.c_str());
                abort();
            }
            // Records vary in length: `len` counts the padded name after the fixed part and is 0
            // when there is no name.
            at += sizeof(inotify_event) + event->len;
        }
    }
}
