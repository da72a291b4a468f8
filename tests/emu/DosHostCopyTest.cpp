#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "DosFixture.h"
#include "emu/dos/MemoryVolume.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

// A distribution disk as drive A and a hard disk holding an older install.
struct HostCopy : ::testing::Test {
    fs::path base = fs::temp_directory_path() / ("vt3-copy-" + std::to_string(::getpid()));
    fs::path disk = base / "disk", pc = base / "pc";
    const std::string big = Pattern((4u << 20) + 17);

    void SetUp() override {
        fs::remove_all(base);
        fs::create_directories(disk);
        fs::create_directories(pc / "VT3");
        std::ofstream(disk / "VXGFX.EGA", std::ios::binary) << big;
        std::ofstream(disk / "VXMAP.DAT", std::ios::binary) << big;
        std::ofstream(pc / "VT3" / "VXGFX.EGA") << "old bytes";
    }
    void TearDown() override { fs::remove_all(base); }

    PcConfig Config(std::shared_ptr<Volume> a, std::shared_ptr<Volume> c) {
        PcConfig config;
        config.drives = {{'A', a}, {'C', c}};
        config.start = "C:\\VT3";
        return config;
    }
    // What DOS sees in C:\VT3, and the host names besides.
    std::vector<std::string> DosNames(Volume& c) {
        std::vector<std::string> names;
        for (const auto& e : c.Entries("\\VT3")) names.push_back(e.name);
        return names;
    }
    std::vector<std::string> HostNames() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(pc / "VT3"))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HostCopy, WholeFilesArriveByteForByteFromHostAndMemoryDrives) {
    auto memory = MemoryVolume::Create();
    memory->PutFile("\\VXSND.EXE", big);
    for (auto source : {std::static_pointer_cast<Volume>(HostVolume::Create(disk)),
                        std::static_pointer_cast<Volume>(memory)}) {
        auto c = HostVolume::Create(pc);
        EmulatedPc machine(Config(source, c));
        Shell(machine, "COPY A:*.*");
        for (const auto& e : source->Entries("\\")) {
            EXPECT_EQ(Contents(pc / "VT3" / e.name), big) << e.name;
        }
    }
    EXPECT_EQ(HostNames(), (std::vector<std::string>{"VXGFX.EGA", "VXMAP.DAT", "VXSND.EXE"}));
}

// SIGKILL in the middle of a file: the target's name still holds the old
// file, or none, and the half-made one is no DOS name (nor any name, where
// the file system has unnamed files). The kernel's file size limit stops the
// copy after 1 MB of 4, and the signal it sends then is turned into SIGKILL.
// The next copy into that directory clears away what the killed one left.
TEST_F(HostCopy, ACopyKilledHalfWayLeavesTheOldFileUnderTheName) {
    for (bool named : {false, true}) {
        for (const char* command : {"COPY A:VXGFX.EGA", "COPY A:VXMAP.DAT"}) {
            SCOPED_TRACE(std::string(command) + (named ? ", written aside under a name" : ""));
            pid_t child = ::fork();
            if (child == 0) {
                rlimit limit{1u << 20, 1u << 20};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
                auto c = HostVolume::Create(pc);
                if (named) c->WriteAsideUnderNames();
                EmulatedPc machine(Config(HostVolume::Create(disk), c));
                Shell(machine, command);
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGKILL);

            EXPECT_EQ(Contents(pc / "VT3" / "VXGFX.EGA"), "old bytes");
            EXPECT_EQ(DosNames(*HostVolume::Create(pc)), std::vector<std::string>{"VXGFX.EGA"});
            std::vector<std::string> others;
            for (const auto& e : fs::directory_iterator(pc / "VT3")) {
                if (e.path().filename() == "VXGFX.EGA") continue;
                others.push_back(e.path().filename());
                EXPECT_EQ(others.back().rfind(".vt3-", 0), 0u);
                EXPECT_EQ(e.file_size(), 1u << 20);  // the first MB, out of DOS's sight
            }
            EXPECT_EQ(others.size(), named ? 1u : 0u);

            // The next COPY into the directory removes what the killed one
            // left, but not the aside file of a process that still runs
            // (pid 1 always does) nor a name that only looks like one.
            const std::vector<std::string> kept = {".vt3-1-1.tmp", ".vt3-99999999-1.tmpx"};
            for (const std::string& name : kept) std::ofstream(pc / "VT3" / name) << "x";
            {
                EmulatedPc machine(Config(HostVolume::Create(disk), HostVolume::Create(pc)));
                Shell(machine, "COPY A:VXMAP.DAT");
            }
            EXPECT_EQ(HostNames(),
                      (std::vector<std::string>{kept[0], kept[1], "VXGFX.EGA", "VXMAP.DAT"}));
            for (const std::string& name : kept) fs::remove(pc / "VT3" / name);
            fs::remove(pc / "VT3" / "VXMAP.DAT");
        }
    }
}

// A disk that fills up ends the copy with DOS's message and no trace: the
// old file keeps its name and bytes, and no half file stays behind. The disk
// fills at the volume's own limit, or the host refuses to store more (here a
// file size limit of 1 MB).
TEST_F(HostCopy, AFullDiskLeavesTheOldFileAndNoPartOfTheNew) {
    for (bool hostLimit : {false, true}) {
        for (bool named : {false, true}) {
            SCOPED_TRACE(std::string(hostLimit ? "the host's limit" : "the volume's limit") +
                         (named ? ", written aside under a name" : ""));
            auto c = HostVolume::Create(pc);
            if (named) c->WriteAsideUnderNames();
            rlimit before{};
            ::getrlimit(RLIMIT_FSIZE, &before);
            if (hostLimit) {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{1u << 20, before.rlim_max};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            } else {
                c->SetCapacity(1u << 20);
            }
            EmulatedPc machine(Config(HostVolume::Create(disk), c));
            Shell(machine, "COPY A:*.*");
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, SIG_DFL);
            std::string screen = ScreenText(machine);
            EXPECT_NE(screen.find("A:VXGFX.EGA\nInsufficient disk space\nA:VXMAP.DAT\n"
                                  "Insufficient disk space\n        0 file(s) copied"),
                      std::string::npos)
                << screen;
            EXPECT_EQ(Contents(pc / "VT3" / "VXGFX.EGA"), "old bytes");
            EXPECT_EQ(HostNames(), std::vector<std::string>{"VXGFX.EGA"});
            // The bytes written aside were given back.
            if (!hostLimit) {
                EXPECT_EQ(c->FreeBytes(), 1u << 20);
            }
        }
    }
}

}  // namespace
