#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "frontend/EndSummary.h"
#include "frontend/ScreenText.h"
#include "host/DosEngine.h"
#include "host/DosRunner.h"
#include "host/HostSession.h"

namespace {

// The interpreter's refusal comes from the front end, which names its own option.
TEST(DosRunner, WithoutOneTheInterpreterNamesTheOptionThatEnablesIt) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vt3-no-runner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto drive = HostVolume::Create(dir);
    drive->PutFile("\\RUN.COM", "x");
    EndSummary summary;
    HostSession session(nullptr, std::nullopt, ChooseDosEngine("none"), 0, summary);
    PcConfig config;
    config.drives['C'] = drive;
    config.hooks = &session;
    EmulatedPc pc(config);
    session.Attach(pc);
    const uint8_t tail[] = {0, 0x0D};
    pc.DosExecute("C:\\RUN.COM", tail);
    EXPECT_NE(ScreenToText(pc.video().Screen().data())
                  .find("Cannot run DOS programs here: vt3's --dos-runner option enables them"),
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

    for (const char* directory : {"/tmp/q\"u", "/tmp/n\nxyz", "/tmp/n\rxyz"}) {
        EXPECT_FALSE(DosRunnerCanMount(directory)) << directory;
        request.mounts = {{'C', directory}};
        EXPECT_THROW(DosRunnerArguments(request), std::invalid_argument) << directory;
    }
    EXPECT_TRUE(DosRunnerCanMount("/tmp/disk a/100%"));
}

}  // namespace
