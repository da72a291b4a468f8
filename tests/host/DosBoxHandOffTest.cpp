// The DOSBox hand-off: the engine auto picks, the batch file and command line
// DOSBox is given, and whole headless runs against a stand-in "dosbox" that
// records what it was given and ends as each case needs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emu/DosFixture.h"
#include "emu/dos/hostdir/HostVolume.h"
#include "frontend/DosBoxHandOff.h"
#include "host/Demo.h"
#include "host/DosEngine.h"
#include "host/HostMain.h"
#include "host/HostSession.h"
#include "host/HostTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A developer's display must not send the other host tests to DOSBox.
const bool NoDisplay = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    return true;
}();

std::vector<std::string> Split(const std::string& text, const std::string& end) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size())
        parts.push_back(text.substr(from, at - from));
    return parts;
}

TEST(DosBoxHandOff, MountsQuotedPercentDoubledAndTheScreenPutBackJustBeforeTheProgram) {
    DosProgramRequest request;
    request.drive = 'C';
    request.directory = "\\100%";
    request.program = "C:\\100%\\VXRUN.COM";
    request.arguments = "/FAST 50%";
    request.mounts = {{'A', "/tmp/disk a"}, {'C', "/tmp/p%PATH%q"}, {'Y', "/y"}, {'Z', "/z"}};
    const DosBoxHandOff handOff = MakeDosBoxHandOff(request, "/tmp/own 1%", true);
    EXPECT_EQ(handOff.privateDrive, 'X');
    const std::vector<std::string> arguments = {
        "-noautoexec", "-c", "mount X \"/tmp/own 1%%\"", "-c", "X:\\VT3RUN.BAT", "-c", "exit"};
    EXPECT_EQ(handOff.arguments, arguments);
    const std::vector<std::string> batch = {"@echo off",
                                            "mount A \"/tmp/disk a\" -t floppy",
                                            "mount C \"/tmp/p%%PATH%%q\"",
                                            "mount Y \"/y\"",
                                            "C:",
                                            "cd \\100%%",
                                            "echo started>X:\\STARTED.TXT",
                                            "X:\\SCREEN.COM X:\\SCREEN.BIN",
                                            "C:\\100%%\\VXRUN.COM /FAST 50%%",
                                            "if errorlevel 1 goto failed",
                                            "echo ok>X:\\STATUS.TXT",
                                            "exit",
                                            ":failed",
                                            "echo error>X:\\STATUS.TXT",
                                            "exit"};
    EXPECT_EQ(Split(handOff.batch, "\r\n"), batch);

    // A DOSBox in a page stops answering once it exits: it is left at its
    // prompt with the status written, and its autoexec has no exit.
    const DosBoxHandOff staying = MakeDosBoxHandOff(request, "/tmp/own 1%", true, false);
    EXPECT_EQ(staying.commands,
              (std::vector<std::string>{"mount X \"/tmp/own 1%%\"", "X:\\VT3RUN.BAT"}));
    std::vector<std::string> stayingBatch = batch;
    stayingBatch[11] = "goto end";
    stayingBatch[14] = ":end";
    EXPECT_EQ(Split(staying.batch, "\r\n"), stayingBatch);

    // Without the helper the program is the line after the marker.
    const auto plain = Split(MakeDosBoxHandOff(request, "/o", false).batch, "\r\n");
    EXPECT_EQ(plain[7], "C:\\100%%\\VXRUN.COM /FAST 50%%");

    for (const char* directory : {"/tmp/q\"u", "/tmp/n\nxyz"}) {
        request.mounts = {{'C', directory}};
        EXPECT_THROW(MakeDosBoxHandOff(request, "/o", true), std::invalid_argument) << directory;
        request.mounts = {{'C', "/c"}};
        EXPECT_THROW(MakeDosBoxHandOff(request, directory, true), std::invalid_argument);
    }
}

// Image drives go in with imgmount: a diskette image as a floppy, a hard
// disk's with its geometry from its size; the private drive keeps off them.
TEST(DosBoxHandOff, MountsImageDrivesWithImgmount) {
    const fs::path hd = fs::temp_directory_path() / "vt3-handoff-hd.img";
    std::ofstream(hd, std::ios::binary)
        .write(std::string(3 * 512 * 63 * 16, '\0').data(), 3 * 512 * 63 * 16);
    DosProgramRequest request;
    request.drive = 'C';
    request.directory = "\\VT3";
    request.program = "C:\\VT3\\VXRUN.COM";
    request.mounts = {{'C', "/hd"}};
    request.images = {{'A', "/tmp/disk 100%.img", true}, {'Y', hd.string(), false}};
    const DosBoxHandOff handOff = MakeDosBoxHandOff(request, "/o", false);
    fs::remove(hd);
    EXPECT_EQ(handOff.privateDrive, 'X');
    const auto lines = Split(handOff.batch, "\r\n");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "mount C \"/hd\"");
    EXPECT_EQ(lines[2], "imgmount A \"/tmp/disk 100%%.img\" -t floppy");
    EXPECT_EQ(lines[3], "imgmount Y \"" + hd.string() + "\" -t hdd -size 512,63,16,3");
    EXPECT_EQ(lines[4], "C:");
    request.images = {{'A', "/tmp/q\"u.img", true}};
    EXPECT_THROW(MakeDosBoxHandOff(request, "/o", false), std::invalid_argument);
}

// A temporary directory with a stand-in "dosbox" on PATH. The stand-in
// writes its arguments into args (one a line), copies the batch file and the
// saved screen out of vt3's private directory, and then does what STANDIN
// says: ok, error (the program's error code), early (ends before the
// program), status N, kill, or sleep.
struct StandIn : ::testing::Test {
    fs::path root;
    std::string oldPath;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vt3-standin-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "bin");
        fs::create_directories(root / "rec");
        std::ofstream(root / "bin" / "dosbox") << R"SH(#!/bin/sh
rec=$(dirname "$0")/../rec
printf '%s\n' "$@" > "$rec/args"
own=$(printf '%s' "$3" | sed 's/^mount . "\(.*\)"$/\1/')
echo "$own" > "$rec/own"
cp "$own/VT3RUN.BAT" "$rec/" 2>/dev/null
cp "$own/SCREEN.BIN" "$rec/" 2>/dev/null
echo "$SDL_VIDEODRIVER" > "$rec/driver"
echo "DOSBox stand-in"
case "$STANDIN" in
ok) echo started > "$own/STARTED.TXT"; echo ok > "$own/STATUS.TXT" ;;
error) echo started > "$own/STARTED.TXT"; echo error > "$own/STATUS.TXT" ;;
early) ;;
status) exit 3 ;;
kill) kill -9 $$ ;;
sleep) exec sleep 20 ;;
esac
exit 0
)SH";
        chmod((root / "bin" / "dosbox").c_str(), 0755);
        oldPath = getenv("PATH");
        setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The stand-in's record lies outside its drives, where Landlock would
        // keep it from writing; the DOSBox tests run it under Landlock.
        setenv("VT3_NO_LANDLOCK", "1", 1);
    }
    void TearDown() override {
        unsetenv("VT3_NO_LANDLOCK");
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("XDG_CACHE_HOME");
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("STANDIN");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A headless installation of the demonstration disk, which then starts
    // the game; the summary comes back in `errors`.
    int Install(const std::string& how, std::vector<std::string> extra = {}) {
        fs::remove_all(root / "A");
        fs::remove_all(root / "C");
        fs::remove_all(root / "screens");
        fs::copy(FindDemoDisk(), root / "A");
        fs::create_directory(root / "C");
        setenv("STANDIN", how.c_str(), 1);
        std::vector<std::string> args = {"--drive",
                                         "A=" + (root / "A").string(),
                                         "--floppy",
                                         "A=ready",
                                         "--drive",
                                         "C=" + (root / "C").string(),
                                         "--start",
                                         "A:\\",
                                         "--headless",
                                         "--keys",
                                         "xYYC<Enter>",
                                         "--screens",
                                         (root / "screens").string()};
        // A drive C of the case's own takes the place of the fixture's.
        for (size_t i = 0; i + 1 < extra.size(); ++i)
            if (extra[i] == "--drive" && extra[i + 1].compare(0, 2, "C=") == 0)
                args.erase(args.begin() + 4, args.begin() + 6);
        args.insert(args.end(), extra.begin(), extra.end());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunHost(args);
        testing::internal::GetCapturedStdout();
        errors = testing::internal::GetCapturedStderr();
        return status;
    }
    std::string errors;
    // The DOSBox log the summary names, which must lie in $XDG_CACHE_HOME/vt3.
    fs::path Log() const {
        const std::string mark = "vt3: DOSBox's log: ";
        const size_t at = errors.find(mark);
        if (at == std::string::npos) return {};
        const fs::path log =
            errors.substr(at + mark.size(), errors.find('\n', at) - at - mark.size());
        EXPECT_EQ(log.parent_path(), root / "cache" / "vt3");
        return log;
    }
};

TEST_F(StandIn, AutoHandsTheGameToDosBoxWithTheLaunchersScreen) {
    ASSERT_EQ(Install("ok"), 0) << errors;
    const std::string root_ = root.string();
    std::string own = Read(root / "rec" / "own");
    own.pop_back();
    EXPECT_EQ(Read(root / "rec" / "args"),
              "-noautoexec\n-c\nmount Y \"" + own + "\"\n-c\nY:\\VT3RUN.BAT\n-c\nexit\n");
    const std::vector<std::string> batch = Split(Read(root / "rec" / "VT3RUN.BAT"), "\r\n");
    ASSERT_GE(batch.size(), 9u);
    EXPECT_EQ(batch[1], "mount A \"" + root_ + "/A\" -t floppy");
    EXPECT_EQ(batch[2], "mount C \"" + root_ + "/C\"");
    EXPECT_EQ(batch[3], "C:");
    EXPECT_EQ(batch[4], "cd \\VT3");
    EXPECT_EQ(batch[6], "Y:\\SCREEN.COM Y:\\SCREEN.BIN");
    EXPECT_EQ(batch[7], "C:\\VT3\\VXRUN.COM");
    // The private directory is gone, DOSBox's output is in the log.
    EXPECT_FALSE(fs::exists(own));
    EXPECT_NE(Read(Log()).find("DOSBox stand-in"), std::string::npos) << errors;
    EXPECT_EQ(Read(root / "rec" / "driver"), "dummy\n") << "the user's own driver";

    // The saved screen is the one of the snapshot taken as the game's command
    // was handed over, with mode 3 and the hidden cursor after it.
    std::string number;
    for (const std::string& line : Split(Read(root / "screens" / "index.txt"), "\n"))
        if (line.substr(3) == " command VXRUN") number = line.substr(0, 3);
    ASSERT_FALSE(number.empty());
    const std::string screen = Read(root / "rec" / "SCREEN.BIN");
    ASSERT_EQ(screen.size(), 4005u);
    EXPECT_EQ(screen.substr(0, 4000), Read(root / "screens" / (number + ".bin")));
    EXPECT_NE(Read(root / "screens" / (number + ".txt")).find("Loading Program -- Please wait"),
              std::string::npos);
    EXPECT_EQ(screen[4000], 3);
    EXPECT_EQ(screen.substr(4003), std::string("\x0F\x00", 2)) << "the hidden cursor's lines";

    EXPECT_NE(errors.find("vt3: C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and ended normally.\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("vt3: The game is installed in C:\\VT3, which is " + root_ + "/C/VT3."),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(" --drive C=" + root_ + "/C --start 'C:\\VT3'\n"), std::string::npos)
        << errors;
}

TEST_F(StandIn, EveryWayTheEngineFailsIsNamedInTheSummary) {
    const struct {
        const char* how;
        std::vector<std::string> extra;
        const char* said;
    } cases[] = {
        {"error",
         {},
         "C:\\VT3\\VXRUN.COM ran in DOSBox (dosbox) and failed: it ended with an error code (1 or "
         "more)."},
        {"early", {}, "C:\\VT3\\VXRUN.COM failed: DOSBox ended before it started the program."},
        {"status", {}, "C:\\VT3\\VXRUN.COM failed: DOSBox failed with exit status 3."},
        {"kill", {}, "C:\\VT3\\VXRUN.COM failed: DOSBox was killed by signal 9 (Killed)."},
        {"sleep",
         {"--dos-timeout", "1"},
         "C:\\VT3\\VXRUN.COM failed: DOSBox was stopped after the time limit."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Install(c.how, c.extra), 5) << c.how;
        EXPECT_NE(errors.find(std::string("vt3: ") + c.said + "\n"), std::string::npos)
            << c.how << "\n"
            << errors;
        EXPECT_FALSE(Log().empty()) << c.how << "\n" << errors;
    }
    // An engine that is not there is refused before anything is made.
    EXPECT_EQ(Install("ok", {"--dos-runner", "dosbox-missing"}), 2);
    EXPECT_NE(errors.find("vt3: --dos-runner: no program dosbox-missing to run DOS programs with "
                          "(it is not on PATH)."),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(root / "screens"));
    // --dos-runner none says how to run it, and not running it is no failure.
    fs::remove(root / "rec" / "args");
    EXPECT_EQ(Install("ok", {"--dos-runner", "none"}), 0);
    EXPECT_NE(errors.find("vt3: C:\\VT3\\VXRUN.COM was not run: no DOS engine, --dos-runner "
                          "none.\nvt3: To run it in DOSBox, start vt3 the same way but without "
                          "--dos-runner none.\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(root / "rec" / "args"));
}

// Without a driver of the user's, DOSBox gets SDL's X11 one: a display that
// cannot be opened then stops it with its own words, which the summary
// quotes, where SDL would fall back to drawing text into the log.
TEST_F(StandIn, DosBoxGetsX11UnlessTheUserChoseAndItsOwnWordsWhenItGivesUp) {
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_STREQ(DosBoxVideoDriver(), "x11");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(DosBoxVideoDriver(), nullptr);
    fs::create_directories(root / "bin2");
    std::ofstream(root / "bin2" / "dosbox") << "#!/bin/sh\necho \"$SDL_VIDEODRIVER\" > "
                                               "\"$REC/driver\"\necho '---'\necho 'Exit to error: "
                                               "Can'\"'\"'t init SDL No available video device'\n";
    chmod((root / "bin2" / "dosbox").c_str(), 0755);
    setenv("REC", (root / "rec").c_str(), 1);
    setenv("PATH", ((root / "bin2").string() + ":" + oldPath).c_str(), 1);
    EXPECT_EQ(Install("ok"), 5);
    unsetenv("REC");
    EXPECT_EQ(Read(root / "rec" / "driver"), "dummy\n");
    EXPECT_NE(errors.find("vt3: C:\\VT3\\VXRUN.COM was not run: DOSBox stopped: \"Can't init SDL "
                          "No available video device\".\n"),
              std::string::npos)
        << errors;
}

// Each DOSBox run has a log of its own; the oldest go but for the last five.
TEST_F(StandIn, EachRunHasItsOwnLogAndOnlyTheLastFiveStay) {
    std::vector<fs::path> logs;
    for (int run = 0; run < 7; ++run) {
        ASSERT_EQ(Install("ok"), 0) << errors;
        logs.push_back(Log());
    }
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(root / "cache" / "vt3"))
        kept.push_back(entry.path());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, std::vector<fs::path>(logs.begin() + 2, logs.end()));
}

// The message the interpreter's screen shows when the engine fails: the
// launcher wipes its screen, so the interpreter is driven directly here.
TEST_F(StandIn, AFailingEngineLeavesADosStyleLineOnTheScreen) {
    fs::create_directories(root / "C");
    std::ofstream(root / "C" / "GAME.COM") << "x";
    EndSummary summary;
    HostSession session(nullptr, nullptr, ChooseDosEngine(std::nullopt), 0, summary);
    PcConfig config;
    config.drives['C'] = HostVolume::Create(root / "C");
    config.hooks = &session;
    EmulatedPc pc(config);
    session.Attach(pc);
    setenv("STANDIN", "kill", 1);
    Shell(pc, "GAME");
    EXPECT_NE(ScreenText(pc).find(
                  "C:\\GAME.COM did not finish: DOSBox was killed by signal 9 (Killed)\n"),
              std::string::npos)
        << ScreenText(pc);
    setenv("STANDIN", "ok", 1);
    Shell(pc, "GAME");
    EXPECT_EQ(ScreenText(pc).find("GAME.COM", ScreenText(pc).find("(Killed)")), std::string::npos)
        << ScreenText(pc);
}

// A name DOSBox would misread is refused before DOSBox or a user's runner is
// started: a drive's directory at the start (exit status 2), the private
// directory (from TMPDIR) when the game is handed over.
TEST_F(StandIn, NamesDosBoxWouldMisreadNeverReachTheRunner) {
    std::ofstream(root / "bin" / "my-runner")
        << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/../rec/args\"\n";
    chmod((root / "bin" / "my-runner").c_str(), 0755);
    fs::create_directories(root / "game");
    const fs::path control = root / "game\x01";
    const fs::path tooLong = root / std::string(238 - root.string().size(), 'd');
    fs::create_directories(control);
    fs::create_directories(tooLong);
    ASSERT_EQ(tooLong.string().size(), 239u);
    const struct {
        fs::path drive;
        std::string said;
    } drives[] = {
        {control, "its directory " + root.string() + "/game<01h> holds the control byte 01h"},
        {tooLong, "its directory " + tooLong.string() +
                      " is 239 bytes long; DOSBox mounts a directory of at most 238"},
    };
    for (const auto& d : drives)
        for (const char* runner : {"dosbox", "my-runner"}) {
            EXPECT_EQ(Install("ok", {"--drive", "C=" + d.drive.string(), "--dos-runner", runner}),
                      2);
            EXPECT_NE(
                errors.find("vt3: --drive: drive C cannot be handed to the DOS runner: " + d.said),
                std::string::npos)
                << runner << ": " << errors;
            EXPECT_FALSE(fs::exists(root / "rec" / "args")) << runner;
            EXPECT_TRUE(fs::is_empty(control) && fs::is_empty(root / "game"));
        }
    // Without a runner nothing is handed over, and the names are fine.
    EXPECT_EQ(Install("ok", {"--drive", "C=" + control.string(), "--dos-runner", "none"}), 0)
        << errors;

    const fs::path tmp = root / "tmp\x02";
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    const int status = Install("ok");
    unsetenv("TMPDIR");
    EXPECT_EQ(status, 5);
    EXPECT_NE(errors.find("vt3: C:\\VT3\\VXRUN.COM was not run: vt3's private directory for "
                          "DOSBox " +
                          root.string() + "/tmp<02h>/vt3-dosbox-"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("holds the control byte 02h, which DOSBox's batch reader drops (TMPDIR "
                          "chooses where it is made).\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(root / "rec" / "args"));
    EXPECT_TRUE(fs::is_empty(tmp)) << "the private directory was left behind";
}

// DOSBox cannot mount an image read-only: it is given a private copy of a
// read-only image, made before it starts and gone afterwards; a :rw image
// goes in itself. The stand-in writes into the image it was given.
TEST_F(StandIn, AReadOnlyImageReachesTheRunnerAsAPrivateCopy) {
    fs::copy_file(FindDemoImage(), root / "Y.IMG");
    const std::string before = Read(root / "Y.IMG");
    std::ofstream(root / "bin" / "my-runner")
        << "#!/bin/sh\nfor a; do case \"$a\" in imgmount*) f=${a#*\\\"}; f=${f%%\\\"*};"
           " echo \"$f\" >> \"$(dirname \"$0\")/../rec/images\"; echo x >> \"$f\";; esac; done\n";
    chmod((root / "bin" / "my-runner").c_str(), 0755);
    for (const char* runner : {"dosbox", "my-runner"})
        for (const bool rw : {false, true}) {
            fs::copy_file(FindDemoImage(), root / "Y.IMG", fs::copy_options::overwrite_existing);
            fs::remove(root / "rec" / "images");
            fs::remove(root / "rec" / "VT3RUN.BAT");
            const fs::path tmp = root / "tmp";
            fs::create_directories(tmp);
            setenv("TMPDIR", tmp.c_str(), 1);
            const int status =
                Install("ok", {"--drive", "Y=" + (root / "Y.IMG").string() + (rw ? ":rw" : ""),
                               "--dos-runner", runner});
            unsetenv("TMPDIR");
            EXPECT_EQ(status, 0) << errors;
            std::string given;
            if (std::string(runner) == "dosbox") {
                for (const std::string& line : Split(Read(root / "rec" / "VT3RUN.BAT"), "\r\n"))
                    if (line.compare(0, 11, "imgmount Y ") == 0)
                        given = line.substr(12, line.find('"', 12) - 12);
                const std::string own = Read(root / "rec" / "own");
                if (!given.empty()) std::ofstream(given, std::ios::app) << "x";
                EXPECT_EQ(given, rw ? (root / "Y.IMG").string()
                                    : own.substr(0, own.size() - 1) + "/DRIVE-Y.IMG");
            } else {
                given = Read(root / "rec" / "images");
                EXPECT_EQ(given.compare(0, tmp.string().size(), tmp.string()) == 0, !rw) << given;
            }
            EXPECT_EQ(Read(root / "Y.IMG") == before, !rw) << runner << (rw ? " :rw" : "");
            EXPECT_TRUE(fs::is_empty(tmp)) << runner;
            fs::remove_all(tmp);
        }
}

// The summary names a log only when one was written, and says why not.
TEST_F(StandIn, DosBoxsLogIsNamedOnlyWhenItWasWritten) {
    const fs::path cache = root / "cache" / "vt3";
    fs::create_directories(cache.parent_path());
    std::ofstream(cache) << "a file where the directory would be";
    EXPECT_EQ(Install("error"), 5);
    EXPECT_NE(errors.find("vt3: DOSBox's log was not written: cannot make the directory " +
                          cache.string() + ": Not a directory\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("DOSBox's log: "), std::string::npos) << errors;
    EXPECT_TRUE(fs::exists(root / "rec" / "args")) << "DOSBox ran all the same";
    fs::remove(cache);

    fs::remove(root / "rec" / "args");
    setenv("TMPDIR", (root / "missing").c_str(), 1);
    const int status = Install("error");
    unsetenv("TMPDIR");
    EXPECT_EQ(status, 5);
    EXPECT_NE(errors.find("vt3: C:\\VT3\\VXRUN.COM was not run: cannot make a private "
                          "directory for DOSBox in " +
                          (root / "missing").string() + ": No such file or directory.\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("DOSBox's log"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(root / "rec" / "args"));
}

TEST_F(StandIn, AutoPicksDosBoxOnlyWhereItIsInstalledAndCanShowItsWindow) {
    const std::string withDosBox = getenv("PATH");
    const struct {
        const char* setting;  // null: auto
        const char* path;     // null: with the stand-in
        const char* display;  // the variable set, or null
        DosEngine::Kind kind;
        const char* command;
    } cases[] = {
        {nullptr, nullptr, "SDL_VIDEODRIVER", DosEngine::Kind::DosBox, "dosbox"},
        {nullptr, nullptr, "DISPLAY", DosEngine::Kind::None, ""},  // one that cannot be opened
        {nullptr, nullptr, "WAYLAND_DISPLAY", DosEngine::Kind::None, ""},
        {nullptr, nullptr, nullptr, DosEngine::Kind::None, ""},
        {nullptr, "/nowhere", "DISPLAY", DosEngine::Kind::None, ""},
        {"none", nullptr, "DISPLAY", DosEngine::Kind::None, ""},
        {"dosbox -conf my.conf", "/nowhere", nullptr, DosEngine::Kind::DosBox,
         "dosbox -conf my.conf"},
        {"/opt/dosbox-x/bin/dosbox-x", nullptr, nullptr, DosEngine::Kind::DosBox,
         "/opt/dosbox-x/bin/dosbox-x"},
        {"my-runner --fast", nullptr, nullptr, DosEngine::Kind::Command, "my-runner --fast"},
    };
    for (const auto& c : cases) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
        if (c.display)
            setenv(c.display, c.display == std::string("SDL_VIDEODRIVER") ? "dummy" : ":4000", 1);
        setenv("PATH", c.path ? c.path : withDosBox.c_str(), 1);
        const DosEngine engine =
            ChooseDosEngine(c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
        EXPECT_EQ(engine.kind, c.kind)
            << (c.setting ? c.setting : "auto") << " " << (c.display ? c.display : "-");
        EXPECT_EQ(engine.command, c.command);
        EXPECT_EQ(engine.why.empty(), c.kind != DosEngine::Kind::None);
    }
    // DOSBox asked for by name where its window cannot open is refused; a
    // text driver counts as no window.
    const struct {
        const char* name;
        const char* value;
        bool refused;
    } windows[] = {{nullptr, nullptr, true},
                   {"WAYLAND_DISPLAY", "wayland-0", true},
                   {"SDL_VIDEODRIVER", "caca", true},
                   {"SDL_VIDEODRIVER", "aalib", true},
                   {"SDL_VIDEODRIVER", "dummy", false},
                   {"DISPLAY", ":4000", true}};
    for (const auto& w : windows) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
        if (w.name) setenv(w.name, w.value, 1);
        EXPECT_EQ(ChooseDosEngine("dosbox").unusable.empty(), !w.refused)
            << (w.value ? w.value : "-");
        EXPECT_EQ(ChooseDosEngine(std::nullopt).kind == DosEngine::Kind::DosBox, !w.refused);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // as the fixture had it
    // A command whose program is not there is named.
    EXPECT_EQ(ChooseDosEngine("my-runner-nowhere --fast").notFound, "my-runner-nowhere");
    EXPECT_EQ(ChooseDosEngine("/no/such/dosbox").notFound, "/no/such/dosbox");
}

}  // namespace
