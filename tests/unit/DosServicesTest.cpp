#include "DosServicesFixture.h"

using DosServicesUnitTest = DosServicesTest;

TEST_F(DosServicesUnitTest, DosCodesMapToErrorNumbers) {
    const std::pair<uint16_t, uint8_t> table[] = {
        {0x02, FileNotFound},
        {0x03, PathError},
        {0x04, DosFileLimit},
        {0x05, DeniedAccess},
        {0x06, BadFileName},
        {0x0B, BadFileName},
        {0x0C, 0},
        {0x01, DiskError},
        {0x0F, DiskError},
        {0x12, DiskError},
        {0x50, DiskError},
    };
    for (auto [code, number] : table) EXPECT_EQ(MapDosError(code), number) << code;
    Record(DiskFull, 1);
    RecordDosError(0x0C, 1);
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(Trap.fileNumber, 0);
}

TEST_F(DosServicesUnitTest, ReportLinesNameTheErrorAndTheFile) {
    bool passed = false;
    struct {
        uint8_t error, file;
        const char* line;
    } cases[] = {
        {FileNotFound, 1, "File Not Found Error in File #001"},
        {PathError, 0, "Path Error"},
        {FileAlreadyOpen, 1, "File Already Open Error in File #001"},
        {FatalNetwork, 4, "Fatal Network (R/W/UNLOCK) Error in File #004"},
        {BadFileNumber, 123, "Bad File Number Error in File #123"},
    };
    for (auto& c : cases) {
        machine.reset();
        SetUp();
        Keys({{'C', 0x2E}});
        Run([&] {
            Record(c.error, c.file);
            passed = Check();
        });
        EXPECT_TRUE(passed);
        EXPECT_EQ(Row(0), c.line);
        EXPECT_EQ(Row(1), "(C)ontinue or (S)top?");
        EXPECT_EQ(pc().VideoGetCursor(0).row, 2);
    }
}

TEST_F(DosServicesUnitTest, ReportAnswersFoldCaseAndIgnoreOtherKeys) {
    bool passed = false;
    const KeyStroke enter{13, 0x1C}, esc{27, 0x01}, x{'x', 0x2D};
    struct {
        const char* what;
        std::vector<KeyStroke> keys;
        bool continues;
    } cases[] = {
        {"c", {{'c', 0x2E}}, true},
        {"C", {{'C', 0x2E}}, true},
        {"F9", {{0, 0x43}}, true},
        {"s", {{'s', 0x1F}}, false},
        {"S", {{'S', 0x1F}}, false},
        {"Delete", {{0, 0x53}}, false},
        {"ignored, then c", {enter, esc, x, {0, 0x3B}, {'c', 0x2E}}, true},
    };
    for (auto& c : cases) {
        machine.reset();
        SetUp();
        Keys(c.keys);
        passed = false;
        RunOutcome outcome = Run([&] {
            OpenForOutput("KEPT.TXT", 2);
            WriteFileText(2, "x");
            Record(PathError, 0);
            passed = Check();
        });
        EXPECT_EQ(outcome.how, RunOutcome::How::Exited) << c.what;
        EXPECT_EQ(passed, c.continues) << c.what;
        EXPECT_TRUE(pc().keyboard().Empty()) << c.what;
        // Stop ends the program through EndProgram, which finishes open files.
        if (!c.continues) {
            EXPECT_EQ(Get("KEPT.TXT"), Padded("x", 128)) << c.what;
        }
    }
}

TEST_F(DosServicesUnitTest, DirectoryOperationsRunWhileAnErrorPendsAndSettleIt) {
    bool passed = false;
    Put("GAMES\\X", "");
    Run([&] {
        Arm(RecoveryPoint::Continue);
        Record(DiskFull, 1);
        passed = MakeDirectory("GAMES");  // exists: its own error replaces the pending one
    });
    EXPECT_TRUE(passed);
    EXPECT_EQ(Trap.errorNumber, DeniedAccess);
    EXPECT_EQ(Trap.fileNumber, 0);
    Run([&] { passed = ChangeDirectory("GAMES"); });
    EXPECT_TRUE(passed);
    EXPECT_FALSE(ErrorPending());
    Run([&] {
        Arm(RecoveryPoint::DirectoryProblem);
        passed = ChangeDirectory("\\NOWHERE");
    });
    EXPECT_FALSE(passed);
    EXPECT_EQ(Trap.errorNumber, PathError);
    EXPECT_EQ(TakenPoint(), RecoveryPoint::DirectoryProblem);
    Run([&] {
        Arm(RecoveryPoint::Continue);
        passed = MakeDirectory("\\VT3") && DeleteFile("\\GAMES\\X") && DeleteFile("\\GAMES\\X");
    });
    EXPECT_TRUE(passed);
    EXPECT_TRUE(drive->DirectoryExists("\\VT3"));
    EXPECT_EQ(Trap.errorNumber, FileNotFound);
}

TEST_F(DosServicesUnitTest, CurrentDirectoryNamesDriveAndPath) {
    Text directory;
    Put("GAMES\\X", "");
    Run([&] { CurrentDirectory(0, directory); });
    EXPECT_EQ(std::string(directory.Chars()), "C:\\");
    Run([&] {
        (void)ChangeDirectory("GAMES");
        CurrentDirectory(3, directory);
    });
    EXPECT_EQ(std::string(directory.Chars()), "C:\\GAMES");
    Run([&] { CurrentDirectory(7, directory); });  // no drive G
    EXPECT_EQ(directory.length, 0);
}

TEST_F(DosServicesUnitTest, BreakWritesItsLineAndEnds) {
    RunOutcome outcome = Run([&] {
        ConfigureConsoleForActiveMode();
        BreakHandler();
    });
    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(Row(1), "Break");
    EXPECT_TRUE(Trap.ending);
}

TEST_F(DosServicesUnitTest, CommandTailCarriesLengthSlashCAndCarriageReturn) {
    uint8_t tail[128] = {};
    BuildCommandTail("VXRUN", tail);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), 10), "\x08/C VXRUN\r");
    BuildCommandTail("COPY A:*.EXE", tail);
    EXPECT_EQ(tail[0], 15);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail + 1), 16), "/C COPY A:*.EXE\r");
    BuildCommandTail("", tail);
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[1], 0x0D);
    BuildCommandTail(std::string(200, 'x').c_str(), tail);  // cut to what a tail holds
    EXPECT_EQ(tail[0], 126);
    EXPECT_EQ(tail[127], 0x0D);
}

// The search stays inside the environment: its entries end at the empty
// one, and its memory block header (kind M or Z, size in paragraphs) bounds
// a block without that end. What lies beyond is never taken for an entry.
TEST_F(DosServicesUnitTest, ComspecSearchResumesAfterTheDifferingByteAndStaysInTheBlock) {
    struct Case {
        std::string block;
        const char* expected;
        uint16_t paragraphs = 0;  // 0: no memory block header in front
    };
    static const Case cases[] = {
        {std::string("COMSPEC=A:\\X.COM\0\0", 19), "A:\\X.COM"},
        {std::string("PATH=C:\\\0XCOMSPEC=B.COM\0\0", 25), "B.COM"},  // inside an entry
        // The first attempt fails at the second C and resumes past it, so
        // the entry inside COMCOMSPEC is missed.
        {std::string("COMCOMSPEC=C.COM\0COMSPEC=D.COM\0\0", 33), "D.COM"},
        {std::string("PATH=C:\\\0\0", 10), nullptr},
        // After the end: the count word and the program's path, then code.
        {std::string("PATH=C:\\\0\0\1\0C:\\VT3.COM\0COMSPEC=\0", 32), nullptr},
        {std::string("\0COMSPEC=E.COM\0\0", 17), nullptr},  // no entries at all
        // A block of one paragraph whose entries run on past it.
        {std::string("PATH=C:\\ABCDEFGHICOMSPEC=F.COM\0\0", 33), nullptr, 1},
        {std::string("COMSPEC=G.COM\0\0", 15), "G.COM", 1},
    };
    Text path;
    bool found = false;
    for (const Case& k : cases) {
        for (uint32_t i = 0x6FFF0; i < 0x78000; ++i) pc().memory()[i] = 0;
        for (size_t i = 0; i < k.block.size(); ++i)
            pc().memory()[0x70000 + i] = static_cast<uint8_t>(k.block[i]);
        if (k.paragraphs) {
            pc().memory().SetByte(0x6FFF, 0, 'M');
            pc().memory().SetWord(0x6FFF, 3, k.paragraphs);
        }
        Run([&] { found = FindComspec(0x7000, path); });
        EXPECT_EQ(found, k.expected != nullptr) << k.block;
        if (k.expected) {
            EXPECT_EQ(std::string(path.Chars()), k.expected);
        }
    }
}

namespace {
struct CommandLog : PcHooks {
    std::vector<std::string> lines;
    void CommandHanded(const std::string& line) override { lines.push_back(line); }
};
}  // namespace

TEST_F(DosServicesUnitTest, CommandShellRunsTheInterpreterOrReturnsWithoutOne) {
    CommandLog log;
    config.hooks = &log;
    Record(DiskFull, 1);
    (void)pc().DosResizeMemory(pc().ProgramSegment(), 0x0BB0);  // as the start-up does
    Run([&] { CommandShell("CD\\"); });
    EXPECT_EQ(log.lines, std::vector<std::string>{"CD\\"});
    EXPECT_EQ(Trap.errorNumber, DiskFull);  // left as it was
    // Without the entry the search gives up, and the program goes on.
    uint16_t environment = pc().PeekWord(pc().ProgramSegment(), 0x2C);
    uint32_t base = static_cast<uint32_t>(environment) << 4;
    for (uint32_t i = 0; i + 8 <= 0x8000; ++i)
        if (std::equal(std::begin("COMSPEC="), std::end("COMSPEC=") - 1, &pc().memory()[base + i]))
            pc().memory()[base + i] = 'X';
    bool returned = false;
    RunOutcome outcome = Run([&] {
        CommandShell("VXRUN");
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(DosServicesUnitTest, EndProgramPassesOverErrorsFinishesFilesAndRestoresTheVector) {
    std::string report[2];
    const FarPointer original = pc().DosGetVector(0);
    drive->FailOperation(0x3E, "", 0x06);  // the close fails: no report, no recovery
    RunOutcome outcome = Run([&] {
        RememberDivisionVector();
        Pc().DosSetVector(0, FarPointer{0x1234, 0x5678});
        OpenForOutput("LAST.TXT", 1);
        WriteFileText(1, "end");
        EndProgram();
    });
    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(Get("LAST.TXT"), Padded("end", 128));
    FarPointer now = pc().DosGetVector(0);
    EXPECT_EQ(now.segment, original.segment);
    EXPECT_EQ(now.offset, original.offset);
}
