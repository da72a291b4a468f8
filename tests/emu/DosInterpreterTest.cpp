/*
 * Checks the DOS command interpreter by running command lines through Shell on an emulated PC and
 * comparing the screen text, the files on the drives and what the hooks recorded. Two pattern
 * tests come first, because COPY's wildcards rest on the same matching. Most tests use the
 * fixture's memory volumes a and c, which have to be filled or replaced before Config builds the
 * PC from them; the program runner test puts a real host directory in place of drive C.
 */
#include "DosFixture.h"
#include "emu/dos/MemoryVolume.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace {

// The name is compared as eight characters plus three, each part padded with blanks. "VX?.EXE"
// becomes "VX?" and five blanks, then "EXE": the ? accepts the blank in VX.EXE and the R in
// VXR.EXE, but VXRU.EXE has a U where the pattern has a blank. "*.EX" fails on VXRUN.EXE in the
// same way, at the third character of the extension.
TEST(DosPattern, MatchesAsDosDoesOnTheElevenCharacterForm) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"VXRUN.EXE", "*.EXE", true},
        {"VXRUN.EXE", "*.EX", false},
        {"VXRUN.EXE", "*.*", true},
        {"VXRUN", "*.*", true},
        {"VXRUN", "VX*", true},
        {"VXRUN.EXE", "VX*", false},
        {"VXRUN.EXE", "V?RUN.E?E", true},
        {"VXRUN.EX", "*.EX?", true},
        {"VX.EXE", "VX?.EXE", true},
        {"VXR.EXE", "VX?.EXE", true},
        {"VXRU.EXE", "VX?.EXE", false},
        {"VXRUN.EXE", "*RUN.EXE", true},
        {"A.B", "a.b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

// The one-pass test of a host name gives what cutting it to 8.3 and
// comparing would: the name DOS could have made, upper-cased, or nothing.
TEST(DosPattern, AHostNameIsADosNameWhenCuttingItToShortChangesNothing) {
    // The list covers both case forms, lengths at and past the limits, dots in odd places, blanks,
    // characters DOS reserves, and bytes outside plain ASCII. ABCDEFGHI.J, for example, has nine
    // characters before the dot, so cutting must change it and it is no DOS name.
    for (const char* name : {"VXRUN.EXE",
                             "vxrun.exe",
                             "MiXeD.Dat",
                             "A",
                             "ABCDEFGH.IJK",
                             "ABCDEFGHI.J",
                             "A.BCDE",
                             "A.",
                             ".",
                             "..",
                             ".A",
                             "A.B.C",
                             " A",
                             "A .B",
                             "A. B",
                             "A.B ",
                             "A B.C",
                             "A*B",
                             "A?",
                             "A+B",
                             "A;B",
                             "A[B]",
                             "\x01A",
                             "\xe9t\xe9.txt",
                             "long name.txt",
                             "",
                             "12345678",
                             "A..B"}) {
        SCOPED_TRACE(name);
        auto cut = ShortName(name);
        // The expected answer is worked out the long way: "MiXeD.Dat" cuts to MIXED.DAT, which
        // equals its upper-cased form, so it is valid. The two directory entries "." and ".." are
        // ruled out by hand.
        const bool valid =
            std::string(name) != "." && std::string(name) != ".." && cut && *cut == UpperCase(name);
        std::string dosName;
        EXPECT_EQ(DosNameOfHost(name, dosName), valid);
        // The output name is compared only for a valid name; callers should not rely on what it
        // holds after a refusal.
        if (valid) {
            EXPECT_EQ(dosName, UpperCase(name));
        }
    }
}

using DosInterpreter = DosFixture;

TEST_F(DosInterpreter, CopyCases) {
    struct Case {
        const char* name;
        const char* start;
        const char* command;
        // No value in the cases that do not test a full disk.
        std::optional<uint64_t> capacity;  // of drive C
        std::vector<const char*> screen;   // lines expected, in order
        std::vector<const char*> onC;      // files expected on C
        std::vector<const char*> notOnC;
    } cases[] = {
        {"wildcard from another drive",
         "C:\\",
         "COPY A:*.EXE",
         std::nullopt,
         {"A:GAME.EXE", "A:VXRUN.EXE", "        2 file(s) copied"},
         {"\\GAME.EXE", "\\VXRUN.EXE"},
         {"\\README.DOC", "\\VXDOC"}},
        {"no match",
         "C:\\",
         "COPY A:*.EGA",
         std::nullopt,
         {"File not found - A:*.EGA", "        0 file(s) copied"},
         {},
         {"\\GAME.EXE"}},
        {"a pattern without a dot takes names without an extension",
         "C:\\",
         "COPY A:VX*",
         std::nullopt,
         {"A:VXDOC", "        1 file(s) copied"},
         {"\\VXDOC"},
         {"\\VXRUN.EXE"}},
        {"one file into a directory, no names listed",
         "C:\\",
         "copy a:\\readme.doc c:\\games",
         std::nullopt,
         {"        1 file(s) copied"},
         {"\\GAMES\\README.DOC"},
         {"\\README.DOC"}},
        {"a full disk leaves no partial copy",
         "C:\\",
         "COPY A:*.EXE",
         150,
         {"A:GAME.EXE", "A:VXRUN.EXE", "Insufficient disk space", "        1 file(s) copied"},
         {"\\GAME.EXE"},
         {"\\VXRUN.EXE"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Fresh volumes for each case, so that files copied by one case cannot satisfy or spoil
        // the next.
        a = MemoryVolume::Create();
        c = MemoryVolume::Create();
        // VXRUN.EXE is put in before GAME.EXE, yet the cases expect GAME.EXE to be copied first:
        // the order of creation does not decide the order of copying.
        a->PutFile("\\VXRUN.EXE", std::string(300, 'R'));
        a->PutFile("\\GAME.EXE", std::string(100, 'G'));
        a->PutFile("\\README.DOC", "doc");
        a->PutFile("\\VXDOC", "plain");
        c->PutDirectory("\\GAMES");
        // With 150 bytes, GAME.EXE's 100 fit and leave 50, too few for VXRUN.EXE's 300. The case
        // therefore expects one file copied and no trace of the second.
        c->SetCapacity(k.capacity);
        EmulatedPc pc(Config(k.start));
        DosResult r = Shell(pc, k.command);
        // Carry stays clear even when COPY finds nothing or runs out of space: such failures are
        // reported on the screen, not through the result of running the interpreter.
        EXPECT_FALSE(r.carry);
        std::string screen = ScreenText(pc);
        size_t at = 0;
        for (const char* line : k.screen) {
            // Each search starts just past the start of the previous hit, so the lines must appear
            // in the listed order, though others may stand between them. The newline pins the end
            // of the line. A missing line leaves the position alone, so the remaining ones are
            // still checked.
            size_t found = screen.find(std::string(line) + "\n", at);
            EXPECT_NE(found, std::string::npos) << line << " in\n" << screen;
            if (found != std::string::npos) at = found + 1;
        }
        // The expected bytes come from drive A under the same last name: \GAMES\README.DOC on C is
        // compared with README.DOC on A.
        for (const char* f : k.onC) EXPECT_EQ(c->GetFile(f), a->GetFile(LastComponent(f))) << f;
        for (const char* f : k.notOnC) EXPECT_FALSE(c->Exists(f)) << f;
    }
}

TEST_F(DosInterpreter, CopyOntoItselfIsRefusedAndTheFileKeepsItsBytes) {
    a->PutFile("\\VXRUN.EXE", "original bytes");
    for (const char* command : {"COPY A:*.EXE", "COPY VXRUN.EXE", "COPY A:\\VXRUN.EXE A:\\"}) {
        SCOPED_TRACE(command);
        EmulatedPc pc(Config("A:\\"));
        Shell(pc, command);
        // The two lines are searched as one string, so the zero count has to follow the refusal
        // directly.
        EXPECT_NE(
            ScreenText(pc).find("File cannot be copied onto itself\n        0 file(s) copied"),
            std::string::npos)
            << ScreenText(pc);
        EXPECT_EQ(a->GetFile("\\VXRUN.EXE"), Bytes("original bytes"));
    }
}

// A pattern onto one file joins the sources into it. When the target is the
// first source the others are appended to it, as DOS does; when it is a later
// one, DOS would have emptied it before reading it, so the join is refused
// and every file keeps its bytes.
TEST_F(DosInterpreter, APatternOntoOneOfItsSourcesNeverLosesItsBytes) {
    // For A.TXT, the first source, "aaa" stays and "bbb" and "ccc" are added, giving "aaabbbccc".
    // For B.TXT the join stops when B.TXT comes up as a source, so C.TXT is not expected on the
    // screen and B.TXT must still hold "bbb". ALL.DOC does not match *.TXT, so it is never one of
    // its own sources.
    struct Case {
        const char* command;
        std::vector<const char*> screen;
        const char *a, *b;  // A.TXT and B.TXT afterwards
        const char* all;    // ALL.DOC afterwards, if made
    } cases[] = {
        {"COPY *.TXT B.TXT",
         {"A.TXT", "B.TXT", "Content of destination lost before copy", "        0 file(s) copied"},
         "aaa",
         "bbb",
         nullptr},
        {"COPY *.TXT A.TXT",
         {"A.TXT", "B.TXT", "C.TXT", "        1 file(s) copied"},
         "aaabbbccc",
         "bbb",
         nullptr},
        {"COPY *.TXT ALL.DOC", {"C.TXT", "        1 file(s) copied"}, "aaa", "bbb", "aaabbbccc"},
        {"COPY B.TXT B.TXT",
         {"File cannot be copied onto itself", "        0 file(s) copied"},
         "aaa",
         "bbb",
         nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        c = MemoryVolume::Create();
        c->PutFile("\\A.TXT", "aaa");
        c->PutFile("\\B.TXT", "bbb");
        c->PutFile("\\C.TXT", "ccc");
        EmulatedPc pc(Config());
        Shell(pc, k.command);
        std::string screen = ScreenText(pc);
        size_t at = 0;
        for (const char* line : k.screen) {
            size_t found = screen.find(std::string(line) + "\n", at);
            EXPECT_NE(found, std::string::npos) << line << " in\n" << screen;
            if (found != std::string::npos) at = found + 1;
        }
        EXPECT_EQ(c->GetFile("\\A.TXT"), Bytes(k.a));
        EXPECT_EQ(c->GetFile("\\B.TXT"), Bytes(k.b));
        EXPECT_EQ(c->GetFile("\\C.TXT"), Bytes("ccc"));
        if (k.all)
            EXPECT_EQ(c->GetFile("\\ALL.DOC"), Bytes(k.all));
        else
            EXPECT_FALSE(c->Exists("\\ALL.DOC"));
        // Counting the entries also catches a leftover work file: three sources, plus ALL.DOC when
        // it is made.
        EXPECT_EQ(c->Entries("\\").size(), k.all ? 4u : 3u);
    }
}

TEST_F(DosInterpreter, DriveAndDirectoryChangesStayInForceAfterItReturns) {
    c->PutDirectory("\\GAMES\\VT3");
    EmulatedPc pc(Config("A:\\"));
    // This call counts drives from 0 for A, so C is 2. DosGetCurrentDirectory below counts from 1
    // and takes 0 as the default drive, so there C is 3.
    EXPECT_EQ(pc.DosGetDefaultDrive(), 0);
    Shell(pc, "C:");
    EXPECT_EQ(pc.DosGetDefaultDrive(), 2);
    EXPECT_EQ(hooks.commands, std::vector<std::string>{"C:"});

    // DOS returns at most 64 bytes here, the ending zero included. The path has no drive and no
    // leading backslash, so the root comes back as an empty string.
    char path[64];
    Shell(pc, "cd games\\vt3");
    pc.DosGetCurrentDirectory(0, path);
    EXPECT_STREQ(path, "GAMES\\VT3");
    Shell(pc, "CD..");
    pc.DosGetCurrentDirectory(3, path);
    EXPECT_STREQ(path, "GAMES");
    Shell(pc, "CD\\");
    pc.DosGetCurrentDirectory(0, path);
    EXPECT_STREQ(path, "");

    // Both commands fail, and neither may move the default drive away from C.
    Shell(pc, "Q:");
    Shell(pc, "CD \\NOWHERE");
    EXPECT_EQ(pc.DosGetDefaultDrive(), 2);
    EXPECT_NE(ScreenText(pc).find("Invalid drive specification\nInvalid directory\n"),
              std::string::npos)
        << ScreenText(pc);
}

TEST_F(DosInterpreter, BatchFilesEchoAndSimpleCommands) {
    c->PutDirectory("\\GAMES");
    c->PutFile("\\GAMES.BAT", std::string("ECHO OFF\r\nCD\\GAMES\r\nECHO in %0\r\nCD\\") +
                                  std::string(90, '\x1A'));
    EmulatedPc pc(Config());
    Shell(pc, "games");
    std::string screen = ScreenText(pc);
    // ECHO OFF is itself still shown after the prompt, since echo is on when it is read. %0 gives
    // the batch name as it was typed, in small letters.
    EXPECT_NE(screen.find("C:\\>ECHO OFF\nin games\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("C:\\GAMES>"), std::string::npos) << screen;  // echo stayed off
    char path[64];
    pc.DosGetCurrentDirectory(0, path);
    EXPECT_STREQ(path, "");

    Shell(pc, "FROBNICATE");
    Shell(pc, "REM nothing");
    Shell(pc, "ECHO hello there");
    // The key is queued first because PAUSE waits for one before Shell can return; the empty
    // keyboard at the end shows that PAUSE took it.
    pc.keyboard().Push(KeyStroke{'x', 0x2D});
    Shell(pc, "PAUSE");
    screen = ScreenText(pc);
    // REM ran between these two messages, so finding them on adjoining lines also shows that it
    // printed nothing.
    EXPECT_NE(
        screen.find("Bad command or file name\nhello there\nPress any key to continue . . .\n"),
        std::string::npos)
        << screen;
    EXPECT_TRUE(pc.keyboard().Empty());
}

TEST_F(DosInterpreter, DosProgramsGoToTheRunner) {
    auto dir =
        std::filesystem::temp_directory_path() / ("vt3-dos-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "GAMES");
    auto host = HostVolume::Create(dir);
    host->PutFile("\\GAMES\\VXRUN.EXE", "MZ");
    std::filesystem::create_directories(dir / "GAMES" / "my dir");
    host->PutFile("\\GAMES\\MY DIR\\RUN.EXE", "MZ");
    a->PutFile("\\VXRUN.COM", "x");
    PcConfig config = Config("C:\\GAMES");
    // Replaces the memory volume on C, because a runner needs a real directory to mount. A stays a
    // memory drive.
    config.drives['C'] = host;
    {
        EmulatedPc pc(config);
        // The request reaches the hooks even though no runner accepts it, so its fields can be
        // checked here. Its only mount is C, as A has no host directory.
        Shell(pc, "VXRUN -fast");  // no runner
        ASSERT_EQ(hooks.programs.size(), 1u);
        EXPECT_EQ(hooks.programs[0].drive, 'C');
        EXPECT_EQ(hooks.programs[0].directory, "\\GAMES");
        EXPECT_EQ(hooks.programs[0].program, "C:\\GAMES\\VXRUN.EXE");
        EXPECT_EQ(hooks.programs[0].arguments, "-fast");
        ASSERT_EQ(hooks.programs[0].mounts.size(), 1u);
        EXPECT_EQ(hooks.programs[0].mounts[0].first, 'C');
        EXPECT_NE(ScreenText(pc).find("Cannot run DOS programs here"), std::string::npos);
        Shell(pc, "A:\\VXRUN");  // on a memory drive
        // Still 1: a program on a memory drive is turned down before the hooks are asked.
        EXPECT_EQ(hooks.programs.size(), 1u);
        EXPECT_NE(ScreenText(pc).find("Cannot run A:\\VXRUN.COM"), std::string::npos)
            << ScreenText(pc);
        hooks.runner = true;
        Shell(pc, "VXRUN");
        // The first run left the same message on the screen, so the search begins at the later
        // "Cannot run A:" line and sees only what came after it.
        EXPECT_EQ(ScreenText(pc).find("Cannot run DOS programs here",
                                      ScreenText(pc).find("Cannot run A:")),
                  std::string::npos);
        // A runner's shell would act on a pipe or a redirection: not handed on.
        for (const char* line : {"VXRUN | mount x /", "VXRUN > OUT", "VXRUN < IN"}) {
            const size_t before = hooks.programs.size();
            Shell(pc, line);
            EXPECT_EQ(hooks.programs.size(), before) << line;
        }
        EXPECT_NE(ScreenText(pc).find("redirection and pipes are not supported"),
                  std::string::npos);
        // Nor a blank in the program's path or the current directory: the
        // runner's shell would run C:\GAMES\MY.EXE with "DIR\RUN.EXE".
        const size_t before = hooks.programs.size();
        // The command tail is a length byte of 0 followed by a carriage return, which means no
        // arguments. This tests a blank in the program's path; the CD and RUN below test one in
        // the current directory.
        pc.DosExecute("C:\\GAMES\\MY DIR\\RUN.EXE", reinterpret_cast<const uint8_t*>("\0\r"));
        Shell(pc, "CD \\GAMES\\MY DIR");
        char path[64];
        pc.DosGetCurrentDirectory(0, path);
        EXPECT_STREQ(path, "GAMES\\MY DIR");
        Shell(pc, "RUN");
        EXPECT_EQ(hooks.programs.size(), before);
        EXPECT_NE(ScreenText(pc).find("a blank in its path"), std::string::npos) << ScreenText(pc);
    }
    // The block above has ended the emulated PC before its directory is removed.
    std::filesystem::remove_all(dir);
}

// The third argument names the interpreter to execute, and no COMMAND.COM was put on C. Code 2 is
// DOS's "file not found", and the command must not be recorded, since no interpreter ran to take
// it.
TEST_F(DosInterpreter, ExecuteOfAMissingProgramFailsWithCode2) {
    EmulatedPc pc(Config());
    DosResult r = Shell(pc, "C:", "C:\\COMMAND.COM");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 2);
    EXPECT_TRUE(hooks.commands.empty());
}

}  // namespace
