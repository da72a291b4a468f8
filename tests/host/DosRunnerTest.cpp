#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DosRunner.h"

namespace {

TEST(DosRunner, MountsEveryDriveThenRunsTheProgramWhereItWasAskedFor) {
    DosProgramRequest request;
    request.drive = 'C';
    request.directory = "\\VT3";
    request.program = "C:\\VT3\\VXRUN.COM";
    request.arguments = "/FAST";
    request.mounts = {{'A', "/tmp/disk a"}, {'C', "/home/me/hd"}, {'Z', "/nowhere"}};
    const std::vector<std::string> expected = {
        "-c", "mount A \"/tmp/disk a\" -t floppy", "-c", "mount C \"/home/me/hd\"",
        "-c", "C:", "-c", "cd \\VT3", "-c", "C:\\VT3\\VXRUN.COM /FAST", "-c", "exit"};
    EXPECT_EQ(DosRunnerArguments(request), expected);
}

}  // namespace
