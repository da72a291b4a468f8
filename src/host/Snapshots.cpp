#include "host/Snapshots.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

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
    if (!pageBehind_) return;
    try {
        WritePage();
    } catch (const std::exception&) {
    }
}

void SnapshotWriter::Take(const ScreenView& view, const std::string& what) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", next_++);
    if (!WriteScreenFiles(view, directory_.Fd(), number, dir_, &last_))
        throw std::runtime_error("cannot write snapshot " + std::string(number) +
                                 ": a name of it " + "is taken in " + dir_.string());
    screens_[number] = view.cells;
    Record(number, what);
}

void SnapshotWriter::Record(const std::string& number, const std::string& what) {
    index_.WriteAll(number + ' ' + what + '\n', (dir_ / "index.txt").string());
    events_.push_back({number, what});
    pageBehind_ = true;
}

void SnapshotWriter::WritePage() {
    const std::string shown = (dir_ / "index.html").string();
    // Made new the first time, then rewritten in place.
    if (!page_.IsOpen()) {
        page_ = CreateNewFile(directory_.Fd(), "index.html");
        if (!page_.IsOpen())
            throw std::runtime_error("cannot write " + shown + ": " + std::strerror(errno));
    } else if (ftruncate(page_.Fd(), 0) != 0 || lseek(page_.Fd(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot write " + shown + ": " + std::strerror(errno));
    }
    page_.WriteAll(StoryboardHtml(events_, screens_), shown);
    pageBehind_ = false;
}
