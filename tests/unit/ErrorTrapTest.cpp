#include "DosServicesFixture.h"
#include "flow/ProgramReset.h"

namespace {}

using ErrorTrapTest = DosServicesTest;

TEST_F(ErrorTrapTest, CheckGoesOnOrHandsOverToTheArmedPoint) {
    struct {
        RecoveryPoint armed;
        bool pending, goesOn, stillPending;
    } cases[] = {
        {RecoveryPoint::InstallerEntry, false, true, false},
        {RecoveryPoint::InstallerEntry, true, false, true},
        {RecoveryPoint::DiskProblem, true, false, true},
        {RecoveryPoint::DirectoryProblem, true, false, true},
        {RecoveryPoint::Continue, true, true, true},
    };
    for (auto& c : cases) {
        SetUp();
        Arm(c.armed);
        if (c.pending) Record(PathError, 0);
        EXPECT_EQ(Check(), c.goesOn) << static_cast<int>(c.armed);
        EXPECT_EQ(ErrorPending(), c.stillPending) << static_cast<int>(c.armed);
        if (!c.goesOn) {
            EXPECT_EQ(TakenPoint(), c.armed);
        }
    }
}

TEST_F(ErrorTrapTest, LaterFailureReplacesEarlierAndEndingPassesEveryCheck) {
    Record(FileNotFound, 1);
    Record(DiskFull, 2);
    EXPECT_EQ(Trap.errorNumber, DiskFull);
    EXPECT_EQ(Trap.fileNumber, 2);
    Arm(RecoveryPoint::DiskProblem);
    Trap.ending = true;
    EXPECT_TRUE(Check());
    ClearError();
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(Trap.fileNumber, 0);
}

TEST_F(ErrorTrapTest, NoPointArmedShowsTheReportAndContinues) {
    bool passed = false;
    Keys({{'c', 0x2E}});
    Run([&] {
        OpenForInput("NONE.DAT", 1);
        passed = Check();
    });
    EXPECT_TRUE(passed);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(Row(0), "File Not Found Error in File #001");
}

TEST_F(ErrorTrapTest, CloseAllChecksOnlyAfterAFailingClose) {
    bool passed = false;
    Run([&] {
        OpenForOutput("A.TXT", 1);
        OpenForOutput("B.TXT", 2);
        WriteFileText(2, "b");
        Record(DiskError, 0);  // pending before: the good closes do not hand over
        Arm(RecoveryPoint::DiskProblem);
        passed = CloseAllFiles();
    });
    EXPECT_TRUE(passed);
    EXPECT_EQ(Get("B.TXT"), Padded("b", 128));
    EXPECT_EQ(Trap.errorNumber, DiskError);
}

// One process runs the program many times (the tests, the emulated PC): where
// the last failing Check went must not reach the next run.
TEST_F(ErrorTrapTest, TheResetForgetsThePendingErrorAndThePointTaken) {
    Arm(RecoveryPoint::DiskProblem);
    Record(PathError, 0);
    EXPECT_FALSE(Check());
    ResetProgramState();
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(TakenPoint(), RecoveryPoint::None);
}
