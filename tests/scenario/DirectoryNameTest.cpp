// The directory name typed on the hard-disk road, and what it makes on the
// target drive: the directory, the launch record in it and the batch file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "scenario/Installing.h"

namespace {

std::string Batch(const std::string& directory) {
    return "ECHO OFF\r\nCD\\" + directory + "\r\nVT3\r\nCD\\";
}

std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

TEST(DirectoryName, TheTypedLineSettlesTheDirectoryThatIsCreated) {
    struct Case {
        std::string typed;
        std::string settled;  // as the batch file's second line carries it
    };
    for (const Case& k : std::vector<Case>{
             {"", "VT3"},
             {",GAMES", "VT3"},
             {"   GAMES", "GAMES"},
             {"GAMES,OLD", "GAMES"},
             {"\"GAMES\"", "GAMES"},
             {"\"GAMES\"X", "GAMES"},
             {"\"GAMES", "GAMES"},
             {"\\GAMES", "GAMES"},
             {"\\\\GAMES", "\\GAMES"},
             {"games", "games"},
         }) {
        Installing run;
        run.Keys("c" + k.typed + "\r");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << k.typed;
        EXPECT_EQ(run.commands, InstallCommands("C:", true)) << k.typed;
        // The directory is made in the root, its name upper-cased by DOS.
        std::string onDisk = Upper(k.settled);
        if (onDisk[0] == '\\') onDisk.erase(0, 1);
        EXPECT_TRUE(run.c->DirectoryExists("\\" + onDisk)) << k.typed;
        EXPECT_EQ(run.File(run.c, "\\" + onDisk + "\\VX3.DAT"), Padded(RecordAfterGame)) << k.typed;
        EXPECT_EQ(run.File(run.c, "\\" + onDisk + "\\LEVELS.EGA"), Bytes("level data")) << k.typed;
        EXPECT_EQ(run.File(run.c, "\\" + onDisk + ".BAT"), Padded(Batch(k.settled))) << k.typed;
    }
}

TEST(DirectoryName, TheNameOnDiskIsUpperCaseButTheBatchFileKeepsTheTypedCase) {
    Installing run;
    run.Keys("cgames\r");
    run.Run();
    std::vector<std::string> names;
    for (const VolumeEntry& e : run.c->Entries("\\")) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GAMES", "GAMES.BAT"}));
    EXPECT_EQ(run.File(run.c, "\\GAMES.BAT"), Padded("ECHO OFF\r\nCD\\games\r\nVT3\r\nCD\\"));
}

TEST(DirectoryName, ALoneBackslashInstallsIntoTheCurrentDirectoryWithoutABatchFile) {
    Installing run;
    run.Keys("c\\\r");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
    EXPECT_EQ(run.commands, InstallCommands("C:", false));
    std::vector<std::string> names;
    for (const VolumeEntry& e : run.c->Entries("\\")) {
        EXPECT_FALSE(e.directory) << e.name;
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LEVELS.EGA", "VX3.DAT", "VX3.SCR"}));
    EXPECT_EQ(run.File(run.c, "\\VX3.DAT"), Padded(RecordAfterGame));
    // No directory is made, so there is nothing to announce.
    EXPECT_EQ(Shown(run.screensAtCommand[0]).find("Creating directory."), std::string::npos);
}

TEST(DirectoryName, ANinthCharacterIsRefusedWithABell) {
    Installing run;
    run.Keys("cABCDEFGHI\r");
    run.Run();
    EXPECT_EQ(run.pc->video().Bells(), 1u);
    // The screen as the drive change runs: the entry shows eight characters.
    EXPECT_TRUE(EndsWith(Shown(run.screensAtCommand[0]),
                         "Which directory name do you choose? [VT3] ABCDEFGH"));
    EXPECT_TRUE(run.c->DirectoryExists("\\ABCDEFGH"));
    EXPECT_EQ(run.File(run.c, "\\ABCDEFGH.BAT"), Padded(Batch("ABCDEFGH")));
}

TEST(DirectoryName, TheDirectoryIsAnnouncedBeforeItIsMade) {
    Installing run;
    run.Keys("cGAMES\r");
    run.Run();
    ASSERT_GE(run.screensAtCommand.size(), 2u);
    EXPECT_EQ(run.commands[1], "CD\\");
    EXPECT_TRUE(EndsWith(Shown(run.screensAtCommand[1]),
                         "Which directory name do you choose? [VT3] GAMES\nCreating directory."));
}

}  // namespace
