// The drive question, the diskette probe, and the drive test with its space
// report, on whole runs of the installer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "scenario/Installing.h"

namespace {

const std::vector<uint32_t> OneBeep = {500, 300};

std::vector<uint32_t> Beeps(int n) {
    std::vector<uint32_t> tones;
    for (int i = 0; i < n; ++i) tones.insert(tones.end(), OneBeep.begin(), OneBeep.end());
    return tones;
}

TEST(DriveQuestion, KeysOtherThanAToFBeepAndAskAgainAfterOneEmptyLine) {
    struct Case {
        KeyStroke key;
        std::string echo;
    };
    for (const Case& k : std::vector<Case>{
             {Keys::CharKey('g'), "G"},
             {Keys::CharKey('1'), "1"},
             {Keys::Enter, ""},  // the echoed CR only moves the cursor back
             {Keys::F(1), std::string("\0;", 2)},
         }) {
        Installing run;
        run.Key(k.key).Keys("c");
        run.Run();
        ASSERT_GT(run.screensAtKey.size(), DriveKey + 1) << k.echo;
        const std::string atRetry = Shown(run.screensAtKey[DriveKey + 1]);
        const std::string answered = DriveQuestion + (k.echo.empty() ? "" : " " + k.echo);
        EXPECT_TRUE(EndsWith(atRetry, "\n\n" + answered + "\n\n" + DriveQuestion)) << atRetry;
        EXPECT_EQ(run.tones, OneBeep) << k.echo;
        // The drive is then taken as usual.
        EXPECT_NE(Shown(run.Now()).find(DriveQuestion + " C\n\nDrive C has"), std::string::npos);
    }
}

// Drive A answers the probe with `ax`; the lower-case key a chooses it.
TEST(DriveQuestion, ADisketteIsReadyWhenTheProbeStatusIsZeroSixOrSixtyHex) {
    for (uint16_t ax : {0x0000, 0x0001, 0x0600, 0x6000, 0xFFFF}) {
        Installing run;
        run.Floppy('A', ax);
        run.Keys("a");
        run.Run();
        EXPECT_TRUE(run.tones.empty()) << std::hex << ax;
        // No not-ready screen: straight on to the drive test of drive A.
        EXPECT_NE(Shown(run.Now()).find(DriveQuestion + " A\n\nDrive A has"), std::string::npos)
            << std::hex << ax;
    }
}

std::string NotReadyScreen(char drive) {
    const std::string indent(28, ' ');
    return DriveQuestion + " " + drive + "\n\nDrive " + drive + " is not ready.\n" +
           "This is most likely because (1) the drive door is open,\n" + indent +
           "(2) no disk is in the drive, or\n" + indent + "(3) the disk is unformatted.\n\n" +
           "Please fix and press ESC to exit; any other key to retry.";
}

TEST(DriveQuestion, ADisketteThatIsNotReadyShowsItsScreenAndEscEnds) {
    struct Case {
        char drive;
        uint16_t ax;
    };
    for (const Case& k :
         std::vector<Case>{{'A', 0x8000}, {'A', 0x8001}, {'A', 0xFF00}, {'B', 0x0400}}) {
        Installing run;
        run.Floppy(k.drive, k.ax);
        run.Keys(std::string(1, static_cast<char>(k.drive + 32)) + "\x1b");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        ASSERT_EQ(run.screensAtKey.size(), DriveKey + 2) << std::hex << k.ax;
        EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 1]), NotReadyScreen(k.drive)))
            << Shown(run.screensAtKey[DriveKey + 1]);
        EXPECT_EQ(run.tones, OneBeep);
        EXPECT_TRUE(ClearedScreen(run.Now()));
        EXPECT_TRUE(run.commands.empty());
    }
}

TEST(DriveQuestion, AnyKeyButEscOnTheNotReadyScreenAsksForTheDriveAgain) {
    Installing run;
    run.Floppy('A', 0x8000);
    // N and Enter retry with drive A, each probed anew; then drive C.
    run.Keys("aNa\rc");
    run.Run();
    ASSERT_EQ(run.screensAtKey.size(), DriveKey + 5);
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 2]),
                         "any other key to retry. N\n\n" + DriveQuestion));
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 3]), NotReadyScreen('A')));
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 4]), "\n\n" + DriveQuestion));
    EXPECT_EQ(run.tones, Beeps(2));
    EXPECT_NE(Shown(run.Now()).find(DriveQuestion + " C\n\nDrive C has"), std::string::npos);
}

// What the drive test reports for the free-space answers of drive C, and
// which road it then takes: the directory question of a hard disk, or
// straight on to the copies of a floppy.
TEST(DriveTest, ReportsTheSizeAndChoosesTheRoadByTheTotal) {
    struct Case {
        FreeSpace space;  // sectors per cluster, free clusters, bytes per sector, clusters
        std::string report;
        bool hardDisk;
    };
    for (const Case& k : std::vector<Case>{
             {{8, 2000, 512, 10000}, "Drive C has 40960000 total bytes, 8192000 available.", true},
             {{8, 2000, 512, 40000}, "Drive C has more than 32mb total space.", true},
             // So many free clusters that the free count is negative: enough.
             {{8, 40000, 512, 40000}, "Drive C has more than 32mb total space.", true},
             {{600, 600, 1, 10000}, "Drive C has 6000000 total bytes, 360000 available.", true},
             {{600, 1000, 1, 5000}, "Drive C has 3000000 total bytes, 600000 available.", true},
             // 2999999 is prime, so 2999998 is the largest total below the
             // floppy limit that the three words can give.
             {{211, 2000, 1, 14218}, "Drive C has 2999998 total bytes, 422000 available.", false},
             {{0xFFFF, 0, 0, 0}, "", false},  // an invalid drive: no report
         }) {
        Installing run;
        run.Space('C', k.space);
        run.Keys("c\r");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << k.report;
        EXPECT_TRUE(run.tones.empty()) << k.report;
        EXPECT_EQ(run.commands, InstallCommands("C:", k.hardDisk)) << k.report;
        ASSERT_FALSE(run.screensAtCommand.empty());
        std::string expected = DriveQuestion + " C";
        if (!k.report.empty()) expected += "\n\n" + k.report;
        if (k.hardDisk) expected += "\n\nWhich directory name do you choose? [VT3]";
        EXPECT_TRUE(EndsWith(Shown(run.screensAtCommand[0]), expected))
            << Shown(run.screensAtCommand[0]);
    }
}

std::vector<std::string> RootNames(Scenario& run) {
    std::vector<std::string> names;
    for (const VolumeEntry& e : run.c->Entries("\\")) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The probe takes a name no file or directory has: the user's are kept byte
// for byte, and the probe file is not left behind.
TEST(DriveTest, TheProbeKeepsTheUsersFilesAndLeavesNoFileBehind) {
    const std::string users = "someone's file\r\n";
    Installing run;
    run.c->PutFile("\\TEST", users);
    run.c->PutFile("\\TEST1", std::string());
    run.c->PutDirectory("\\TEST2");
    std::vector<std::string> atDriveKey;
    run.onKey = [&](size_t key) {
        if (key == DriveKey) atDriveKey = RootNames(run);
    };
    run.Keys("c\r");
    run.Run();
    EXPECT_EQ(run.File(run.c, "\\TEST"), Bytes(users));
    EXPECT_EQ(run.File(run.c, "\\TEST1"), std::vector<uint8_t>{});
    std::vector<std::string> after = atDriveKey;
    after.insert(after.end(), {"VT3", "VT3.BAT"});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(RootNames(run), after);
    EXPECT_EQ(run.commands, InstallCommands("C:", true));
    EXPECT_TRUE(run.tones.empty());
}

// A DOS without create-new (DOS 2) answers it as an unknown function: the
// probe then takes the first name with nothing under it.
TEST(DriveTest, WithoutCreateNewTheProbeStillKeepsTheUsersFile) {
    Installing run;
    run.c->PutFile("\\TEST", std::string("someone's file"));
    run.c->PutDirectory("\\TEST1");
    run.c->FailOperation(0x5B, "", 1);
    run.Keys("c\r");
    run.Run();
    EXPECT_EQ(run.commands, InstallCommands("C:", true));
    EXPECT_EQ(run.File(run.c, "\\TEST"), Bytes("someone's file"));
    EXPECT_EQ(RootNames(run), (std::vector<std::string>{"TEST", "TEST1", "VT3", "VT3.BAT"}));
    EXPECT_TRUE(run.tones.empty());
}

const std::string DiskProblem =
    "There is a problem with the disk.  Please correct.\n"
    "Press ESC to exit; any other key to continue.";

// DOSes refuse a create-new on a taken name with errors of their own (50h;
// 05h; DOSBox 02h for a directory): the probe looks under the name instead.
TEST(DriveTest, ANameIsTakenWhenSomethingStandsUnderItWhateverTheCreateAnswered) {
    enum class Under { Directory, File, Nothing };
    struct Case {
        const char* what;
        Under under;
        uint16_t error;
    };
    for (const Case& k : std::vector<Case>{{"a directory, 02h", Under::Directory, 0x02},
                                           {"a directory, 05h", Under::Directory, 0x05},
                                           {"a file, 02h", Under::File, 0x02},
                                           {"a file, 50h", Under::File, 0x50},
                                           {"nothing, 02h", Under::Nothing, 0x02},
                                           {"nothing, 50h", Under::Nothing, 0x50}}) {
        SCOPED_TRACE(k.what);
        Installing run;
        if (k.under == Under::Directory) run.c->PutDirectory("\\TEST");
        if (k.under == Under::File) run.c->PutFile("\\TEST", std::string("kept"));
        run.c->FailOperation(0x5B, "TEST", k.error);
        const bool taken = k.under != Under::Nothing;
        run.Keys(taken ? "c\r" : "c\x1b");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        if (taken) {
            EXPECT_EQ(run.commands, InstallCommands("C:", true));
            EXPECT_TRUE(run.tones.empty());
            EXPECT_EQ(RootNames(run), (std::vector<std::string>{"TEST", "VT3", "VT3.BAT"}));
        } else {
            ASSERT_EQ(run.screensAtKey.size(), DriveKey + 2);
            EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 1]), DiskProblem))
                << Shown(run.screensAtKey[DriveKey + 1]);
            EXPECT_EQ(run.tones, OneBeep);
            EXPECT_TRUE(RootNames(run).empty());
        }
    }
}

// A probe file that could not be deleted is deleted again at the retry, so
// a root that keeps every name (append-only) is left with one, however
// often the user retries. One that is no longer empty is not the probe's.
TEST(DriveTest, RetriesLeaveAtMostTheOneProbeFileThatWouldNotGo) {
    struct Case {
        const char* what;
        uint16_t deleteError;
        std::function<void(Installing&)> atFirstRetry;
        const char* keys;  // from the drive on
        int problemScreens;
        std::vector<std::string> root;
        const char* test;  // what TEST holds at the end
    };
    const std::vector<Case> cases = {
        {"refused", 0x05, nullptr, "cxyN\x1b", 4, {"TEST"}, ""},
        {"refused with DOSBox's answer", 0x02, nullptr, "cxyN\x1b", 4, {"TEST"}, ""},
        {"refused once",
         0x05,
         [](Installing& run) { run.c->ClearFailures(); },
         "cx\r",
         1,
         {"VT3", "VT3.BAT"},
         nullptr},
        {"a user's file under the name by the retry",
         0x05,
         [](Installing& run) { run.c->PutFile("\\TEST", std::string("user's")); },
         "cx\x1b",
         2,
         {"TEST", "TEST1"},
         "user's"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Installing run;
        run.c->FailOperation(0x41, "", k.deleteError);
        run.onKey = [&](size_t key) {
            if (key == DriveKey + 1 && k.atFirstRetry) k.atFirstRetry(run);
        };
        run.Keys(k.keys);
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        EXPECT_EQ(run.tones, Beeps(k.problemScreens));
        EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 1]), DiskProblem))
            << Shown(run.screensAtKey[DriveKey + 1]);
        EXPECT_EQ(RootNames(run), k.root);
        if (k.test) {
            EXPECT_EQ(run.File(run.c, "\\TEST"), Bytes(k.test));
        }
    }
}

std::string NotEnoughSpace(const std::string& report) {
    return report + "\n\nYou do not have enough free space on drive C.\n" +
           "Please replace the disk or delete existing files.\n" +
           "Press ESC to exit; any other key to continue.";
}

TEST(DriveTest, TooLittleFreeSpaceShowsItsScreenAndEscEnds) {
    struct Case {
        FreeSpace space;
        std::string report;
    };
    for (const Case& k : std::vector<Case>{
             {{599, 601, 1, 10000}, "Drive C has 5990000 total bytes, 359999 available."},
             {{8, 0, 512, 10000}, "Drive C has 40960000 total bytes, 0 available."},
             {{8, 0, 512, 40000}, "Drive C has more than 32mb total space."},
         }) {
        Installing run;
        run.Space('C', k.space);
        run.Keys("c\x1b");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        ASSERT_EQ(run.screensAtKey.size(), DriveKey + 2) << k.report;
        EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 1]),
                             DriveQuestion + " C\n\n" + NotEnoughSpace(k.report)))
            << Shown(run.screensAtKey[DriveKey + 1]);
        EXPECT_EQ(run.tones, OneBeep);
        EXPECT_TRUE(ClearedScreen(run.Now()));
        EXPECT_TRUE(run.commands.empty());
    }
}

TEST(DriveTest, RetryingAfterTooLittleSpaceMeasuresAgainWithoutANewProbeFile) {
    Installing run;
    run.Space('C', FreeSpace{599, 601, 1, 10000});
    const std::string report = "Drive C has 5990000 total bytes, 359999 available.";
    // From the first retry on, a probe file could no longer be made.
    run.onKey = [&](size_t key) {
        if (key == DriveKey + 1) run.c->FailOperation(0x3C, "TEST", 5);
    };
    run.Keys("cN\r\x1b");
    run.Run();
    ASSERT_EQ(run.screensAtKey.size(), DriveKey + 4);
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 2]),
                         "any other key to continue. N\n\n\n" + NotEnoughSpace(report)))
        << Shown(run.screensAtKey[DriveKey + 2]);
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey[DriveKey + 3]),
                         "any other key to continue.\n\n\n" + NotEnoughSpace(report)))
        << Shown(run.screensAtKey[DriveKey + 3]);
    EXPECT_EQ(run.tones, Beeps(3));
    EXPECT_TRUE(ClearedScreen(run.Now()));
}

}  // namespace
