// Installing onto a diskette in drive B: no directory, no batch file, the
// files straight into the diskette's current directory.
#include <gtest/gtest.h>

#include <algorithm>

#include "emu/dos/MemoryVolume.h"
#include "scenario/Installing.h"

namespace {

// A 720 KB diskette in drive B, ready.
struct OntoDisketteB : Installing {
    std::shared_ptr<MemoryVolume> b = MemoryVolume::Create();
    OntoDisketteB() {
        config.drives['B'] = b;
        Floppy('B', 0x0000);
        Space('B', FreeSpace{2, 700, 512, 713});
        Keys("b");
    }
};

TEST(FloppyRoad, CopiesOntoTheDisketteWithNoDirectoryQuestionAndNoBatchFile) {
    OntoDisketteB run;
    std::vector<uint8_t> recordAtFirstCopy;
    run.onCommand = [&](const std::string& line) {
        if (line == "COPY A:*.EXE")
            recordAtFirstCopy = run.b->GetFile("\\VX3.DAT").value_or(std::vector<uint8_t>{});
    };
    RunOutcome outcome = run.Run();

    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(run.commands, InstallCommands("B:", false));
    EXPECT_EQ(recordAtFirstCopy, Padded(RecordAfterGame));
    // The report, then straight on to the drive change: nothing is asked.
    EXPECT_TRUE(EndsWith(Shown(run.screensAtCommand[0]),
                         DriveQuestion + " B\n\nDrive B has 730112 total bytes, 716800 available."))
        << Shown(run.screensAtCommand[0]);
    EXPECT_EQ(run.screensAtKey.size(), DriveKey + 1);
    EXPECT_TRUE(run.tones.empty());

    std::vector<std::string> names;
    for (const VolumeEntry& e : run.b->Entries("\\")) {
        EXPECT_FALSE(e.directory) << e.name;
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LEVELS.EGA", "VX3.DAT", "VX3.SCR"}));
    EXPECT_EQ(run.File(run.b, "\\VX3.DAT"), Padded(RecordAfterGame));
    EXPECT_TRUE(run.c->Entries("\\").empty());
    EXPECT_TRUE(ClearedScreen(run.Now()));
}

// Creating the launch record fails once; the error stays pending under the
// continue point, so the launcher's own writes do nothing either, although
// the diskette would take them by then.
TEST(FloppyRoad, AFailedRecordWriteLingersButTheGameStillRuns) {
    OntoDisketteB run;
    run.b->FailOperation(0x3C, "VX3.DAT", 5);
    run.onCommand = [&](const std::string& line) {
        if (line == "COPY A:*.EXE") run.b->ClearFailures();
    };
    RunOutcome outcome = run.Run();

    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(run.commands, InstallCommands("B:", false));
    EXPECT_FALSE(run.Exists(run.b, "\\VX3.DAT"));
    EXPECT_TRUE(run.Exists(run.b, "\\LEVELS.EGA"));
    // The notice and the loading line are up as the game starts.
    const Screen& atGame = run.screensAtCommand.back();
    EXPECT_EQ(atGame.Row(7).substr(0, 26), "       |___|___|    MEMBER");
    EXPECT_EQ(atGame.Row(24).substr(23, 32), " Loading Program -- Please wait ");
    EXPECT_TRUE(run.tones.empty());
    EXPECT_TRUE(ClearedScreen(run.Now()));
}

}  // namespace
