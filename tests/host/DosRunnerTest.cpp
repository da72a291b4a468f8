#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/dos/hostdir/HostVolume.h"
#include "frontend/DosBoxHandOff.h"
#include "frontend/EndSummary.h"
#include "frontend/ScreenText.h"
#include "host/DosEngine.h"
#include "host/DosRunner.h"
#include "host/HostSession.h"

namespace {

// The interpreter's refusal comes from the front end, which says why.
TEST(DosRunner, WithoutOneTheInterpreterSaysWhy) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vt3-no-runner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto drive = HostVolume::Create(dir);
    drive->PutFile("\\RUN.COM", "x");
    EndSummary summary;
    HostSession session(nullptr, nullptr, ChooseDosEngine("none"), 0, summary);
    PcConfig config;
    config.drives['C'] = drive;
    config.hooks = &session;
    EmulatedPc pc(config);
    session.Attach(pc);
    const uint8_t tail[] = {0, 0x0D};
    pc.DosExecute("C:\\RUN.COM", tail);
    EXPECT_NE(ScreenToText(pc.video().Screen().data())
                  .find("Cannot run DOS programs here: --dos-runner none"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(DosRunner, MountsEveryDriveThenRunsTheProgramWhereItWasAskedFor) {
    DosProgramRequest request;
    request.drive = 'C';
    request.directory = "\\VT3";
    request.program = "C:\\VT3\\VXRUN.COM";
    request.arguments = "/FAST";
    request.mounts = {{'A', "/tmp/disk a"}, {'C', "/home/me/hd"}, {'Z', "/nowhere"}};
    const std::vector<std::string> expected = {"-c", "mount A \"/tmp/disk a\" -t floppy",
                                               "-c", "mount C \"/home/me/hd\"",
                                               "-c", "C:",
                                               "-c", "cd \\VT3",
                                               "-c", "C:\\VT3\\VXRUN.COM /FAST",
                                               "-c", "exit"};
    EXPECT_EQ(DosRunnerArguments(request), expected);
}

// A diskette image is a floppy; a hard disk's image gets the geometry DOSBox
// needs, from its size.
TEST(DosRunner, MountsImageDrivesWithImgmount) {
    DosProgramRequest request;
    request.drive = 'A';
    request.directory = "\\";
    request.program = "A:\\VXRUN.COM";
    request.images = {{'A', "/tmp/disk%.img", true}, {'D', "/nonexistent/hd.img", false}};
    const std::vector<std::string> expected = {
        "-c", "imgmount A \"/tmp/disk%%.img\" -t floppy",
        "-c", "imgmount D \"/nonexistent/hd.img\" -t hdd -size 512,63,16,1",
        "-c", "A:",
        "-c", "cd \\",
        "-c", "A:\\VXRUN.COM",
        "-c", "exit"};
    EXPECT_EQ(DosRunnerArguments(request), expected);
}

// The runner's shell reads its commands as a batch file does: a % would
// bring in a variable (a directory "p%PATH%q" mounted "pZ:\q" instead), and
// a quote or a line break in a directory ends the quoted name early, which
// mounts a different host directory.
TEST(DosRunner, NoDirectoryOrCommandTextChangesWhatTheRunnerDoes) {
    DosProgramRequest request;
    request.drive = 'C';
    request.directory = "\\100%";
    request.program = "C:\\100%\\VXRUN.COM";
    request.arguments = "50% %PATH%";
    request.mounts = {{'C', "/tmp/p%PATH%q"}};
    const std::vector<std::string> expected = {
        "-c", "mount C \"/tmp/p%%PATH%%q\"",        "-c", "C:",  "-c", "cd \\100%%",
        "-c", "C:\\100%%\\VXRUN.COM 50%% %%PATH%%", "-c", "exit"};
    EXPECT_EQ(DosRunnerArguments(request), expected);
}

// DOSBox 0.74 drops most control bytes from a command line ("game<01h>"
// mounts "game"), ends a line at CR and LF and a quoted name at a quote, and
// aborts for a directory of 239 bytes: none of that reaches a runner, on
// any road, and the refusal names the drive and the byte or the length.
TEST(DosRunner, RefusesWhatDosBoxWouldMisreadNamingTheDriveAndTheByteOrLength) {
    const std::string long238 = "/" + std::string(237, 'd');
    DosProgramRequest base;
    base.drive = 'C';
    base.directory = "\\VT3";
    base.program = "C:\\VT3\\VXRUN.COM";
    base.mounts = {{'C', "/hd"}};
    struct Case {
        std::string name;
        std::function<void(DosProgramRequest&)> change;
        std::string said;  // empty: handed over
    };
    std::vector<Case> cases = {
        {"quote",
         [](auto& r) {
             r.mounts = {{'C', "/tmp/q\"u"}};
         },
         "drive C's directory /tmp/q\"u holds a quote"},
        {"long directory",
         [&](auto& r) {
             r.mounts = {{'C', long238 + "d"}};
         },
         "drive C's directory /" + std::string(238, 'd') +
             " is 239 bytes long; DOSBox mounts a directory of at most 238"},
        {"238 bytes and a slash",
         [&](auto& r) {
             r.mounts = {{'C', long238 + "/"}};
         },
         ""},
        {"long image",
         [&](auto& r) {
             r.images = {{'A', long238 + long238 + ".img", true}};
         },
         ""},
        {"image",
         [](auto& r) {
             r.images = {{'A', "/i\x1B.img", true}};
         },
         "drive A's image /i<1Bh>.img holds the control byte 1Bh"},
        {"program", [](auto& r) { r.program = "C:\\VT3\\VX\x7FRUN.COM"; },
         "the program's path on drive C (C:\\VT3\\VX<7Fh>RUN.COM) holds the control byte 7Fh"},
        {"directory", [](auto& r) { r.directory = "\\V\x01T3"; },
         "the current directory of drive C (\\V<01h>T3) holds the control byte 01h"},
        {"tail", [](auto& r) { r.arguments = "/X\x1A"; },
         "the command tail of C:\\VT3\\VXRUN.COM holds the control byte 1Ah"},
    };
    for (int byte = 0x01; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        cases.push_back({std::string("byte ") + hex,
                         [byte](auto& r) {
                             r.mounts = {{'C', "/game" + std::string(1, char(byte))}};
                         },
                         std::string("drive C's directory /game<") + hex +
                             "h> holds the control byte " + hex + "h"});
    }
    for (const Case& c : cases) {
        DosProgramRequest request = base;
        c.change(request);
        for (const bool dosBox : {false, true}) {
            std::string refusal;
            try {
                if (dosBox)
                    MakeDosBoxHandOff(request, "/own", false);
                else
                    DosRunnerArguments(request);
            } catch (const std::invalid_argument& e) {
                refusal = e.what();
            }
            if (c.said.empty())
                EXPECT_EQ(refusal, "") << c.name;
            else
                EXPECT_EQ(refusal.find(c.said), 0u) << c.name << ": " << refusal;
        }
    }
    // DOSBox's own private drive, from TMPDIR, is held to the same.
    EXPECT_THROW(MakeDosBoxHandOff(base, "/tmp/o\nwn", false), std::invalid_argument);
    EXPECT_THROW(MakeDosBoxHandOff(base, long238 + "/own", false), std::invalid_argument);
}

// A user's runner gets its commands as -c lines, which DOSBox keeps in one
// buffer: drives that are fine one by one can be too many together.
TEST(DosRunner, RefusesCommandLinesLongerTogetherThanDosBoxTakes) {
    DosProgramRequest request;
    request.drive = 'C';
    request.directory = "\\";
    request.program = "C:\\RUN.COM";
    for (char letter = 'C'; letter < 'C' + 16; ++letter)
        request.mounts.push_back({letter, "/" + std::string(230, letter)});
    EXPECT_NO_THROW(DosRunnerArguments(request));
    for (char letter = 'C' + 16; letter < 'C' + 18; ++letter)
        request.mounts.push_back({letter, "/" + std::string(230, letter)});
    try {
        DosRunnerArguments(request);
        ADD_FAILURE() << "18 long mounts handed over";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).find("the commands for the DOS runner take 4"), 0u)
            << e.what();
    }
}

}  // namespace
