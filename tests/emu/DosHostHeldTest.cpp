#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "DosFixture.h"
#include "emu/dos/MemoryVolume.h"
#include "emu/dos/hostdir/HostBeneath.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a host directory and what each holds: "A0.TXT=inside ...".
std::string Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string() + "=" +
                        (e.is_regular_file() ? Contents(e.path()) : std::string("?")));
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

std::string Files(int from, int to, const std::string& text) {
    std::string list;
    for (int i = from; i < to; ++i)
        list += (list.empty() ? "" : " ") + ("A" + std::to_string(i) + ".TXT=") + text;
    return list;
}

// Drive A in memory, with a moment in the middle of a COPY: `change` runs
// once, when the file named `at` is opened or made.
class Tripwire final : public Volume {
  public:
    std::shared_ptr<MemoryVolume> files = MemoryVolume::Create();
    std::string at;
    std::function<void()> change;
    void Space(uint64_t& total, uint64_t& free) override { files->Space(total, free); }

  protected:
    uint16_t DoFind(const std::string& path, VolumeEntry& entry) override {
        return files->Find(path, entry);
    }
    std::vector<VolumeEntry> DoList(const std::string& directory) override {
        return files->List(directory);
    }
    uint16_t DoMakeDirectory(const std::string& path) override {
        return files->MakeDirectory(path);
    }
    uint16_t DoDelete(const std::string& path) override { return files->Delete(path); }
    uint16_t DoOpen(const std::string& path, bool create,
                    std::unique_ptr<VolumeFile>& file) override {
        if (LastComponent(path) == at && change) std::exchange(change, nullptr)();
        Volume& store = *files;
        return create ? store.Create(path, false, file) : store.Open(path, false, file);
    }
    // Never a host file's, but asked for, so that COPY asks the target's too.
    std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& path) override {
        return std::pair<uint64_t, uint64_t>{~uint64_t{0}, std::hash<std::string>()(path)};
    }
};

enum class Change { MovedOut, ReplacedInside, ReplacedByALinkOut };

// What the kernel reports of the directories it watches since the last call:
// the events of `mask` seen.
int Events(int inotify, uint32_t mask) {
    alignas(inotify_event) char buffer[8192];
    int seen = 0;
    for (ssize_t n; (n = ::read(inotify, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            seen += (e->mask & mask) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    return seen;
}

// COPY holds the host directory it copies from or into for the whole
// command. Halfway through, another process moves that directory out of the
// drive, puts a new one in its place, or a link to a directory outside: the
// files after that moment follow the path, as they would without the hold,
// and nothing outside is read or written, not even for a moment (the
// kernel reports every touch of the directories outside).
struct HostHeldDirectory : ::testing::TestWithParam<BeneathWay> {
    fs::path base = fs::temp_directory_path() / ("vt3-held-" + std::to_string(::getpid()));
    fs::path drive = base / "drive", outside = base / "outside", away = base / "away";

    void SetUp() override { fs::remove_all(base); }
    void TearDown() override { fs::remove_all(base); }
};

TEST_P(HostHeldDirectory, AMovedOrReplacedDirectoryIsFollowedByItsPathAndNeverOutside) {
    const Change changes[] = {Change::MovedOut, Change::ReplacedInside, Change::ReplacedByALinkOut};
    for (bool intoHost : {true, false}) {
        for (const char* where : {"SUB", "DEEP\\SUB"}) {
            for (Change change : changes) {
                for (bool named : {false, true}) {
                    SCOPED_TRACE(std::string(intoHost ? "into " : "from ") + where + ", change " +
                                 std::to_string(static_cast<int>(change)) +
                                 (named ? ", written aside under a name" : ""));
                    fs::remove_all(base);
                    const fs::path sub = drive / (where == std::string("SUB") ? "SUB" : "DEEP/SUB");
                    fs::create_directories(sub);
                    fs::create_directories(outside);
                    for (int i = 0; i < 10; ++i) {
                        const std::string name = "A" + std::to_string(i) + ".TXT";
                        std::ofstream(outside / name) << "OUTSIDE";
                        if (!intoHost) std::ofstream(sub / name) << "inside";
                    }
                    auto host = HostVolume::Create(drive);
                    if (GetParam() == BeneathWay::Walk) host->WalkWithoutOpenat2();
                    if (named) host->WriteAsideUnderNames();
                    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
                    ASSERT_GE(watcher, 0);
                    auto memory = std::make_shared<Tripwire>();
                    if (intoHost)
                        for (int i = 0; i < 10; ++i)
                            memory->files->PutFile("\\A" + std::to_string(i) + ".TXT", "new");
                    // Copying into the host, the change comes as the fourth source
                    // is opened; copying from it, as the fourth target is made.
                    memory->at = "A3.TXT";
                    memory->change = [&] {
                        if (change == Change::ReplacedInside) {
                            fs::rename(sub, drive / "OLD");
                            fs::create_directory(sub);
                            if (!intoHost)
                                for (int i = 0; i < 10; ++i)
                                    std::ofstream(sub / ("A" + std::to_string(i) + ".TXT"))
                                        << "new";
                            return;
                        }
                        fs::rename(sub, away);
                        if (change == Change::ReplacedByALinkOut)
                            fs::create_directory_symlink(outside, sub);
                        ::inotify_add_watch(watcher, away.c_str(),
                                            IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_DELETE);
                    };
                    ::inotify_add_watch(watcher, outside.c_str(), IN_ALL_EVENTS);
                    PcConfig config;
                    config.drives = {{'A', memory}, {'C', host}};
                    EmulatedPc pc(config);
                    const std::string at = std::string("C:\\") + where;
                    Shell(pc, intoHost ? "COPY A:\\*.TXT " + at : "COPY " + at + "\\*.TXT A:\\");
                    EXPECT_EQ(Events(watcher, ~0u), 0);
                    ::close(watcher);

                    EXPECT_EQ(Listing(outside), Files(0, 10, "OUTSIDE"));
                    const fs::path moved = change == Change::ReplacedInside ? drive / "OLD" : away;
                    if (intoHost) {
                        // Three files went in before the change; the others follow the path.
                        EXPECT_EQ(Listing(moved), Files(0, 3, "new"));
                        if (change == Change::ReplacedInside) {
                            EXPECT_EQ(Listing(sub), Files(3, 10, "new"));
                        }
                    } else {
                        // The fourth source was open when the change came.
                        std::string copied;
                        for (const auto& e : memory->files->Entries("\\"))
                            copied += (copied.empty() ? "" : " ") + e.name + "=" + [&] {
                                auto bytes = memory->files->GetFile("\\" + e.name);
                                return std::string(bytes->begin(), bytes->end());
                            }();
                        EXPECT_EQ(copied, change == Change::ReplacedInside
                                              ? Files(0, 4, "inside") + " " + Files(4, 10, "new")
                                              : Files(0, 4, "inside"));
                        EXPECT_EQ(Listing(moved), Files(0, 10, "inside"));
                    }
                    std::vector<std::string> top;
                    for (const auto& e : fs::directory_iterator(base))
                        top.push_back(e.path().filename());
                    std::sort(top.begin(), top.end());
                    EXPECT_EQ(top, (change == Change::ReplacedInside
                                        ? std::vector<std::string>{"drive", "outside"}
                                        : std::vector<std::string>{"away", "drive", "outside"}));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resolution, HostHeldDirectory,
                         ::testing::Values(BeneathWay::Kernel, BeneathWay::Walk),
                         [](const auto& info) {
                             return info.param == BeneathWay::Kernel ? "Openat2" : "Walk";
                         });

}  // namespace
