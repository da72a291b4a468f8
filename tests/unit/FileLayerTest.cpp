#include <functional>

#include "DosServicesFixture.h"

namespace {

void WriteAndClose(const std::string& written) {
    Text text;
    for (char c : written) text.Append(c);
    OpenForOutput("OUT.TXT", 1);
    if (!written.empty()) WriteFileText(1, text);
    CloseFile(1);
}
}  // namespace

using FileLayerTest = DosServicesTest;

TEST_F(FileLayerTest, OutputIsWholeBlocksPaddedWithEndMarks) {
    const std::string batch = "ECHO OFF\r\nCD\\VANTORIX\r\nVT3\r\nCD\\";  // 31 bytes
    ASSERT_EQ(batch.size(), 31u);
    struct {
        std::string text;
        std::string file;
    } cases[] = {
        {batch, Padded(batch, 128)},
        {std::string(127, 'a'), Padded(std::string(127, 'a'), 128)},
        {std::string(128, 'b'), std::string(128, 'b')},
        {std::string(200, 'c'), Padded(std::string(200, 'c'), 256)},
        {"", ""},
    };
    for (auto& c : cases) {
        Run([&] { WriteAndClose(c.text); });
        EXPECT_FALSE(ErrorPending()) << c.text.size();
        EXPECT_EQ(Get("OUT.TXT"), c.file) << c.text.size();
    }
}

TEST_F(FileLayerTest, WritesIntegersAndLineEnds) {
    Run([&] {
        OpenForOutput("N.TXT", 1);
        for (int16_t v : {0, 1, -5, 32767, -32768}) WriteFileInteger(1, v);
        WriteFileLineEnd(1);
        CloseFile(1);
    });
    EXPECT_EQ(Get("N.TXT"), Padded(" 0  1 -5  32767 -32768 \r\n", 128));
}

TEST_F(FileLayerTest, MisuseGivesItsErrorNumber) {
    Text field;
    int16_t number = 0;
    Put("IN.TXT", "abc\r\n");
    struct {
        const char* what;
        std::function<void()> operation;
        uint8_t error, file;
    } cases[] = {
        {"number 0", [&] { OpenForInput("IN.TXT", 0); }, BadFileNumber, 0},
        {"number 5", [&] { ReadTextField(5, field); }, BadFileNumber, 5},
        {"open twice",
         [&] {
             OpenForInput("IN.TXT", 2);
             OpenForInput("IN.TXT", 2);
         },
         FileAlreadyOpen, 2},
        {"read not open", [&] { ReadTextField(1, field); }, FileNotOpen, 1},
        {"write not open", [&] { WriteFileLineEnd(3); }, FileNotOpen, 3},
        {"close not open", [&] { CloseFile(4); }, FileNotOpen, 4},
        {"read output",
         [&] {
             OpenForOutput("OUT.TXT", 1);
             ReadIntegerField(1, number);
         },
         WriteOnly, 1},
        {"write input",
         [&] {
             OpenForInput("IN.TXT", 1);
             WriteFileText(1, "x");
         },
         ReadOnly, 1},
        {"missing file", [&] { OpenForInput("NONE.TXT", 1); }, FileNotFound, 1},
        {"missing directory", [&] { OpenForOutput("NODIR\\X.TXT", 1); }, PathError, 1},
        {"read past the end",
         [&] {
             OpenForInput("IN.TXT", 1);
             ReadTextField(1, field);
             ReadTextField(1, field);
         },
         EndOfFile, 1},
    };
    for (auto& c : cases) {
        machine.reset();
        SetUp();
        Run(c.operation);
        EXPECT_EQ(Trap.errorNumber, c.error) << c.what;
        EXPECT_EQ(Trap.fileNumber, c.file) << c.what;
    }
}

TEST_F(FileLayerTest, TextAndIntegerFields) {
    Put("F.TXT", std::string("\"a,b\r\nc\"d,") + "  lead  trail  \r\n" + "\nx\r\n" +
                     " -12x,+7\r\n abc\r\n" + std::string(300, 'z') + "\r\n");
    Text fields[4];
    int16_t numbers[3] = {};
    Run([&] {
        OpenForInput("F.TXT", 1);
        ReadTextField(1, fields[0]);  // quoted, then unquoted up to the comma
        ReadTextField(1, fields[1]);  // leading blanks skipped, trailing kept
        ReadTextField(1, fields[2]);  // one LF skipped: the second is data
        ReadIntegerField(1, numbers[0]);
        ReadIntegerField(1, numbers[1]);
        ReadIntegerField(1, numbers[2]);
        ReadTextField(1, fields[3]);  // 300 bytes: 255 kept
    });
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(std::string(fields[0].Chars()), "a,b\r\ncd");
    EXPECT_EQ(std::string(fields[1].Chars()), "lead  trail  ");
    EXPECT_EQ(std::string(fields[2].Chars()), "\nx");
    EXPECT_EQ(numbers[0], -12);
    EXPECT_EQ(numbers[1], 7);
    EXPECT_EQ(numbers[2], 0);
    EXPECT_EQ(fields[3].length, 255);
}

// A value cut short by the end of the file leaves its destination as it was.
TEST_F(FileLayerTest, RawBytesAsStoredThenEndOfFile) {
    uint8_t raw[4] = {};
    Put("H.BIN", std::string("\xFD\x34\x12\x78", 4));
    Run([&] {
        OpenForInput("H.BIN", 1);
        ReadRawBytes(1, raw, 3);
    });
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(raw[0], 0xFD);
    EXPECT_EQ(raw[1] | raw[2] << 8, 0x1234);
    Run([&] { ReadRawBytes(1, raw, 2); });
    EXPECT_EQ(Trap.errorNumber, EndOfFile);
    EXPECT_EQ(raw[0], 0xFD);
    EXPECT_EQ(raw[1], 0x34);
}

TEST_F(FileLayerTest, NothingIsOpenedReadOrWrittenWhileAnErrorPends) {
    Text field;
    Put("IN.TXT", "abc\r\n");
    Run([&] {
        OpenForOutput("OUT.TXT", 2);
        OpenForInput("IN.TXT", 3);
        Record(DiskError, 0);
        OpenForOutput("NEW.TXT", 1);
        field = "kept";
        ReadTextField(3, field);
        WriteFileText(2, "lost");
        CloseFile(2);  // closing goes on all the same
        CloseFile(3);
    });
    EXPECT_EQ(Trap.errorNumber, DiskError);
    EXPECT_EQ(Trap.fileNumber, 0);
    EXPECT_FALSE(Get("NEW.TXT").has_value());
    EXPECT_EQ(std::string(field.Chars()), "kept");
    EXPECT_EQ(Get("OUT.TXT"), "");
    for (const FileSlot& slot : Files.slots) EXPECT_FALSE(slot.open);
}

TEST_F(FileLayerTest, ReadWriteOpensAnExistingFileOrCreatesOne) {
    Text field;
    Put("RW.TXT", "one\r\n");
    Run([&] {
        OpenReadWrite("RW.TXT", 1);
        ReadTextField(1, field);
        OpenReadWrite("NEW.TXT", 2);
        (void)CloseAllFiles();
    });
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(std::string(field.Chars()), "one");
    EXPECT_EQ(Get("RW.TXT"), "one\r\n");
    EXPECT_EQ(Get("NEW.TXT"), "");
    // Bytes written to such a file are kept, and so are those after them.
    Put("RW.TXT", "abcdef");
    Run([&] {
        OpenReadWrite("RW.TXT", 3);
        WriteFileText(3, "XY");
        CloseFile(3);
    });
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(Get("RW.TXT"), "XYcdef");
}

TEST_F(FileLayerTest, DiskFullAndFailingDosCalls) {
    drive->SetCapacity(100);
    Run([&] { WriteAndClose(std::string(10, 'x')); });
    EXPECT_EQ(Trap.errorNumber, DiskFull);
    EXPECT_EQ(Trap.fileNumber, 1);
}

TEST_F(FileLayerTest, FailingDosReadWriteAndCloseCalls) {
    Text field;
    Put("IN.TXT", "abc\r\n");
    struct {
        const char* what;
        uint8_t function;
        std::function<void()> operation;
        uint8_t error;
    } cases[] = {
        {"read", 0x3F,
         [&] {
             OpenForInput("IN.TXT", 1);
             ReadTextField(1, field);
         },
         FatalNetwork},
        {"write", 0x40, [&] { WriteAndClose(std::string(130, 'w')); }, FatalNetwork},
        {"close", 0x3E,
         [&] {
             OpenForInput("IN.TXT", 1);
             CloseFile(1);
         },
         FileNotFound},
        {"open", 0x3D, [&] { OpenForInput("IN.TXT", 1); }, DeniedAccess},
    };
    for (auto& c : cases) {
        machine.reset();
        SetUp();
        drive->ClearFailures();
        drive->FailOperation(c.function, "", 0x05);
        Run(c.operation);
        EXPECT_EQ(Trap.errorNumber, c.error) << c.what;
        EXPECT_EQ(Trap.fileNumber, 1) << c.what;
        EXPECT_FALSE(Files.slots[0].open && c.function == 0x3E) << c.what;
    }
}

TEST_F(FileLayerTest, CloseAllHandsOverAfterAFailingClose) {
    bool passed = false;
    drive->FailOperation(0x3E, "", 0x06);
    Run([&] {
        OpenForOutput("A.TXT", 1);
        OpenForOutput("B.TXT", 2);
        Arm(RecoveryPoint::DiskProblem);
        passed = CloseAllFiles();
    });
    EXPECT_FALSE(passed);
    EXPECT_EQ(TakenPoint(), RecoveryPoint::DiskProblem);
    EXPECT_EQ(Trap.errorNumber, FileNotFound);
    EXPECT_FALSE(Files.slots[0].open);
    EXPECT_TRUE(Files.slots[1].open);  // the step was abandoned before file 2
}
