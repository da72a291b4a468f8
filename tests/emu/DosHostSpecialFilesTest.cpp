#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "DosFixture.h"
#include "emu/dos/hostdir/HostVolume.h"
#include "flow/MainSequence.h"

namespace fs = std::filesystem;

namespace {

// FIFOs, sockets and devices under the game's file names, in the directory
// the program starts in.
struct HostSpecialFiles : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("vt3-special-" + std::to_string(::getpid()));

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "OUT");
        fs::permissions(dir, fs::perms::all);
        fs::permissions(dir / "OUT", fs::perms::all);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Fifo(const char* name, mode_t mode) {
        ASSERT_EQ(::mkfifo((dir / name).c_str(), mode), 0);
        ::chmod((dir / name).c_str(), mode);
    }
};

// The program on the drive: C at each report of the title picture's load
// (two for a missing picture; four when DOS refuses its name: the open, the
// read and close of the file never opened, and its removal), the title key,
// then N at the installer's first question; true when it took every key and
// ended.
bool RunToTheEnd(const fs::path& dir, int reports) {
    PcConfig config;
    config.drives = {{'C', HostVolume::Create(dir)}};
    EmulatedPc pc(config);
    for (int i = 0; i < reports; ++i) pc.keyboard().Push(KeyStroke{'c', 0x2E});
    pc.keyboard().Push(KeyStroke{'x', 0x2D});
    pc.keyboard().Push(KeyStroke{'n', 0x31});
    return pc.Run(ProgramMain).how == RunOutcome::How::Exited && pc.keyboard().Empty();
}

// Every DOS way at `name` is refused with "access denied".
bool RefusedEveryWay(EmulatedPc& pc, const char* name) {
    for (uint8_t mode : {0, 1, 2}) {
        DosResult r = pc.DosOpen(name, mode);
        if (!r.carry || r.ax != 5) return false;
    }
    DosResult made = pc.DosCreate(name, 0x20);
    return made.carry && made.ax == 5 && pc.DosDelete(name).carry;
}

// `body` in a child process as the unprivileged user nobody (when run as
// root): its exit code, -signal when it was ended by one (a child stuck for
// 10 s gets SIGALRM), or 77 when there is no way to become unprivileged.
int AsUnprivileged(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(77);
        ::alarm(10);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// A FIFO its user cannot write, as the launch record: a read-write open is
// refused, and a read-only open of a FIFO waits for a writer for good unless
// it does not block. Root's read-write open succeeds at once, so this runs
// as an unprivileged user.
TEST_F(HostSpecialFiles, AFifoTheUserCannotWriteNeverHoldsTheProgramUp) {
    Fifo("VX3.DAT", 0444);
    int code = AsUnprivileged([&] {
        {
            PcConfig config;
            config.drives = {{'C', HostVolume::Create(dir)}};
            EmulatedPc pc(config);
            if (!RefusedEveryWay(pc, "VX3.DAT")) return 1;
        }
        return RunToTheEnd(dir, 2) ? 0 : 2;
    });
    if (code == 77) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_NE(code, -SIGALRM) << "an open waited on the FIFO";
    EXPECT_EQ(code, 0);
}

// A device, a FIFO and a socket under game-file names are never opened at
// all (inotify would see the open), are not listed, and are not copied.
TEST_F(HostSpecialFiles, DevicesFifosAndSocketsAreRefusedWithoutBeingOpened) {
    Fifo("VX3.DAT", 0666);
    int unixSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (dir / "VXFX.SND").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> names{"VX3.DAT", "VXFX.SND"};
    // The null device's numbers; making a device node takes root.
    bool device = ::mknod((dir / "VX3.SCR").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (device) names.push_back("VX3.SCR");
    RecordProperty("device", device ? "tested" : "not made (no privilege)");

    int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    for (const auto& name : names)
        ASSERT_GE(::inotify_add_watch(events, (dir / name).c_str(), IN_ALL_EVENTS), 0) << name;
    {
        PcConfig config;
        config.drives = {{'C', HostVolume::Create(dir)}};
        EmulatedPc pc(config);
        for (const auto& name : names) EXPECT_TRUE(RefusedEveryWay(pc, name.c_str())) << name;
        auto volume = pc.config().drives.at('C');
        EXPECT_EQ(volume->Entries("\\").size(), 1u);  // OUT alone
        Shell(pc, "COPY C:\\*.* C:\\OUT");
        EXPECT_TRUE(fs::is_empty(dir / "OUT"));
    }
    EXPECT_TRUE(RunToTheEnd(dir, device ? 4 : 2));

    char buffer[4096];
    EXPECT_LT(::read(events, buffer, sizeof buffer), 0) << "a special file was opened or changed";
    // The watch itself works: an open here is seen.
    int fifo = ::open((dir / "VX3.DAT").c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GT(::read(events, buffer, sizeof buffer), 0);
    ::close(fifo);
    ::close(events);
    ::close(unixSocket);
    EXPECT_EQ(fs::status(dir / "VX3.DAT").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(dir / "VXFX.SND").type(), fs::file_type::socket);
    if (device) {
        EXPECT_EQ(fs::status(dir / "VX3.SCR").type(), fs::file_type::character);
    }
}

}  // namespace
