#include "host/Snapshots.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "frontend/ScreenText.h"
#include "host/PngFile.h"
#include "host/Screenshot.h"

namespace {

// A group only the user is in: the one named after them, as Debian makes
// for each user, with no other members.
bool UsersOwnGroup(gid_t gid) {
    const passwd* user = getpwuid(geteuid());
    const group* own = getgrgid(gid);
    return user && own && user->pw_gid == gid && std::strcmp(own->gr_name, user->pw_name) == 0 &&
           (own->gr_mem == nullptr || own->gr_mem[0] == nullptr);
}

// The names whose presence shows a snapshot set of an earlier run.
constexpr const char* SetNames[] = {"index.txt", "index.html", "001.txt", "001.bin", "001.png"};

}  // namespace

SnapshotWriter::SnapshotWriter(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const std::string shown = dir_.string();
    directory_ = HostFile(open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!directory_.IsOpen() || fstat(directory_.Fd(), &st) != 0)
        throw std::runtime_error("cannot write snapshots into " + shown + ": " +
                                 std::strerror(errno));
    // A link planted in the directory's place by someone else counts as theirs.
    struct stat link;
    if (lstat(dir_.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != geteuid())
        st.st_uid = link.st_uid;
    if (st.st_uid != geteuid())
        throw std::runtime_error("--screens: " + shown +
                                 " is not your own directory (its owner is " +
                                 std::to_string(st.st_uid) + "); give one of yours");
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !UsersOwnGroup(st.st_gid)))
        throw std::runtime_error("--screens: others can write to " + shown +
                                 "; give a directory only you can write to");
    for (const char* name : SetNames) {
        struct stat taken;
        if (fstatat(directory_.Fd(), name, &taken, AT_SYMLINK_NOFOLLOW) == 0)
            throw std::runtime_error("--screens: " + shown + " already holds snapshots (" + name +
                                     "); give a new or empty directory, or remove them first");
    }
    index_ = CreateNewFile(directory_.Fd(), "index.txt");
    if (!index_.IsOpen())
        throw std::runtime_error("cannot write snapshots into " + shown + ": " +
                                 std::strerror(errno));
}

SnapshotWriter::~SnapshotWriter() {
    try {
        if (pageBehind_) WritePage();
    } catch (...) {
    }
    std::unique_lock lock(mutex_);
    Stop(lock);
}

// A snapshot on its way: its screen, drawn and compressed by an encoder
// unless it is the screen before, then written by the writer.
struct SnapshotWriter::Job {
    std::string number, what;
    ScreenView view;
    bool sameAsBefore = false;
    bool claimed = false, ready = false;
    LastScreenFiles contents;
    std::exception_ptr failure;
};

namespace {

// Enough to keep the run from waiting on a burst of events; each waiting
// snapshot holds a few kilobytes.
constexpr size_t QueueBound = 64;

}  // namespace

void SnapshotWriter::StartThreads(std::unique_lock<std::mutex>& lock) {
    // Measured on the demonstration installation: one encoder falls behind
    // the run, two keep up with it; a third only costs CPU time.
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned encoders = cores > 2 ? 2 : 1;
    stopping_ = false;
    try {
        for (unsigned i = 0; i < encoders; ++i) threads_.emplace_back([this] { Encode(); });
        threads_.emplace_back([this] { WriteOut(); });
    } catch (...) {
        Stop(lock);
        throw;
    }
}

void SnapshotWriter::Encode() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Job* job = nullptr;
        work_.wait(lock, [&] {
            for (const auto& queued : queue_)
                if (!queued->claimed) {
                    job = queued.get();
                    return true;
                }
            return stopping_;
        });
        if (!job) return;
        job->claimed = true;
        lock.unlock();
        try {
            job->contents.cells = job->view.cells;
            job->contents.text = ScreenToText(job->view.cells.data());
            job->contents.png = ScreenPng(job->view.cells.data());
        } catch (...) {
            job->failure = std::current_exception();
        }
        lock.lock();
        job->ready = true;
        ready_.notify_one();
    }
}

void SnapshotWriter::WriteOut() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [&] { return (!queue_.empty() && queue_.front()->ready) || stopping_; });
        if (queue_.empty() || !queue_.front()->ready) return;
        Job* const job = queue_.front().get();  // stays at the front until written
        const bool failed = failure_ != nullptr;
        lock.unlock();
        std::exception_ptr failure = job->failure;
        if (!failed && !failure) {
            try {
                if (!job->sameAsBefore) last_ = std::move(job->contents);
                if (!WriteScreenFiles(job->view, directory_.Fd(), job->number, dir_, &last_))
                    throw std::runtime_error("cannot write snapshot " + job->number +
                                             ": a name of it " + "is taken in " + dir_.string());
                // Every index line is an event of the page: the two agree.
                index_.WriteAll(job->number + ' ' + job->what + '\n',
                                (dir_ / "index.txt").string());
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        queue_.pop_front();
        if (failure && !failure_) failure_ = failure;
        if (!failure_) ++written_;
        drained_.notify_all();
    }
}

void SnapshotWriter::Stop(std::unique_lock<std::mutex>& lock) {
    drained_.wait(lock, [&] { return queue_.empty(); });
    stopping_ = true;
    work_.notify_all();
    ready_.notify_all();
    std::vector<std::thread> threads = std::move(threads_);
    threads_.clear();
    lock.unlock();
    for (std::thread& thread : threads) thread.join();
    lock.lock();
}

void SnapshotWriter::Take(const ScreenView& view, const std::string& what) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", next_++);
    auto job = std::make_unique<Job>();
    job->number = number;
    job->what = what;
    job->view = view;
    // An unchanged screen is written from the files before it, not drawn again.
    if (anyTaken_ && view.cells == lastCells_) job->sameAsBefore = job->claimed = job->ready = true;
    const bool sameAsBefore = job->sameAsBefore;
    lastCells_ = view.cells;
    anyTaken_ = true;
    {
        std::unique_lock lock(mutex_);
        if (failure_) std::rethrow_exception(failure_);
        if (threads_.empty()) StartThreads(lock);
        drained_.wait(lock, [&] { return queue_.size() < QueueBound || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        queue_.push_back(std::move(job));
    }
    // An unchanged screen goes straight to the writer; any other to one encoder.
    if (sameAsBefore)
        ready_.notify_one();
    else
        work_.notify_one();
    screens_[number] = view.cells;
    events_.push_back({number, what});
    pageBehind_ = true;
}

void SnapshotWriter::WritePage() {
    std::exception_ptr failure;
    size_t written;
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(mutex_);
        drained_.wait(lock, [&] { return queue_.empty(); });
        failure = failure_;
        written = written_;
        // The threads end while the page is written, not after it; a later
        // snapshot starts them again.
        stopping_ = true;
        threads = std::move(threads_);
        threads_.clear();
    }
    work_.notify_all();
    ready_.notify_all();
    struct Join {
        std::vector<std::thread>& threads;
        ~Join() {
            for (std::thread& thread : threads) thread.join();
        }
    } join{threads};
    if (!failure) {
        WritePageOf(events_);
        return;
    }
    // The events whose files were written, as when the failure stopped the run at once.
    try {
        WritePageOf(std::vector<SnapshotEvent>(events_.begin(), events_.begin() + written));
    } catch (const std::exception&) {
    }
    std::rethrow_exception(failure);
}

void SnapshotWriter::WritePageOf(const std::vector<SnapshotEvent>& events) {
    const std::string shown = (dir_ / "index.html").string();
    // Made new the first time, then rewritten in place.
    if (!page_.IsOpen()) {
        page_ = CreateNewFile(directory_.Fd(), "index.html");
        if (!page_.IsOpen())
            throw std::runtime_error("cannot write " + shown + ": " + std::strerror(errno));
    } else if (ftruncate(page_.Fd(), 0) != 0 || lseek(page_.Fd(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot write " + shown + ": " + std::strerror(errno));
    }
    page_.WriteAll(StoryboardHtml(events, screens_), shown);
    pageBehind_ = false;
}
