/*
 * Runs the whole of vt3 inside the test process without a terminal, feeds it keys from --keys and
 * judges it by what it leaves: the exit status, the text on stderr, the snapshots with their
 * index, the trace and the files on drive C. A test lays out directories under root, calls Run,
 * which refills errors, and then reads the results. The environment and the current directory
 * belong to the whole process, so a test that changes them for a run undoes that afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/ScreenText.h"
#include "host/Demo.h"
#include "host/HostMain.h"
#include "host/HostTestSupport.h"

namespace fs = std::filesystem;

namespace {

using HeadlessRun = HostRunTest;

// The keys pass the title, answer two questions with Y, choose drive C and accept the directory
// name with Enter, so the installation runs to its end unattended.
TEST_F(HeadlessRun, TheDemonstrationDiskInstallsAndLaunches) {
    fs::copy(FindDemoDisk(), root / "A");
    fs::create_directory(root / "C");
    const fs::path screens = root / "screens";
    ASSERT_EQ(Run({"--drive", "A=" + (root / "A").string(), "--floppy", "A=ready", "--drive",
                   "C=" + (root / "C").string(), "--start", "A:\\", "--headless", "--keys",
                   "xYYC<Enter>", "--screens", screens.string()}),
              5)
        << "installed, and the game not run for want of a display\n"
        << errors;

    const std::vector<std::string> index = Lines(Read(screens / "index.txt"));
    ASSERT_GE(index.size(), 6u);
    EXPECT_EQ(index[0], "001 key 78");
    EXPECT_EQ(index[1], "002 key 59");
    EXPECT_EQ(index[4], "005 key 0D");
    EXPECT_NE(Read(screens / "index.txt").find("command COPY A:*.EXE\n"), std::string::npos);
    EXPECT_NE(Read(screens / "index.txt").find("command VXRUN\n"), std::string::npos);
    char last[16];
    snprintf(last, sizeof last, "%03zu end", index.size());
    EXPECT_EQ(index.back(), last);

    // The title: the picture from VX3.SCR, the prompt over its bottom row.
    const std::string title = Read(FindDemoDisk() / "VX3.SCR");
    const std::string first = Read(screens / "001.bin");
    ASSERT_EQ(first.size(), static_cast<size_t>(ScreenBytes));
    const std::string prompt = "Press any key to continue";
    // A cell is two bytes, character then attribute, and a row is 160 bytes: byte 3894 is row 24,
    // column 27, the P of the prompt, and byte 3895 its attribute 07h. The prompt's 25 characters
    // fill columns 27 to 51.
    for (int i = 0; i < ScreenBytes; ++i) {
        const int row = i / 160, column = i % 160 / 2;
        if (row == 24 && column >= 27 && column < 52) {
            EXPECT_EQ(first[i], i % 2 ? '\x07' : prompt[column - 27]) << column;
        } else {
            // The picture starts after the file's first 7 bytes. ASSERT ends the test at the first
            // wrong byte instead of reporting thousands.
            ASSERT_EQ(first[i], title[7 + i]) << "cell " << i / 2;
        }
    }
    const std::vector<std::string> firstText = Lines(Read(screens / "001.txt"));
    ASSERT_EQ(firstText.size(), static_cast<size_t>(ScreenRows));
    // Each box character takes three bytes in UTF-8, so nine bytes are three cells.
    EXPECT_EQ(firstText[0].substr(0, 9), "╔══");
    EXPECT_NE(Read(screens / "002.txt").find("Do you wish to proceed with the installation? (Y/N)"),
              std::string::npos);

    // What the installer left on drive C.
    for (const char* name : {"VXRUN.COM", "VXSND.EXE", "VXGFX.EGA", "VXSPR.GPH", "VXMAP.DAT",
                             "VXFX.SND", "VX3.DOC", "VX3.SCR", "VX3.DAT"})
        EXPECT_TRUE(fs::exists(root / "C" / "VT3" / name)) << name;
    EXPECT_EQ(Read(root / "C" / "VT3" / "VXRUN.COM"), Read(root / "A" / "VXRUN.COM"));
    // The 27 bytes end with 1Ah, the DOS end-of-file mark; what may follow it is not compared.
    EXPECT_EQ(Read(root / "C" / "VT3.BAT").substr(0, 27), "ECHO OFF\r\nCD\\VT3\r\nVT3\r\nCD\\\x1A");
}

// The index without its snapshot numbers, from the line that starts with `from`.
std::vector<std::string> IndexFrom(const fs::path& screens, const std::string& from) {
    // An index line starts with a three-digit number and a blank, so substr(4) turns "003 key 47"
    // into "key 47". Once the first match is in, what is no longer empty and each later line is
    // kept; without a match the result is empty.
    std::vector<std::string> what;
    for (const std::string& line : Lines(Read(screens / "index.txt")))
        if (!what.empty() || line.substr(4) == from) what.push_back(line.substr(4));
    return what;
}

// The error beep of a rejected drive and the bell of a ninth character in
// the directory name stand in the index in order with the keys.
TEST_F(HeadlessRun, TheIndexListsTonesAndBellsInOrderWithTheKeys) {
    // The drive C of --demo is made under the cache directory; this puts it into the test's own,
    // where TempDir clears it away.
    setenv("XDG_CACHE_HOME", root.c_str(), 1);
    const fs::path screens = root / "screens";
    const int status = Run({"--demo", "--headless", "--dos-runner", "none", "--keys",
                            "xYYGCABCDEFGHI<Enter>", "--screens", screens.string()});
    // Undone before the ASSERT, which would return from the test and leave the variable set for
    // later ones.
    unsetenv("XDG_CACHE_HOME");
    ASSERT_EQ(status, 0) << errors;
    std::vector<std::string> index = IndexFrom(screens, "key 47");
    index.resize(16);
    const std::vector<std::string> expected = {
        "key 47", "tone 500 200", "tone 300 200", "key 43",     "key 41", "key 42",
        "key 43", "key 44",       "key 45",       "key 46",     "key 47", "key 48",
        "key 49", "bell",         "key 0D",       "command C:",
    };
    EXPECT_EQ(index, expected);
}

// A command handed to a DOS program that COMSPEC names is listed as well.
TEST_F(HeadlessRun, TheIndexListsCommandsHandedToADosInterpreter) {
    // An installed game: with VX3.DAT beside VX3.SCR the run goes from the title straight to
    // VXRUN, so one key is enough.
    fs::create_directories(root / "C" / "VT3");
    fs::copy(FindDemoDisk() / "VX3.SCR", root / "C" / "VT3" / "VX3.SCR");
    std::ofstream(root / "C" / "VT3" / "VX3.DAT", std::ios::binary) << "EGA\r\n 0 \r\n";
    // CD 20 is INT 20h, which ends a DOS program: a .COM file that does nothing but exit.
    std::ofstream(root / "C" / "SHELL.COM", std::ios::binary) << "\xCD\x20";
    const fs::path screens = root / "screens";
    ASSERT_EQ(Run({"--drive", "C=" + (root / "C").string(), "--start", "C:\\VT3", "--env",
                   "COMSPEC=C:\\SHELL.COM", "--headless", "--dos-runner", "none", "--keys", "x",
                   "--screens", screens.string()}),
              0)
        << errors;
    EXPECT_EQ(IndexFrom(screens, "key 78"),
              (std::vector<std::string>{"key 78", "command VXRUN", "end"}));
}

// The trace is written beside the run: the calls a port must answer alike,
// in the order the program makes them, from start-up to the end.
TEST_F(HeadlessRun, TheTraceHoldsEachDosAndBiosCallInOrder) {
    fs::copy(FindDemoDisk(), root / "A");
    fs::create_directory(root / "C");
    const fs::path trace = root / "trace.txt";
    ASSERT_EQ(Run({"--drive", "A=" + (root / "A").string(), "--floppy", "A=ready", "--drive",
                   "C=" + (root / "C").string(), "--start", "A:\\", "--headless", "--keys",
                   "xYYC<Enter>", "--dos-runner", "none", "--trace", trace.string()}),
              0)
        << errors;
    const std::vector<std::string> lines = Lines(Read(trace));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "int12 -> AX=0280h");
    // AH=00h ends the program and does not return, so its line has no result.
    EXPECT_EQ(lines.back(), "int21 AH=00h");
    // Other calls may stand between these. CF=1 marks calls that must fail: VX3.DAT is not found
    // (error 2), and the search for C:TEST finds nothing (12h, no more files) before AH=5Bh
    // creates it. VX3.SCR and C:TEST both get handle 5, so the first must be closed before the
    // second is made.
    const std::vector<std::string> expected = {
        "int21 AH=4Ah ES=0800h BX=0BB0h -> CF=0 AX=0800h",
        "int21 AH=3Dh AL=00h DS:DX=\"VX3.SCR\" -> CF=0 AX=0005h",
        "int21 AH=3Fh BX=0005h CX=0007h -> CF=0 AX=0007h",
        "int21 AH=06h DL=FFh -> ZF=0 AL=78h",
        "int21 AH=3Dh AL=40h DS:DX=\"VX3.DAT\" -> CF=1 AX=0002h",
        "int21 AH=4Eh CX=0016h DS:DX=\"C:TEST\" -> CF=1 AX=0012h",
        "int21 AH=5Bh CX=0020h DS:DX=\"C:TEST\" -> CF=0 AX=0005h",
        "int21 AH=39h DS:DX=\"VT3\" -> CF=0 AX=0000h",
        "int21 AX=4B00h DS:DX=\"Z:\\COMMAND.COM\" tail=\"/C COPY A:*.EXE\" -> CF=0 AX=0000h",
        "int21 AX=4B00h DS:DX=\"Z:\\COMMAND.COM\" tail=\"/C VXRUN\" -> CF=0 AX=0000h",
    };
    auto at = lines.begin();
    for (const std::string& call : expected) {
        // The search goes on from the last match, which is what checks the order. A match is not
        // stepped over, so this relies on the expected lines all being different.
        at = std::find(at, lines.end(), call);
        ASSERT_NE(at, lines.end()) << "not found in order: " << call;
    }
}

// After x and Y the program asks a question and no key is left: two key snapshots and the end make
// three, the last showing the open question.
TEST_F(HeadlessRun, KeysRunningOutStopsWithThreeAndAFinalSnapshot) {
    setenv("XDG_CACHE_HOME", root.c_str(), 1);
    const fs::path screens = root / "screens";
    EXPECT_EQ(Run({"--demo", "--headless", "--keys", "xY", "--screens", screens.string()}), 3);
    unsetenv("XDG_CACHE_HOME");
    EXPECT_NE(errors.find("keys ran out"), std::string::npos);
    EXPECT_NE(errors.find("drive C is " + root.string()), std::string::npos) << errors;
    const std::vector<std::string> index = Lines(Read(screens / "index.txt"));
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[2], "003 end");
    EXPECT_NE(Read(screens / "003.txt").find("Is this correct? (Y/N)"), std::string::npos);
}

TEST_F(HeadlessRun, HostInputsThatCannotServeAreRefusedBeforeTheRun) {
    fs::create_directory(root / "hd");
    fs::create_directory(root / "q\"uote");
    // This lies beside hd, which is drive C: C:\..\Q would reach it if .. could climb above the
    // drive's root.
    fs::create_directory(root / "q");
    std::ofstream(root / "file") << "in the way";
    // A dangling link: writing the trace through it would create planted in q, which must still be
    // empty at the end.
    fs::create_symlink(root / "q" / "planted", root / "link");
    // Opening a FIFO to write waits for a reader, so a run that opened it before looking at its
    // type could hang the test.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string named;
    } cases[] = {
        {{"--screens", (root / "file").string()},
         2,
         "--screens: cannot write snapshots into " + (root / "file").string() +
             ": Not a directory"},
        {{"--trace", (root / "file" / "trace.txt").string()}, 2, "--trace: cannot write"},
        {{"--trace", (root / "link").string()},
         2,
         "--trace: " + (root / "link").string() + " is a symbolic link"},
        {{"--trace", (root / "fifo").string()},
         2,
         "--trace: " + (root / "fifo").string() + " is not a regular file"},
        {{"--start", "C:\\NOPE"}, 2, "--start: no such directory"},
        {{"--start", "C:\\..\\Q"}, 2, "--start: no such directory"},
        {{"--drive", "D=" + (root / "q\"uote").string(), "--dos-runner", "true"},
         2,
         "--drive: drive D cannot be handed to the DOS runner: its directory "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--drive", "C=" + (root / "hd").string(), "--headless",
                                         "--keys", "x"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), c.status) << c.named;
        EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    }
    EXPECT_TRUE(fs::is_empty(root / "hd"));
    EXPECT_TRUE(fs::is_empty(root / "q"));
}

// --screens writes only into a directory of the user's that no one else can
// write to, never over an earlier run's snapshots, and makes every file new:
// a link or a FIFO planted under one of its names is refused, never followed
// or opened. What can be seen at the start is refused there (status 2).
TEST_F(HeadlessRun, SnapshotsGoOnlyIntoAPrivateDirectoryAndNeverOverAnything) {
    const fs::path outside = root / "outside";
    fs::create_directory(outside);
    const struct {
        const char* name;
        std::function<bool(const fs::path&)> prepare;  // false: the case cannot be made here
        const char* said;                              // empty: the run goes through
        int status;
    } cases[] = {
        {"another user's", [](const fs::path& d) { return chown(d.c_str(), 65534, 65534) == 0; },
         " is not your own directory (its owner is 65534)", 2},
        {"another user's link to one of the user's",
         [&](const fs::path& d) {
             // The link belongs to the other user but the directory behind it to the user, so the
             // owner of the link itself must be looked at. lchown changes the link; chown would
             // change mine.
             fs::remove(d);
             fs::create_directory(outside / "mine");
             fs::create_directory_symlink(outside / "mine", d);
             return lchown(d.c_str(), 65534, 65534) == 0;
         },
         " is not your own directory (its owner is 65534)", 2},
        {"writable by all", [](const fs::path& d) { return chmod(d.c_str(), 0777) == 0; },
         "--screens: others can write to ", 2},
        {"an earlier set",
         [](const fs::path& d) { return std::ofstream(d / "index.txt") << "001 end\n", true; },
         " already holds snapshots (index.txt); give a new or empty directory, or remove them "
         "first",
         2},
        {"a dangling link as index.txt",
         [&](const fs::path& d) {
             // Asking whether the target exists says no here, yet the name is taken; the check
             // must look at the link itself.
             fs::create_symlink(outside / "index.txt", d / "index.txt");
             return true;
         },
         " already holds snapshots (index.txt)", 2},
        {"a FIFO as index.html",
         [](const fs::path& d) { return mkfifo((d / "index.html").c_str(), 0600) == 0; },
         " already holds snapshots (index.html)", 2},
        {"a FIFO as 001.txt",
         [](const fs::path& d) { return mkfifo((d / "001.txt").c_str(), 0600) == 0; },
         " already holds snapshots (001.txt)", 2},
        {"a dangling link as 002.png",
         [&](const fs::path& d) {
             // Unlike 001.txt, this name is not noticed at the start, so the run begins and stops
             // with 1 at its second snapshot. The two keys and the end give three snapshots, so
             // 003.bin is met as well.
             fs::create_symlink(outside / "002.png", d / "002.png");
             return true;
         },
         "cannot write snapshot 002: a name of it is taken in ", 1},
        {"a FIFO as 003.bin",
         [](const fs::path& d) { return mkfifo((d / "003.bin").c_str(), 0600) == 0; },
         "cannot write snapshot 003: a name of it is taken in ", 1},
        {"an empty one of the user's",
         [](const fs::path& d) { return chmod(d.c_str(), 0755) == 0; }, "", 3},
    };
    fs::create_directory(root / "hd");
    for (const auto& c : cases) {
        const fs::path screens = root / "screens";
        // On a link, remove_all removes only the link, so outside/mine is cleared separately at
        // the end of the loop.
        fs::remove_all(screens);
        fs::create_directory(screens);
        // Giving a file to another user takes privileges; without them the ownership cases are
        // passed over, not failed.
        if (!c.prepare(screens)) continue;
        const int status = Run({"--drive", "C=" + (root / "hd").string(), "--headless", "--keys",
                                "xx", "--screens", screens.string()});
        EXPECT_EQ(status, c.status) << c.name << ": " << errors;
        // An empty said is found in any text, so the last case checks the status alone: 3, the
        // keys ran out.
        EXPECT_NE(errors.find(c.said), std::string::npos) << c.name << ": " << errors;
        // The link case may leave mine behind even when it is passed over, since continue skips
        // the removal below; it must then be empty.
        EXPECT_TRUE(fs::is_empty(outside) || fs::is_empty(outside / "mine")) << c.name;
        fs::remove_all(outside / "mine");
    }
}

TEST_F(HeadlessRun, NoOptionMeansTheCurrentDirectoryAsDriveC) {
    const fs::path before = fs::current_path();
    fs::current_path(root);
    // No game here: refused with the commands that help, nothing made.
    EXPECT_EQ(Run({"--headless", "--keys", "x"}), 2);
    EXPECT_NE(errors.find("vt3: no game here"), std::string::npos) << errors;
    EXPECT_TRUE(fs::is_empty(root));
    // Its record, in any case of letters, is the game: the launcher road.
    std::ofstream(root / "vx3.dat") << "";
    const int status = Run({"--headless", "--keys", "x"});
    fs::current_path(before);
    EXPECT_NE(status, 2) << errors;
    EXPECT_EQ(errors.find("no game here"), std::string::npos) << errors;
}

TEST_F(HeadlessRun, WithoutATerminalOnlyAHeadlessRunGoesOn) {
    // With a terminal the run would not have to stop, so this can be tested only without one.
    if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO)) GTEST_SKIP() << "run from a terminal";
    EXPECT_EQ(Run({"--drive", "C=" + root.string()}), 1);
    EXPECT_NE(errors.find("--headless"), std::string::npos) << errors;
}

}  // namespace
