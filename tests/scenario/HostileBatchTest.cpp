// The game's batch file turned against the interpreter: one that starts the
// interpreter again without end, and one that chains to itself for ever.
#include <gtest/gtest.h>

#include "emu/KeyCodes.h"
#include "scenario/Scenario.h"

namespace {

const std::string RecordAfterPlaying = "EGA\r\n 0 \r\n";

// An installed game in C:\VT3 whose VXRUN is the batch file given.
struct InstalledBatch : Scenario {
    explicit InstalledBatch(const std::string& batch) {
        c->PutDirectory("\\VT3");
        c->PutFile("\\VT3\\VX3.DAT", Padded(RecordAfterPlaying));
        c->PutFile("\\VT3\\VX3.SCR", TitleFile(0, std::vector<uint8_t>(4000, 0x1E)));
        c->PutFile("\\VT3\\VXRUN.BAT", batch);
        Start("C:\\VT3");
    }
    // The launcher's road ran to its end: the record rewritten, the root current.
    void ExpectLauncherEnded(RunOutcome outcome) {
        EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
        EXPECT_EQ(commands, std::vector<std::string>{"VXRUN"});
        EXPECT_EQ(File(c, "\\VT3\\VX3.DAT"), Padded(RecordAfterPlaying));
        EXPECT_EQ(pc->dos().CurrentDirectory('C'), "\\");
        EXPECT_EQ(pc->dos().shellDepth, 0);
    }
};

bool Shows(const Screen& screen, const std::string& text) {
    return screen.Text().find(text) != std::string::npos;
}

TEST(HostileBatch, NestingInterpretersRunsOutOfMemoryAsDosDoes) {
    // Each level holds an interpreter; the deepest finds no memory left and
    // says so, pauses, and Ctrl+C with Y then ends every level.
    for (uint16_t kb : {uint16_t{96}, uint16_t{640}, uint16_t{1024}}) {
        SCOPED_TRACE(kb);
        InstalledBatch run("@COMMAND /C VXRUN\r\n@PAUSE\r\n");
        run.config.memoryKb = kb;
        uint16_t freeBefore = 0;
        run.onKey = [&](size_t taken) {
            if (taken == 0) freeBefore = run.pc->dos().FreeParagraphs();  // the title's key
            if (taken == 1) {
                run.pc->keyboard().Push(Keys::Ctrl('C'));
                run.pc->keyboard().Push(Keys::CharKey('Y'));
            }
        };
        run.Keys("x ");
        run.ExpectLauncherEnded(run.Run());
        ASSERT_GE(run.screensAtKey.size(), 4u);
        const Screen& deepest = run.screensAtKey[1];
        EXPECT_TRUE(Shows(deepest, "Insufficient memory\nPress any key to continue . . ."))
            << deepest.Text();
        EXPECT_TRUE(Shows(run.screensAtKey[3], "^C\nTerminate batch job (Y/N)?"));
        // Every interpreter gave its memory back.
        EXPECT_EQ(run.pc->dos().FreeParagraphs(), freeBefore);
    }
}

TEST(HostileBatch, TooLittleMemoryForOneInterpreterLeavesTheGameUnstarted) {
    InstalledBatch run("COPY VX3.SCR STARTED.TXT\r\n");
    run.config.memoryKb = 80;  // enough for the program, not for COMMAND.COM too
    run.Keys("x");
    RunOutcome outcome = run.Run();
    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_TRUE(run.commands.empty());  // the interpreter never started
    EXPECT_FALSE(run.Exists(run.c, "\\VT3\\STARTED.TXT"));
    EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded(RecordAfterPlaying));
}

// VXRUN starts LOOP in a second interpreter; LOOP chains to itself without
// end. Had the first batch file gone on, it would have made AFTER.TXT.
const char* const Chained = "COMMAND /C LOOP\r\nCOPY VX3.SCR AFTER.TXT\r\n";
const char* const Loop = "@ECHO OFF\r\nECHO round\r\nLOOP\r\n";

TEST(HostileBatch, CtrlCTypedAheadAsksAndNGoesOnThenYEndsEveryLevel) {
    InstalledBatch run(Chained);
    run.c->PutFile("\\VT3\\LOOP.BAT", Loop);
    // At the question, keys other than Y and N are passed over.
    run.Keys("x");
    run.Key(Keys::Ctrl('C')).Keys("qN");
    run.onKey = [&](size_t taken) {
        if (taken == 3) {  // the N: Ctrl+C again, then Y
            run.pc->keyboard().Push(Keys::Ctrl('C'));
            run.pc->keyboard().Push(Keys::CharKey('y'));
        }
    };
    run.ExpectLauncherEnded(run.Run());
    EXPECT_FALSE(run.Exists(run.c, "\\VT3\\AFTER.TXT"));
    ASSERT_EQ(run.screensAtKey.size(), 6u);
    EXPECT_TRUE(Shows(run.screensAtKey[2], "^C\nTerminate batch job (Y/N)?\n"));
    // After N the line in hand runs; the next check, in the second
    // interpreter, finds the second Ctrl+C, and its Y ends both levels.
    EXPECT_TRUE(Shows(run.screensAtKey[5],
                      "Terminate batch job (Y/N)?N\n\nC:\\VT3>COMMAND /C LOOP\n^C\n"
                      "Terminate batch job (Y/N)?"))
        << run.screensAtKey[5].Text();
}

// Keys that come from the terminal while the batch job runs.
struct ArrivingKeys : InstalledBatch {
    using InstalledBatch::InstalledBatch;
    size_t polls = 0;
    void PollKeys(Keyboard& keyboard) override {
        if (++polls == 50) {
            keyboard.Push(Keys::Ctrl('C'));
            keyboard.Push(Keys::CharKey('Y'));
        }
    }
};

TEST(HostileBatch, CtrlCFromTheTerminalStopsAChainThatNeverEnds) {
    ArrivingKeys run(Chained);
    run.c->PutFile("\\VT3\\LOOP.BAT", Loop);
    run.Keys("x");
    run.ExpectLauncherEnded(run.Run());
    EXPECT_EQ(run.polls, 50u);  // the check is made before every line, and no more after Y
    EXPECT_FALSE(run.Exists(run.c, "\\VT3\\AFTER.TXT"));
}

}  // namespace
