// The two problem screens of the installation: the disk problem while the
// drive is tested, and the directory problem while the directory is made.
#include <gtest/gtest.h>

#include <functional>

#include "scenario/Installing.h"

namespace {

const std::string DiskProblem =
    "There is a problem with the disk.  Please correct.\n"
    "Press ESC to exit; any other key to continue.";

// Takes the settled name, without a leading backslash but with its letters as typed: \games
// appears as "games".
std::string DirectoryProblem(const std::string& name) {
    return "Creating directory.\n\n"
           "Unable to create directory.  This is probably because a\n"
           "directory named \"" +
           name +
           "\" already exists on your hard drive.\n\n"
           "Press ESC to exit; any other key to try another directory name.";
}

TEST(DiskProblem, AProbeFileThatCannotBeMadeShowsTheScreenAndEscEnds) {
    // The first argument is a DOS call number: 5Bh creates a new file, 3Eh closes it and 41h
    // deletes it. A probe that can be made but not closed or removed counts as a disk problem too.
    const std::vector<std::function<void(Scenario&)>> setups = {
        [](Scenario& r) { r.c->FailOperation(0x5B, "TEST", 5); },
        [](Scenario& r) { r.c->SetReadOnlyVolume(true); },
        [](Scenario& r) { r.c->FailOperation(0x3E, "TEST", 6); },
        [](Scenario& r) { r.c->FailOperation(0x41, "TEST", 5); },
        // No such drive: DOS refuses the name.
        [](Scenario& r) { r.config.drives.erase('C'); },
    };
    for (size_t i = 0; i < setups.size(); ++i) {
        Installing run;
        setups[i](run);
        run.Keys("c\x1b");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << i;
        // c is key DriveKey and ESC the next, so the problem screen is the one stored at DriveKey
        // + 1. The assertion keeps that index valid.
        ASSERT_EQ(run.screensAtKey.size(), DriveKey + 2) << i;
        EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 1]),
                             DriveQuestion + " C\n\n\n" + DiskProblem))
            << i << "\n"
            << Shown(run.screensAtKey[DriveKey + 1]);
        EXPECT_EQ(run.tones, (std::vector<uint32_t>{500, 300})) << i;
        EXPECT_TRUE(ClearedScreen(run.Now())) << i;
        EXPECT_TRUE(run.commands.empty()) << i;
    }
}

// A drive that cannot take a new file still shows the screen, and a user's
// file of the probe's name is neither emptied nor removed on the way.
TEST(DiskProblem, AFullOrReadOnlyDriveShowsTheScreenAndKeepsTheUsersTestFile) {
    const std::vector<std::function<void(Scenario&)>> setups = {
        // DOS's answer when the directory has no room for another entry.
        [](Scenario& r) { r.c->FailOperation(0x5B, "", 5); },
        [](Scenario& r) { r.c->SetReadOnlyVolume(true); },
        // The name tried after the user's is refused too.
        [](Scenario& r) { r.c->FailOperation(0x5B, "TEST1", 5); },
    };
    const std::string users = "someone's file";
    for (size_t i = 0; i < setups.size(); ++i) {
        Installing run;
        // With TEST taken by the user's file, the probe has to move on to another name, TEST1.
        run.c->PutFile("\\TEST", users);
        setups[i](run);
        run.Keys("c\x1b");
        run.Run();
        EXPECT_TRUE(EndsWith(Shown(run.screensAtKey.back()), DiskProblem)) << i;
        EXPECT_EQ(run.File(run.c, "\\TEST"), Bytes(users)) << i;
        // One entry means that no probe was left behind under another name either.
        EXPECT_EQ(run.c->Entries("\\").size(), 1u) << i;
    }
}

// The probe file is the program's own: it goes even when its close failed.
TEST(DiskProblem, AProbeFileWhoseCloseFailedIsRemovedAllTheSame) {
    Installing run;
    run.c->FailOperation(0x3E, "TEST", 6);
    run.Keys("c\x1b");
    run.Run();
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey.back()), DiskProblem));
    // The close failure is still in force here, so an empty root shows that the file was deleted
    // although its close had failed.
    EXPECT_TRUE(run.c->Entries("\\").empty());
}

TEST(DiskProblem, EveryKeyButEscRetriesTheSameDriveForAsLongAsTheFailureLasts) {
    Installing run;
    run.c->FailOperation(0x3C, "TEST", 5);
    // The disk is put right while the fourth screen is shown.
    run.onKey = [&](size_t key) {
        if (key == DriveKey + 4) run.c->ClearFailures();
    };
    // c is key DriveKey; Y, N, F1 and the first Enter answer the four problem screens, the last of
    // them with the disk working again. The second Enter accepts the offered name VT3.
    run.Keys("cYN");
    run.Key(Keys::F(1)).Keys("\r\r");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
    ASSERT_GT(run.screensAtKey.size(), DriveKey + 4);
    const std::vector<std::string> echoes = {"Y", "N", std::string("\0;", 2)};
    // Screen DriveKey + 2 + i shows the echo of the key before it, with the next problem screen
    // below. The first Enter is not listed because its retry succeeds.
    for (size_t i = 0; i < echoes.size(); ++i)
        EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 2 + i]),
                             "any other key to continue. " + echoes[i] + "\n\n\n" + DiskProblem))
            << Shown(run.screensAtKey[DriveKey + 2 + i]);
    // The drive is never asked again.
    for (const Screen& s : run.screensAtKey)
        EXPECT_EQ(Shown(s).find(DriveQuestion + "\n"), std::string::npos) << Shown(s);
    // Two tones for each of the four problem screens, eight in all.
    std::vector<uint32_t> fourBeeps;
    for (int i = 0; i < 4; ++i) fourBeeps.insert(fourBeeps.end(), {500, 300});
    EXPECT_EQ(run.tones, fourBeeps);
    // Then the same drive, still "C:" with one colon, is tested, reported and installed.
    EXPECT_TRUE(EndsWith(Shown(run.screensAtCommand[0]),
                         "Press ESC to exit; any other key to continue.\n\n"
                         "Drive C has more than 32mb total space.\n\n"
                         "Which directory name do you choose? [VT3]"))
        << Shown(run.screensAtCommand[0]);
    EXPECT_EQ(run.commands, InstallCommands("C:", true));
    EXPECT_FALSE(run.Exists(run.c, "\\TEST"));
    EXPECT_TRUE(run.c->DirectoryExists("\\VT3"));
}

TEST(DirectoryProblem, AnExistingDirectoryShowsTheScreenWithTheSettledName) {
    // The second spelling checks that a leading backslash is dropped and that lower case still
    // meets the existing GAMES.
    for (const std::string typed : {"GAMES", "\\games"}) {
        Installing run;
        run.c->PutDirectory("\\GAMES");
        run.Keys("c" + typed + "\r\x1b");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        // c, Enter and ESC make the 3, so GAMES takes 8 keys from the drive question on.
        ASSERT_EQ(run.screensAtKey.size(), DriveKey + typed.size() + 3);
        EXPECT_TRUE(EndsWith(
            Shown(run.screensAtKey.back()),
            "[VT3] " + typed + "\n" + DirectoryProblem(typed[0] == '\\' ? typed.substr(1) : typed)))
            << Shown(run.screensAtKey.back());
        EXPECT_EQ(run.tones, (std::vector<uint32_t>{500, 300}));
        EXPECT_TRUE(ClearedScreen(run.Now()));
        // The change to the drive and its root comes before the directory is tried, so these two
        // commands are handed over even though nothing is copied.
        EXPECT_EQ(run.commands, (std::vector<std::string>{"C:", "CD\\"}));
    }
}

TEST(DirectoryProblem, ItsRetryAsksForTheDriveAgainThenReportsTheSpaceAndAsksTheName) {
    Installing run;
    run.c->PutDirectory("\\GAMES");
    // The second name is one character too long: the limit holds again.
    run.Keys("cGAMES\rNcNEWGAMES1\r");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
    // c, the five letters of GAMES and Enter are keys DriveKey to DriveKey + 6, so the N at the
    // problem screen is DriveKey + 7. The next two are c and the first letter of the new name.
    const size_t retryKey = DriveKey + 7;
    ASSERT_GT(run.screensAtKey.size(), retryKey + 2);
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[retryKey + 1]),
                         "any other key to try another directory name. N\n\n\n" + DriveQuestion))
        << Shown(run.screensAtKey[retryKey + 1]);
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[retryKey + 2]),
                         DriveQuestion + " C\n\nDrive C has more than 32mb total space.\n\n"
                                         "Which directory name do you choose? [VT3]"))
        << Shown(run.screensAtKey[retryKey + 2]);
    // The refused attempt has already handed over its own two commands; the full list of the
    // second attempt follows them.
    std::vector<std::string> commands = {"C:", "CD\\"};
    for (const std::string& c : InstallCommands("C:", true)) commands.push_back(c);
    EXPECT_EQ(run.commands, commands);
    // NEWGAMES fills the eight places, so the final 1 rings once and is left out of the name.
    EXPECT_EQ(run.pc->video().Bells(), 1u);
    EXPECT_EQ(run.File(run.c, "\\NEWGAMES\\VX3.DAT"), Padded(RecordAfterGame));
    EXPECT_EQ(run.File(run.c, "\\NEWGAMES.BAT"), Padded("ECHO OFF\r\nCD\\NEWGAMES\r\nVT3\r\nCD\\"));
    EXPECT_FALSE(run.Exists(run.c, "\\GAMES.BAT"));
}

TEST(DirectoryProblem, ADirectoryMadeBeforeTheChangeIntoItFailedStaysAndFailsTheNextTry) {
    Installing run;
    run.c->FailOperation(0x3B, "GAMES", 3);
    // Key DriveKey + 7 is the y at the first problem screen. From there on the change of directory
    // works again, so the second failure comes from the GAMES that the first attempt left behind.
    run.onKey = [&](size_t key) {
        if (key == DriveKey + 7) run.c->ClearFailures();
    };
    run.Keys("cGAMES\ryCGAMES\r\x1b");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
    EXPECT_TRUE(run.c->DirectoryExists("\\GAMES"));
    EXPECT_TRUE(
        EndsWith(Shown(run.screensAtKey.back()), "[VT3] GAMES\n" + DirectoryProblem("GAMES")))
        << Shown(run.screensAtKey.back());
    EXPECT_EQ(run.tones, (std::vector<uint32_t>{500, 300, 500, 300}));
    EXPECT_EQ(run.commands, (std::vector<std::string>{"C:", "CD\\", "C:", "CD\\"}));
}

}  // namespace
