/*
 * Checks how the launch record in VX3.DAT is written from State and read back into it, on an
 * emulated DOS drive. Tests fill State or put raw bytes on the drive, arm a recovery point inside
 * Run, and then compare the file's bytes, State and the error details in Trap. These globals
 * outlive a Run, so a second Run in one test goes on from what the first left.
 */
#include "DosServicesFixture.h"
#include "launcher/LaunchRecord.h"

using LaunchRecordTest = DosServicesTest;

TEST_F(LaunchRecordTest, WritesTwoLinesPaddedToOneBlock) {
    bool result = false;
    // The pass for flag 0 writes over the file from flag 1. Each record has 10 bytes of text, so
    // 118 bytes of 1Ah fill the block.
    for (int16_t flag = 1; flag >= 0; --flag) {
        Run([&] {
            State.AdapterName = "EGA";
            State.InGameFlag = flag;
            Arm(RecoveryPoint::InstallerEntry);
            result = WriteLaunchRecord();
        });
        ASSERT_TRUE(result);
        std::string expected =
            Padded(std::string("EGA\r\n ") + static_cast<char>('0' + flag) + " \r\n", 128);
        EXPECT_EQ(Get("VX3.DAT"), expected) << "flag " << flag;
        EXPECT_FALSE(Files.slots[0].open);
    }
}

struct RecordCase {
    const char* what;
    std::string bytes;
    bool read;
    const char* adapterName;
};

TEST_F(LaunchRecordTest, ReadsOrRefusesRecords) {
    bool result = false;
    // The blanks take offsets 0 to 125, so "VG" ends the first 128-byte block and "A" starts the
    // second.
    const std::string twoBlocks = std::string(126, ' ') + "VGA" + "\r\n 1 \r\n";
    // The second DOS read delivers 5 bytes; the first block's CR further on
    // in the buffer must not be taken for line 2's missing CR.
    const std::string shortSecondBlock =
        "\"EGA" + std::string(6, 'x') + "\r" + std::string(117, 'y') + "\"\r\n 1";
    const RecordCase cases[] = {
        {"as written", Padded("EGA\r\n 1 \r\n", 128), true, "EGA"},
        {"comma ends line 1", "EGA,1\r\n", true, "EGA"},
        {"leading blanks", Padded("   EGA\r\n 0 \r\n", 128), true, "EGA"},
        {"any text on line 2", "EGA\r\nxyz\r", true, "EGA"},
        {"quoted", "\"E,G\rA\" x\r\n1\r\n", true, "E,G\rA x"},
        {"across blocks", twoBlocks, true, "VGA"},
        {"line 1 only", Padded("EGA\r\n", 128), false, nullptr},
        {"empty", "", false, nullptr},
        {"1Ah first", Padded("", 128), false, nullptr},
        {"00h first", std::string(128, '\0'), false, nullptr},
        {"ends inside line 1", "EGA", false, nullptr},
        {"ends before line 2's CR", "EGA\r\n 1 ", false, nullptr},
        {"short second block", shortSecondBlock, false, nullptr},
    };
    for (const RecordCase& c : cases) {
        // A refused row leaves its error in Trap, so each row needs cleared state and a newly
        // built machine; the drive object is kept.
        SetUp();
        machine.reset();
        Put("VX3.DAT", c.bytes);
        Run([&] {
            Arm(RecoveryPoint::InstallerEntry);
            result = ReadLaunchRecord();
        });
        EXPECT_EQ(result, c.read) << c.what;
        // Refused rows have a null adapterName, which must not reach the string comparison.
        if (c.read) {
            EXPECT_EQ(std::string(State.AdapterName.Chars()), c.adapterName) << c.what;
            EXPECT_FALSE(ErrorPending()) << c.what;
            EXPECT_FALSE(Files.slots[0].open) << c.what;
        } else {
            EXPECT_EQ(TakenPoint(), RecoveryPoint::InstallerEntry) << c.what;
            EXPECT_EQ(Trap.errorNumber, EndOfFile) << c.what;
            EXPECT_EQ(Trap.fileNumber, 1) << c.what;
        }
    }
}

TEST_F(LaunchRecordTest, MissingRecordEntersTheInstaller) {
    bool result = false;
    Run([&] {
        Arm(RecoveryPoint::InstallerEntry);
        result = ReadLaunchRecord();
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(TakenPoint(), RecoveryPoint::InstallerEntry);
    EXPECT_EQ(Trap.errorNumber, FileNotFound);
    EXPECT_EQ(Trap.fileNumber, 1);
}

TEST_F(LaunchRecordTest, WritesBackWhatWasReadWithoutLeadingBlanks) {
    bool result = false;
    Put("VX3.DAT", "  EGA\r\n 0 \r\n");
    Run([&] {
        Arm(RecoveryPoint::InstallerEntry);
        result = ReadLaunchRecord();
        // The file held flag 0, so the 1 expected below can only come from State at the time of
        // writing.
        State.InGameFlag = 1;
        result = result && WriteLaunchRecord();
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(Get("VX3.DAT"), Padded("EGA\r\n 1 \r\n", 128));
}

TEST_F(LaunchRecordTest, FailedWriteUnderTheContinuePointLeavesLaterWritesUndone) {
    bool result = false;
    Put("VX3.DAT", "old");
    drive->SetReadOnlyFile("\\VX3.DAT", true);
    Run([&] {
        State.AdapterName = "EGA";
        Arm(RecoveryPoint::Continue);
        result = WriteLaunchRecord();
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(Trap.errorNumber, DeniedAccess);
    EXPECT_EQ(Get("VX3.DAT"), "old");
    drive->SetReadOnlyFile("\\VX3.DAT", false);
    // Trap still holds the denied access from the first Run. The file is writable again, so only
    // the pending error can keep the old bytes. Both calls return true though neither stored
    // anything.
    Run([&] { result = WriteLaunchRecord(); });
    EXPECT_TRUE(result);
    EXPECT_EQ(Get("VX3.DAT"), "old");  // the error still pends: nothing opened
}
