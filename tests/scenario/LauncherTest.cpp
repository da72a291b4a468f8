// The launcher road: started where the game is installed.
#include <gtest/gtest.h>

#include "scenario/Scenario.h"

namespace {

// Starts the launcher in a directory where the game is already installed and follows the launch
// record through a run. Each test builds a fresh machine, may alter the record or make operations
// fail, queues keys, and only then calls Run. Afterwards it compares the commands given, the
// screens saved at keys and commands, and the record left on drive C. A usable record leads to
// VXRUN between two rewrites, 1 before the game and 0 after it; a failure on that road leads to
// the installer's introduction instead.
const std::string RecordWhilePlaying = "EGA\r\n 1 \r\n";
const std::string RecordAfterPlaying = "EGA\r\n 0 \r\n";

// An installed game in C:\VT3, started from there.
struct Installed : Scenario {
    // The record must be in place before Run. Tests that need another one put it over this one,
    // under the same path.
    Installed() {
        c->PutDirectory("\\VT3");
        c->PutFile("\\VT3\\VX3.DAT", Padded(RecordAfterPlaying));
        c->PutFile("\\VT3\\VX3.SCR", TitleFile(0, std::vector<uint8_t>(4000, 0x1E)));
        Start("C:\\VT3");
    }
};

TEST(LauncherRoad, RunsTheGameBetweenTwoRecordWritesAndEndsOnACleanScreen) {
    Installed run;
    std::vector<uint8_t> recordDuringGame;
    // The hook sees the record as it stands when VXRUN is given, so it catches the 1 that the
    // second write later replaces.
    run.onCommand = [&](const std::string&) {
        recordDuringGame = *run.c->GetFile("\\VT3\\VX3.DAT");
    };
    run.Keys("x");
    RunOutcome outcome = run.Run();

    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_EQ(outcome.exitCode, 0);
    ASSERT_EQ(run.commands, std::vector<std::string>{"VXRUN"});
    EXPECT_EQ(recordDuringGame, Padded(RecordWhilePlaying));
    EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded(RecordAfterPlaying));

    // The screen while the game starts: the notice has scrolled the title away.
    const Screen& s = run.screensAtCommand[0];
    EXPECT_EQ(s.Row(0).substr(0, 17), "          _______");
    EXPECT_EQ(s.Row(7).substr(0, 26), "       |___|___|    MEMBER");
    for (int row : {8, 9, 10, 21, 22, 23}) EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(s.Row(11), std::string(10, ' ') +
                             "Torvane Software is a member of the Association of Shareware" +
                             std::string(10, ' '));
    EXPECT_EQ(s.Row(18).substr(10, 60),
              "for members' products.  Please write to the ASP Ombudsman at");
    for (int row = 11; row <= 20; ++row) {
        EXPECT_EQ(s.Row(row).substr(0, 10), std::string(10, ' ')) << row;
        EXPECT_NE(s.Row(row)[10], ' ') << row;
        EXPECT_EQ(s.Row(row)[79], ' ') << row;  // none wraps
    }
    EXPECT_EQ(s.Row(24).substr(23, 32), " Loading Program -- Please wait ");
    // The loading line is 32 characters from column 23, so it ends at column 23 + 32 - 1 = 54; the
    // rest of the row keeps the normal attribute.
    for (int col = 0; col < 80; ++col)
        EXPECT_EQ(s.Attribute(24, col), col >= 23 && col <= 54 ? 0x70 : 0x07) << col;

    // The end: root directory current, a cleared screen, the cursor at the top left.
    EXPECT_EQ(run.pc->dos().CurrentDirectory('C'), "\\");
    const Screen end = run.Now();
    // 80 columns by 25 rows make 2000 cells, each a character byte followed by its attribute byte.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(end.cells[i * 2], ' ');
        ASSERT_EQ(end.cells[i * 2 + 1], 0x07);
    }
    EXPECT_FALSE(run.pc->video().CursorHidden());
    EXPECT_EQ(run.pc->video().CursorRow(), 0);
    EXPECT_EQ(run.pc->video().CursorColumn(), 0);
}

TEST(LauncherRoad, ReadsTheRecordsThatItsFieldRulesAccept) {
    struct Case {
        std::string record;
        std::string adapterWrittenBack;
    };
    // A comma ends the first field as a line end does, leading spaces are dropped, and the second
    // field need not be a number. The adapter name is carried into the rewritten record, so VGA
    // stays VGA.
    for (const Case& c : std::vector<Case>{
             {"EGA,1\r\n", "EGA"},
             {"   EGA\r\n 1 \r\n", "EGA"},
             {"VGA\r\nrunning\r\n", "VGA"},
         }) {
        Installed run;
        run.c->PutFile("\\VT3\\VX3.DAT", Bytes(c.record));
        run.Keys("x");
        run.Run();
        EXPECT_EQ(run.commands, std::vector<std::string>{"VXRUN"}) << c.record;
        EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded(c.adapterWrittenBack + "\r\n 0 \r\n"))
            << c.record;
    }
}

std::string IntroductionLine() {
    return "Because Vantorix III makes full use of the capabilities of your";
}

TEST(LauncherRoad, RecordsThatCannotBeReadOrRewrittenLeadIntoTheInstaller) {
    // Each of these starts the installer's opening after the title; the key
    // n then ends the program.
    const std::vector<std::function<void(Installed&)>> setups = {
        [](Installed& r) { r.c->PutFile("\\VT3\\VX3.DAT", std::vector<uint8_t>{}); },
        [](Installed& r) { r.c->PutFile("\\VT3\\VX3.DAT", Padded("EGA\r\n")); },
        [](Installed& r) { r.c->PutFile("\\VT3\\VX3.DAT", Padded("")); },
        [](Installed& r) {
            // The explicit length of 11 keeps the bytes after the leading zero; without it the
            // string would end there and be empty.
            r.c->PutFile("\\VT3\\VX3.DAT", Bytes(std::string("\0EGA\r\n 0 \r\n", 11)));
        },
        [](Installed& r) { r.c->SetReadOnlyFile("\\VT3\\VX3.DAT", true); },
    };
    for (size_t i = 0; i < setups.size(); ++i) {
        Installed run;
        setups[i](run);
        run.Keys("xn");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        EXPECT_TRUE(run.commands.empty()) << i;
        // One key is taken at the title and one at the introduction; stopping here on any other
        // count keeps the index below in range.
        ASSERT_EQ(run.screensAtKey.size(), 2u) << i;
        EXPECT_EQ(run.screensAtKey[1].Row(1).substr(0, 63), IntroductionLine()) << i;
        EXPECT_EQ(run.Now().Text(), std::string(25, '\n')) << i;
    }
}

TEST(LauncherRoad, AFailingWriteAfterTheGameOpensTheInstaller) {
    Installed run;
    // Armed only when VXRUN is given, so the first record write has already succeeded and just the
    // one after the game fails.
    run.onCommand = [&](const std::string&) { run.c->FailOperation(0x3C, "VX3.DAT", 5); };
    // The x answers the title; the n waits in the queue until the installer opens after the game.
    run.Keys("xn");
    run.Run();
    EXPECT_EQ(run.commands, std::vector<std::string>{"VXRUN"});
    ASSERT_EQ(run.screensAtKey.size(), 2u);
    EXPECT_EQ(run.screensAtKey[1].Row(1).substr(0, 63), IntroductionLine());
    // The record still says the game is running: the second write failed.
    EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded(RecordWhilePlaying));
}

}  // namespace
