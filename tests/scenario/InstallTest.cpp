// A first run from the distribution disk in drive A, installing onto hard
// disk C into the default directory, then going straight on to the game.
#include <gtest/gtest.h>

#include "scenario/Scenario.h"

namespace {

const char* const GameFiles[] = {"VT3.EXE",    "VXRUN.COM", "TILES.EGA", "FONT.GPH",
                                 "LEVELS.DAT", "MUSIC.SND", "README.DOC"};

struct FirstRun : Scenario {
    FirstRun() {
        for (const char* name : GameFiles)
            a->PutFile(std::string("\\") + name, std::string(name) + " data");
        a->PutFile("\\VX3.SCR", TitleFile(0, std::vector<uint8_t>(4000, 0x17)));
        Space('C', FreeSpace{8, 2000, 512, 10000});  // 40,960,000 bytes, 8,192,000 free
        Keys("xyyc\r");  // title, proceed, the adapter is right, drive C, the default directory
    }
};

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(FirstInstall, AsksItsQuestionsInOrder) {
    FirstRun run;
    run.Run();
    ASSERT_EQ(run.screensAtKey.size(), 5u);

    EXPECT_EQ(run.screensAtKey[0].Row(24).substr(27, 25), "Press any key to continue");

    const std::vector<std::string>& introduction = IntroductionScreen();
    for (size_t row = 0; row < introduction.size(); ++row)
        EXPECT_EQ(Trimmed(run.screensAtKey[1].Row(static_cast<int>(row))),
                  Trimmed(introduction[row]))
            << row;

    // The questions after the cleared screen, as they stand when the
    // directory name is typed.
    const std::vector<std::string> dialogue = {
        "",
        "Your computer has a VGA graphics card.",
        "",
        "Is this correct? (Y/N) Y",
        "",
        "",
        "On which drive should I install the software? (A-F) C",
        "",
        "Drive C has 40960000 total bytes, 8192000 available.",
        "",
        "Which directory name do you choose? [VT3]",
    };
    for (size_t row = 0; row < dialogue.size(); ++row)
        EXPECT_EQ(Trimmed(run.screensAtKey[4].Row(static_cast<int>(row))), dialogue[row]) << row;
    EXPECT_EQ(run.pc->video().CursorRow(), 0);
}

TEST(FirstInstall, WritesTheRecordCopiesTheFilesWritesTheBatchFileAndRunsTheGame) {
    FirstRun run;
    std::vector<std::optional<std::vector<uint8_t>>> recordAtCommand;
    run.onCommand = [&](const std::string&) {
        recordAtCommand.push_back(run.c->GetFile("\\VT3\\VX3.DAT"));
    };
    const RunOutcome outcome = run.Run();
    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);

    const std::vector<std::string> expected = {
        "C:",           "CD\\",         "COPY A:*.EXE", "COPY A:*.COM",
        "COPY A:*.EGA", "COPY A:*.GPH", "COPY A:*.DAT", "COPY A:*.SND",
        "COPY A:*.DOC", "COPY A:*.SCR", "C:",           "VXRUN",
    };
    ASSERT_EQ(run.commands, expected);

    // The record is there before the first copy, and says "not running".
    EXPECT_FALSE(recordAtCommand[1].has_value());
    ASSERT_TRUE(recordAtCommand[2].has_value());
    EXPECT_EQ(*recordAtCommand[2], Padded("EGA\r\n 0 \r\n"));
    EXPECT_EQ(*recordAtCommand[11], Padded("EGA\r\n 1 \r\n"));
    EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded("EGA\r\n 0 \r\n"));

    for (const char* name : GameFiles)
        EXPECT_EQ(run.File(run.c, std::string("\\VT3\\") + name),
                  Bytes(std::string(name) + " data"));
    EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.SCR"), run.File(run.a, "\\VX3.SCR"));

    const std::vector<uint8_t> batch = run.File(run.c, "\\VT3.BAT");
    EXPECT_EQ(batch, Padded("ECHO OFF\r\nCD\\VT3\r\nVT3\r\nCD\\"));
    EXPECT_EQ(batch.size(), 128u);

    // The completion report stands on the screen when the drive is made
    // current again; the game starts from the new directory.
    const std::string beforeDriveChange = run.screensAtCommand[10].Text();
    EXPECT_NE(beforeDriveChange.find("Copying files."), std::string::npos);
    EXPECT_NE(beforeDriveChange.find("Finished copying files.\n\n\nInstallation complete.\n"),
              std::string::npos);
    EXPECT_EQ(run.screensAtCommand[11].Row(24).substr(23, 32), " Loading Program -- Please wait ");
    EXPECT_EQ(run.pc->dos().CurrentDrive(), 'C');
    EXPECT_EQ(run.pc->dos().CurrentDirectory('C'), "\\");
}

// Creating the launch record fails; the change to the root after the copies
// clears the pending error, so the batch file is still written, and the
// change back into the directory leaves the launcher's writes to do.
TEST(FirstInstall, AFailedRecordWriteIsClearedByTheChangeToTheRoot) {
    FirstRun run;
    run.c->FailOperation(0x3C, "VX3.DAT", 5);
    bool recordBeforeCopies = true;
    run.onCommand = [&](const std::string& line) {
        if (line == "COPY A:*.EXE") {
            recordBeforeCopies = run.Exists(run.c, "\\VT3\\VX3.DAT");
            run.c->ClearFailures();
        }
    };
    const RunOutcome outcome = run.Run();

    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_FALSE(recordBeforeCopies);
    EXPECT_EQ(run.commands.back(), "VXRUN");
    EXPECT_EQ(run.File(run.c, "\\VT3.BAT"), Padded("ECHO OFF\r\nCD\\VT3\r\nVT3\r\nCD\\"));
    EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded("EGA\r\n 0 \r\n"));
    EXPECT_TRUE(run.tones.empty());
}

TEST(FirstInstall, PausesAfterTheCompletionReport) {
    FirstRun run;
    uint64_t clockAtReport = 0;
    run.onCommand = [&](const std::string& line) {
        if (line == "VXRUN") clockAtReport = run.pc->devices().Clock();
    };
    run.Run();
    // Nothing but the pause takes time on the way from the copies to the game
    // (no tone sounds): 500 units of 300 steps.
    EXPECT_EQ(clockAtReport, 500u * 300u);
}

}  // namespace
