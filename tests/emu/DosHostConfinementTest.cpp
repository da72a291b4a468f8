/*
 * Runs an emulated DOS machine whose drive C is a temporary host directory, then looks at the host
 * side to see what its calls really touched. SetUp lays out the tree afresh, a test builds a
 * PcConfig and an EmulatedPc from it, drives the machine through Dos calls or shell commands, and
 * compares the result through std::filesystem. The DOS result alone is not enough for most checks:
 * a call may report success or failure, but what counts is which host names and bytes exist
 * afterwards. Host changes made behind the machine's back are part of some tests, so the order of
 * host steps and DOS calls matters there.
 */
#include <unistd.h>

#include <fstream>

#include "DosFixture.h"
#include "emu/dos/hostdir/HostBeneath.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace fs = std::filesystem;

namespace {

// A mapped directory with a sentinel directory next to it, and links inside
// the mapped one that lead into the sentinel. Each test runs with openat2 and
// with the walk that stands in for it on older kernels.
struct HostConfinement : ::testing::TestWithParam<BeneathWay> {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the path, so the tree has to be removed between them.
    fs::path base = fs::temp_directory_path() / ("vt3-confine-" + std::to_string(::getpid()));
    fs::path drive = base / "drive";
    fs::path sentinel = base / "sentinel";
    // Config hands out this object's address, so it lives in the fixture and outlasts the
    // EmulatedPc local to a test body.
    RecordingHooks hooks;

    void SetUp() override {
        // A tree left by a run that ended before TearDown would make the symlink calls below
        // throw, because they do not replace an existing name.
        fs::remove_all(base);
        fs::create_directories(drive / "games");
        fs::create_directories(sentinel);
        std::ofstream(sentinel / "SECRET.TXT") << "secret";
        fs::create_directory_symlink(sentinel, drive / "LINK");
        fs::create_symlink(sentinel / "SECRET.TXT", drive / "FILELINK");
        // The target does not exist yet. A create that followed this link would make NEW.TXT in
        // the sentinel, where the listing shows it.
        fs::create_symlink(sentinel / "NEW.TXT", drive / "NEWLINK");
        fs::create_symlink(drive / "games", drive / "INSIDE");
        std::ofstream(drive / "Readme.txt") << "readme";
        // This name does not fit 8.3, so DOS listings and opens are expected to pass it by.
        std::ofstream(drive / "a long host name.txt") << "long";
    }
    void TearDown() override { fs::remove_all(base); }

    std::shared_ptr<HostVolume> Host(const fs::path& root) {
        auto volume = HostVolume::Create(root);
        // The choice is made before the volume is handed out, so every lookup a test makes through
        // it uses the way under test.
        if (GetParam() == BeneathWay::Walk) volume->WalkWithoutOpenat2();
        return volume;
    }
    PcConfig Config() {
        PcConfig config;
        config.drives = {{'C', Host(drive)}};
        config.hooks = &hooks;
        return config;
    }
    // Compares the sentinel's whole listing, not just one file, so an added, renamed or deleted
    // entry fails as well as changed bytes. One name is expected, so the unspecified order of
    // directory_iterator does not matter.
    void ExpectSentinelUntouched() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sentinel)) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"SECRET.TXT"});
        std::ifstream in(sentinel / "SECRET.TXT");
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "secret");
        EXPECT_TRUE(fs::is_directory(base / "drive"));
        // The two entries are the drive and the sentinel. A third would be something made one
        // level above the drive's root.
        EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 2);
    }
};

// Each path goes through open, create, delete, make directory, change directory and execute. Calls
// may succeed, since a path may resolve to something inside the drive; only the effect outside is
// judged.
TEST_P(HostConfinement, NoHostilePathReadsOrChangesAnythingOutside) {
    std::string absolute = (sentinel / "SECRET.TXT").string();
    const std::string hostile[] = {
        "..\\..\\SENTINEL\\SECRET.TXT",
        "\\..\\SENTINEL\\SECRET.TXT",
        "C:\\..\\..\\SENTINEL\\SECRET.TXT",
        "../../sentinel/secret.txt",
        absolute,
        "LINK\\SECRET.TXT",
        "FILELINK",
        "NEWLINK",
        "LINK\\NEW.TXT",
        "C:..\\SENTINEL",
        "..\\..",
        "LINK",
    };
    EmulatedPc pc(Config());
    for (const auto& path : hostile) {
        SCOPED_TRACE(path);
        DosResult open = pc.DosOpen(path.c_str(), 2);
        if (!open.carry) {
            // Zeroed and larger than the six bytes of "secret", so one read would bring in the
            // whole text if the handle led to the sentinel file.
            char buffer[16] = {};
            DosResult r = pc.DosRead(open.ax, buffer, sizeof buffer);
            EXPECT_EQ(std::string(buffer, r.ax).find("secret"), std::string::npos);
            pc.DosWrite(open.ax, "changed", 7);
            pc.DosClose(open.ax);
        }
        DosResult made = pc.DosCreate(path.c_str(), 0x20);
        if (!made.carry) {
            pc.DosWrite(made.ax, "made", 4);
            pc.DosClose(made.ax);
        }
        // Results are ignored from here on. Deleting first frees a name the create above may have
        // taken, so that making a directory gets its turn at it.
        pc.DosDelete(path.c_str());
        pc.DosMakeDirectory(path.c_str());
        // If the change of directory works, a relative create shows where it led: X.TXT would
        // appear in the sentinel's listing. Going back to the root lets the next relative path
        // start from there.
        if (!pc.DosChangeDirectory(path.c_str()).carry) {
            DosResult inside = pc.DosCreate("X.TXT", 0);
            if (!inside.carry) pc.DosClose(inside.ax);
            pc.DosChangeDirectory("C:\\");
        }
        pc.DosExecute(path.c_str(), reinterpret_cast<const uint8_t*>("\0\r"));
        // Checked after each path, while SCOPED_TRACE still names the one responsible.
        ExpectSentinelUntouched();
    }
    // The same targets again through the shell, which does its own wildcard, copy and program
    // lookup, on the machine the direct calls have already used.
    for (const char* command :
         {"COPY LINK\\*.* C:\\", "COPY FILELINK COPIED.TXT", "COPY C:\\..\\..\\SENTINEL\\*.*",
          "COPY README.TXT ..\\..\\SENTINEL\\SECRET.TXT", "COPY README.TXT LINK",
          "COPY README.TXT NEWLINK", "CD LINK", "LINK\\SECRET", "DIR LINK"}) {
        SCOPED_TRACE(command);
        Shell(pc, command);
        ExpectSentinelUntouched();
    }
    // The link that stays inside works like the directory it names.
    DosResult r = pc.DosCreate("C:\\INSIDE\\OK.TXT", 0);
    ASSERT_FALSE(r.carry);
    pc.DosClose(r.ax);
    // Looked up under the link's target, which proves the file landed in the real directory.
    EXPECT_TRUE(fs::exists(drive / "games" / "OK.TXT"));
}

TEST_P(HostConfinement, HostNamesAreFoundCaseInsensitivelyAndCreatedInUpperCase) {
    EmulatedPc pc(Config());
    DosResult r = pc.DosOpen("readme.TXT", 0);
    ASSERT_FALSE(r.carry);
    char buffer[8] = {};
    // Eight bytes are asked for, and the count is the six that "readme" holds.
    EXPECT_EQ(pc.DosRead(r.ax, buffer, 8).ax, 6);
    pc.DosClose(r.ax);

    EXPECT_FALSE(pc.DosMakeDirectory("vt3").carry);
    EXPECT_TRUE(fs::is_directory(drive / "VT3"));
    EXPECT_FALSE(pc.DosChangeDirectory("GAMES").carry);  // the host's "games"
    r = pc.DosCreate("vx3.dat", 0x20);
    ASSERT_FALSE(r.carry);
    pc.DosClose(r.ax);
    // The existing directory keeps its lower-case host name, while the new file inside it gets
    // upper case.
    EXPECT_TRUE(fs::exists(drive / "games" / "VX3.DAT"));

    // A host name that is no 8.3 name is not seen at all, nor its cut form.
    auto volume = Host(drive);
    std::vector<std::string> names;
    for (const auto& e : volume->Entries("\\")) names.push_back(e.name);
    // LINK, FILELINK and NEWLINK lead outside and are missing here, while INSIDE is listed like a
    // directory of the drive.
    EXPECT_EQ(names, (std::vector<std::string>{"GAMES", "INSIDE", "README.TXT", "VT3"}));
    // The first eight characters of the long name are "a long h", so this is the form a plain cut
    // would give.
    EXPECT_EQ(pc.DosOpen("A LONG H.TXT", 0).ax, 2);
}

// Another spelling of the source as the target: a case, a detour through a
// directory, a link inside the drive, or a second drive on the same host
// directory. Creating the target would empty the source.
TEST_P(HostConfinement, CopyOntoItselfUnderAnotherNameLeavesTheFile) {
    fs::create_symlink(drive / "Readme.txt", drive / "ALIAS.TXT");
    PcConfig config = Config();
    config.drives['D'] = Host(drive);
    // E is the directory that INSIDE links to, so copying E:*.* to C:\INSIDE makes VX3.DAT meet
    // itself by two different routes.
    config.drives['E'] = Host(drive / "games");
    for (const char* command :
         {"COPY README.TXT readme.txt", "COPY C:README.TXT C:\\GAMES\\..\\README.TXT",
          "COPY README.TXT ALIAS.TXT", "COPY ALIAS.TXT README.TXT", "COPY C:\\README.TXT D:\\",
          "COPY D:README.TXT C:README.TXT", "COPY C:\\GAMES\\VX3.DAT E:\\", "COPY E:*.* C:\\INSIDE",
          "COPY *.TXT D:"}) {
        SCOPED_TRACE(command);
        // Both files are written anew each round, so damage done by one command is not blamed on
        // the next.
        std::ofstream(drive / "Readme.txt") << "readme";
        std::ofstream(drive / "games" / "VX3.DAT") << "EGA";
        // A new machine per command starts with a new screen; otherwise the message from an
        // earlier command could satisfy the search below.
        EmulatedPc pc(config);
        Shell(pc, command);
        EXPECT_NE(ScreenText(pc).find("File cannot be copied onto itself"), std::string::npos)
            << ScreenText(pc);
        std::ifstream readme(drive / "Readme.txt"), data(drive / "games" / "VX3.DAT");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(readme), {}), "readme");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(data), {}), "EGA");
    }
}

TEST_P(HostConfinement, HostFailuresAndInjectedFaults) {
    auto volume = Host(drive);
    volume->PutFile("\\GAMES\\VX3.DAT", "EGA");
    fs::permissions(drive / "games" / "VX3.DAT", fs::perms::owner_read | fs::perms::group_read);
    PcConfig config = Config();
    // The machine must use this very volume object, because the capacity and read-only settings
    // below are made on it while the machine runs.
    config.drives['C'] = volume;
    EmulatedPc pc(config);
    // A host file without write permission is a read-only file, also for root.
    EXPECT_EQ(pc.DosCreate("\\GAMES\\VX3.DAT", 0).ax, 5);
    EXPECT_EQ(pc.DosOpen("\\GAMES\\VX3.DAT", 1).ax, 5);
    EXPECT_FALSE(pc.DosOpen("\\GAMES\\VX3.DAT", 0).carry);

    // The limit counts from this call: files already on the drive do not use it up. Of the ten
    // bytes written five fit, and DOS reports that as a short count with carry clear, not as an
    // error.
    volume->SetCapacity(5);
    DosResult f = pc.DosCreate("BIG", 0);
    ASSERT_FALSE(f.carry);
    DosResult w = pc.DosWrite(f.ax, "0123456789", 10);
    EXPECT_FALSE(w.carry);
    EXPECT_EQ(w.ax, 5);
    pc.DosClose(f.ax);
    EXPECT_EQ(fs::file_size(drive / "BIG"), 5u);

    volume->SetReadOnlyVolume(true);
    EXPECT_EQ(pc.DosCreate("NEW", 0).ax, 5);
    EXPECT_EQ(pc.DosMakeDirectory("NEWDIR").ax, 5);
    // BIG was written just above, so the refusal comes from the volume's setting and not from the
    // file's permissions.
    EXPECT_EQ(pc.DosDelete("BIG").ax, 5);
    EXPECT_FALSE(fs::exists(drive / "NEW"));
}

// The host changes under a running PC: what was checked before is checked
// again at every use, and a failed copy leaves nothing half written.
TEST_P(HostConfinement, LinksMadeDuringTheRunAndFailedCopies) {
    EmulatedPc pc(Config());
    // The directory is made current while it is still real. After the rename and the new link, the
    // same DOS path leads to the sentinel, so the relative X.TXT tests the stored current
    // directory.
    ASSERT_FALSE(pc.DosChangeDirectory("GAMES").carry);
    fs::rename(drive / "games", drive / "moved");
    fs::create_directory_symlink(sentinel, drive / "games");
    // This link leads above the drive, from where the sentinel is reached through ordinary
    // directories.
    fs::create_directory_symlink(base, drive / "UP");
    for (const char* path :
         {"X.TXT", "\\GAMES\\SECRET.TXT", "\\UP\\SENTINEL\\SECRET.TXT", "\\UP\\Y.TXT"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(pc.DosCreate(path, 0).carry);
        EXPECT_TRUE(pc.DosOpen(path, 2).carry);
        EXPECT_TRUE(pc.DosDelete(path).carry);
    }
    // Without a target COPY writes to the current directory, which is now the link leading out.
    Shell(pc, "COPY C:\\README.TXT");
    ExpectSentinelUntouched();
    EXPECT_FALSE(fs::exists(base / "Y.TXT"));

    auto volume = std::static_pointer_cast<Volume>(pc.config().drives.at('C'));
    ASSERT_FALSE(pc.DosChangeDirectory("C:\\").carry);
    for (uint8_t function : {static_cast<uint8_t>(0x40), static_cast<uint8_t>(0x3F)}) {
        SCOPED_TRACE(static_cast<int>(function));
        // Clears the previous round's fault, so that only one function fails at a time and each is
        // tested alone.
        volume->ClearFailures();
        volume->FailOperation(function, "", 5);
        Shell(pc, "COPY README.TXT MOVED\\COPY.TXT");
        EXPECT_FALSE(fs::exists(drive / "moved" / "COPY.TXT"));
    }
}

// DOS knows no links: deleting a name takes that name away, and the bytes
// another name holds stay.
TEST_P(HostConfinement, DeletingALinkKeepsTheFileItNames) {
    fs::create_symlink(drive / "Readme.txt", drive / "ALIAS.TXT");
    // The link names its own parent, so \GAMES\SELF\VX3.DAT and \GAMES\VX3.DAT are the same file.
    fs::create_symlink(drive / "games", drive / "games" / "SELF");
    std::ofstream(drive / "games" / "VX3.DAT") << "EGA";
    EmulatedPc pc(Config());
    EXPECT_FALSE(pc.DosDelete("ALIAS.TXT").carry);
    // symlink_status asks about the link itself; a plain exists would follow it and say nothing
    // about a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "ALIAS.TXT")));
    EXPECT_EQ(fs::file_size(drive / "Readme.txt"), 6u);
    // A link on the way is a directory like any other.
    EXPECT_FALSE(pc.DosDelete("\\GAMES\\SELF\\VX3.DAT").carry);
    EXPECT_FALSE(fs::exists(drive / "games" / "VX3.DAT"));
    // Only the last component is deleted, so the link passed on the way must survive.
    EXPECT_TRUE(fs::is_symlink(drive / "games" / "SELF"));
}

// What DOS refuses in a name never becomes a host name; an over-long one is
// cut to 8.3 as DOS cuts it.
TEST_P(HostConfinement, NamesDosRefusesMakeNoHostEntry) {
    EmulatedPc pc(Config());
    const std::string refused[] = {"A|B",
                                   "A<B",
                                   "A>B",
                                   "A\"B",
                                   "A\nB",
                                   "A\rB",
                                   "A:B",
                                   "A;B",
                                   "A=B",
                                   "A[B]",
                                   "A,B",
                                   "A.B.C",
                                   "...",
                                   "C:\\ \\X",
                                   "A*B.TXT",
                                   "A?.TXT",
                                   std::string("A\x01", 2)};
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(pc.DosCreate(name.c_str(), 0).carry);
        EXPECT_TRUE(pc.DosMakeDirectory(name.c_str()).carry);
        // In a command line , ; and = part words, * ? make a name, and a
        // carriage return ends the line.
        if (name.find_first_of(",;=*?\r") == std::string::npos)
            Shell(pc, "COPY README.TXT " + name);
    }
    // Eight of the 300 letters and three of the extension's four remain, giving LLLLLLLL.TEX.
    DosResult r = pc.DosCreate(std::string(300, 'L').append(".TEXT").c_str(), 0);
    ASSERT_FALSE(r.carry);
    pc.DosClose(r.ax);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drive)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // The exact listing is what catches a refused name that reached the host in some altered form.
    // Sorting is by byte value, which puts upper case before lower.
    EXPECT_EQ(names,
              (std::vector<std::string>{"FILELINK", "INSIDE", "LINK", "LLLLLLLL.TEX", "NEWLINK",
                                        "Readme.txt", "a long host name.txt", "games"}));
}

INSTANTIATE_TEST_SUITE_P(Resolution, HostConfinement,
                         ::testing::Values(BeneathWay::Kernel, BeneathWay::Walk),
                         [](const auto& info) {
                             return info.param == BeneathWay::Kernel ? "Openat2" : "Walk";
                         });

}  // namespace
