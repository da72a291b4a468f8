// Start-up, the standard report, the installer's opening and the adapter
// confirmation, seen as whole runs.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "emu/dos/MemoryVolume.h"
#include "scenario/Scenario.h"

namespace {

const std::string Proceed = "Do you wish to proceed with the installation? (Y/N) ";
const std::string DriveQuestion = "On which drive should I install the software? (A-F) ";
const std::string Report = "(C)ontinue or (S)top?";

// Screen::Row returns all 80 columns, so padding makes stray characters to the right fail a
// comparison. The text may not exceed 80 characters, because the unsigned subtraction would wrap
// to a huge count.
std::string Padded80(const std::string& s) {
    return s + std::string(80 - s.size(), ' ');
}

// A blank title picture on the start drive, so that no report comes first.
void PutTitle(const std::shared_ptr<MemoryVolume>& drive, const std::string& dir) {
    // Two thousand cells of two bytes, a space and attribute 07h, fill one 80 by 25 text screen.
    // An empty dir gives \VX3.SCR, and \GAMES gives \GAMES\VX3.SCR, so dir needs its leading
    // backslash.
    std::vector<uint8_t> blank;
    for (int i = 0; i < 2000; ++i) blank.insert(blank.end(), {' ', 0x07});
    drive->PutFile(dir + "\\VX3.SCR", TitleFile(0, blank));
}

struct Installer : Scenario {
    Installer() { PutTitle(a, ""); }
};

// The keys from the drive question on that install into C:\VT3.
const std::string InstallOnC = "c\r";

// The screen as the console shows it in `segment`.
Screen ScreenIn(const Scenario& run, uint16_t segment) {
    // Reads memory through run.pc, which Scenario::Run creates, so it works only once the run has
    // begun.
    Screen s;
    for (uint16_t i = 0; i < 4000; ++i) s.cells.push_back(run.pc->memory().Byte(segment, i));
    return s;
}

// Even bytes are characters and odd ones attributes, so a space in another colour does not count
// as blank. The screen must hold at least 4,000 bytes.
bool AllBlank(const Screen& s) {
    for (size_t i = 0; i < 4000; i += 2)
        if (s.cells[i] != ' ' || s.cells[i + 1] != 0x07) return false;
    return true;
}

std::vector<std::string> CopyCommands(const Scenario& run) {
    std::vector<std::string> copies;
    for (const std::string& c : run.commands)
        if (c.rfind("COPY ", 0) == 0) copies.push_back(c);
    return copies;
}

// Segment 0800h is byte 32,768; with 47,872 more the block ends at 80,640, or 78.75 KB. In whole
// kilobytes 78 plus 2 gives 80, so 64 and 79 must end the run and 80 must start it.
TEST(StartUp, EndsSilentlyUnlessMemoryReachesTwoKilobytesPastItsBlock) {
    // The block ends in kilobyte 78 (PSP at 0800h plus 47,872 bytes).
    for (uint16_t kb : {uint16_t{64}, uint16_t{79}, uint16_t{80}}) {
        Scenario run;  // no title picture: a run that starts reports that at once
        run.config.memoryKb = kb;
        // When the run starts, the two c's answer the two reports about the missing picture, x
        // leaves the title and n declines the installation: four keys taken. With too little
        // memory none of them is read.
        run.Keys("ccxn");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << kb;
        const bool started = kb > 79;
        // Drive A begins empty, and opening the missing picture leaves an empty VX3.SCR behind.
        // The file therefore shows that the program got past the memory check.
        EXPECT_EQ(run.Exists(run.a, "\\VX3.SCR"), started) << kb;
        EXPECT_EQ(run.screensAtKey.size(), started ? 4u : 0u) << kb;
        EXPECT_TRUE(run.tones.empty()) << kb;
    }
}

TEST(StandardReport, StopEndsAtOnceAndLeavesTheReportOnTheScreen) {
    // Del counts as S because its scan code is 53h, the character code of 'S'.
    for (KeyStroke stop : {CharKey('s'), CharKey('S'), Keys::Del}) {
        Scenario run;  // the missing title picture gives the report
        // Enter, ESC, space and x must be ignored, so the stop key is the fifth taken. The c, x
        // and n behind it must stay unread, which the count of five screens checks.
        run.Keys("\r\x1b x").Key(stop).Keys("cxn");
        RunOutcome outcome = run.Run();
        EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(run.screensAtKey.size(), 5u) << static_cast<int>(stop.ch);
        const Screen end = run.Now();
        // The text has 25 rows, each ended by a line feed: two with text and 23 blank. The report
        // row ends at its question mark, so the stop key was not echoed.
        EXPECT_EQ(end.Text(),
                  "End of File Error in File #001\n" + Report + "\n" + std::string(23, '\n'))
            << static_cast<int>(stop.ch);
        EXPECT_EQ(run.pc->video().CursorRow(), 2);
        EXPECT_EQ(run.pc->video().CursorColumn(), 0);
        // The picture file, still open when the run stopped, is closed unwritten.
        EXPECT_EQ(run.File(run.a, "\\VX3.SCR"), std::vector<uint8_t>{});
    }
}

TEST(StandardReport, ContinueGoesOnWithTheNextStepAndOtherKeysAreIgnored) {
    // F9 has scan code 43h, the character code of 'C', so it must work like the letter.
    for (KeyStroke go : {CharKey('c'), CharKey('C'), Keys::F(9)}) {
        Scenario run;
        run.Keys("\r\x1b x").Key(go).Keys("cxn");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        // Four ignored keys, the one that continues, then c for the second report, x for the title
        // and n for the introduction make eight.
        ASSERT_EQ(run.screensAtKey.size(), 8u) << static_cast<int>(go.scan);
        // The ignored keys printed nothing; the next report, from the next
        // step of the title, follows right under the first.
        EXPECT_EQ(run.screensAtKey[3].Text(),
                  "End of File Error in File #001\n" + Report + "\n" + std::string(23, '\n'));
        // A screen is stored when its key is taken, before the program acts on that key. Screen 5,
        // stored with the second report's c, therefore shows both reports, the first with the file
        // number and the second without.
        const std::string both =
            "End of File Error in File #001\n" + Report + "\nEnd of File Error\n" + Report + "\n";
        EXPECT_EQ(run.screensAtKey[5].Text().substr(0, both.size()), both);
        EXPECT_EQ(run.screensAtKey[7].Row(13), Padded80(Proceed));
    }
}

TEST(Break, CtrlCWaitingWhenTheLineEntryRingsEndsWithTheBreakMessage) {
    Installer run;
    run.Keys("xyyc").Keys("ABCDEFGHI").Key(Keys::Ctrl('c')).Keys("\r");
    RunOutcome outcome = run.Run();
    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(run.commands.empty());
    EXPECT_FALSE(run.c->GetFile("\\VT3\\VX3.DAT").has_value());
    const Screen end = run.Now();
    int row = 0;
    while (row < 25 && end.Row(row).find("Which directory name") == std::string::npos) ++row;
    // If the question is not found the loop ends with row at 25, so this check covers that case
    // too. It also keeps the two rows read below within the screen.
    ASSERT_LT(row + 2, 25) << end.Text();
    EXPECT_EQ(end.Row(row), Padded80("Which directory name do you choose? [VT3] ABCDEFGH^C"));
    EXPECT_EQ(end.Row(row + 1), std::string(80, ' '));
    EXPECT_EQ(end.Row(row + 2), Padded80("Break"));
    // The Enter after Ctrl+C was never taken.
    EXPECT_EQ(run.screensAtKey.size(), 4u + 9u + 1u);
}

TEST(InstallerOpening, ShowsTheIntroductionAndAsks) {
    Installer run;
    run.Keys("x");
    // The run ends this way when the program asks for a key and the script has none left, so the
    // screen is the one seen at the question.
    EXPECT_EQ(run.Run().how, RunOutcome::How::KeysExhausted);
    const std::vector<std::string>& lines = IntroductionScreen();
    const Screen s = run.Now();
    for (size_t row = 0; row < lines.size(); ++row)
        EXPECT_EQ(s.Row(static_cast<int>(row)), Padded80(lines[row])) << row;
    for (int row = static_cast<int>(lines.size()); row < 25; ++row)
        EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(s.cells[i * 2 + 1], 0x07) << i;
    EXPECT_EQ(run.pc->video().CursorRow(), 13);
    EXPECT_EQ(run.pc->video().CursorColumn(), Proceed.size());
    EXPECT_FALSE(run.pc->video().CursorHidden());
}

TEST(InstallerOpening, NoEndsOnACleanScreen) {
    for (char no : {'n', 'N'}) {
        Installer run;
        run.Keys(std::string("x") + no + "y");
        RunOutcome outcome = run.Run();
        EXPECT_EQ(outcome.how, RunOutcome::How::Exited) << no;
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(run.screensAtKey.size(), 2u) << no;
        EXPECT_TRUE(AllBlank(run.Now())) << no;
        EXPECT_EQ(run.pc->video().CursorRow(), 0);
        EXPECT_EQ(run.pc->video().CursorColumn(), 0);
        EXPECT_TRUE(run.commands.empty());
        EXPECT_TRUE(run.tones.empty());
    }
}

TEST(InstallerOpening, EveryOtherAnswerGoesOnToTheAdapterOnTheSecondLine) {
    // Ctrl+C is an ordinary answer here and does not break the run, unlike in the entry of the
    // directory name.
    for (KeyStroke yes : {CharKey('y'), CharKey('Y'), Keys::Enter, Keys::Esc, Keys::F(1),
                          Keys::Space, Keys::Ctrl('c'), CharKey('7'), Keys::Up}) {
        Installer run;
        run.Keys("x").Key(yes);
        EXPECT_EQ(run.Run().how, RunOutcome::How::KeysExhausted);
        const Screen s = run.Now();
        const std::string label = std::to_string(yes.ch) + "/" + std::to_string(yes.scan);
        EXPECT_EQ(s.Row(0), std::string(80, ' ')) << label;
        EXPECT_EQ(s.Row(1), Padded80("Your computer has a VGA graphics card.")) << label;
        EXPECT_EQ(s.Row(2), std::string(80, ' ')) << label;
        EXPECT_EQ(s.Row(3), Padded80("Is this correct? (Y/N) ")) << label;
        for (int row = 4; row < 25; ++row)
            EXPECT_EQ(s.Row(row), std::string(80, ' ')) << label << row;
    }
}

// Only the current drive's letter counts, never its directory.
TEST(InstallerOpening, CopiesFromTheDriveThatWasCurrentAtTheStart) {
    struct Case {
        std::string start;
        char source;
        std::string titleDir;
    };
    // The title picture must lie in the start directory, or the reports would come first and take
    // keys meant for the installer. The C:\GAMES case still expects COPY C:*.EXE, without the
    // directory.
    for (const Case& c :
         std::vector<Case>{{"A:\\", 'A', ""}, {"C:\\", 'C', ""}, {"C:\\GAMES", 'C', "\\GAMES"}}) {
        Scenario run;
        if (!c.titleDir.empty()) run.c->PutDirectory(c.titleDir);
        PutTitle(c.source == 'A' ? run.a : run.c, c.titleDir);
        run.Start(c.start);
        run.Keys("xyy" + InstallOnC);
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << c.start;
        ASSERT_FALSE(run.commands.empty());
        EXPECT_EQ(run.commands.back(), "VXRUN") << c.start;
        std::vector<std::string> expected;
        for (const char* kind : {"EXE", "COM", "EGA", "GPH", "DAT", "SND", "DOC", "SCR"})
            expected.push_back(std::string("COPY ") + c.source + ":*." + kind);
        EXPECT_EQ(CopyCommands(run), expected) << c.start;
        EXPECT_TRUE(run.Exists(run.c, "\\VT3\\VX3.DAT")) << c.start;
    }
}

struct Finding {
    AdapterSetup setup;
    std::vector<std::string> lines;  // rows 1 onwards up to the question
    uint16_t segment = 0xB800;       // where the console writes
};

// EgaMono, Mda, Hercules and None are read at B000h, while VgaMono and McgaMono stay at B800h. A
// second display changes neither wording nor segment: Ega with an Mda beside it reads like Ega
// alone.
std::vector<Finding> Findings() {
    const std::vector<std::string> ega = {"Your computer has an EGA graphics card.", "",
                                          "Is this correct? (Y/N) "};
    const std::vector<std::string> vga = {"Your computer has a VGA graphics card.", "",
                                          "Is this correct? (Y/N) "};
    const std::vector<std::string> other = {
        "Your computer has some graphics card other than an EGA or VGA.  This version",
        "of Vantorix III requires EGA or VGA.  Install anyway? "};
    return {
        {{AdapterProfile::Ega, SecondDisplay::None}, ega},
        {{AdapterProfile::EgaMono, SecondDisplay::None}, ega, 0xB000},
        {{AdapterProfile::Ega, SecondDisplay::Mda}, ega},
        {{AdapterProfile::Vga, SecondDisplay::None}, vga},
        {{AdapterProfile::VgaMono, SecondDisplay::None}, vga},
        {{AdapterProfile::Vga, SecondDisplay::Hercules}, vga},
        {{AdapterProfile::Cga, SecondDisplay::None}, other},
        {{AdapterProfile::Mcga, SecondDisplay::None}, other},
        {{AdapterProfile::McgaMono, SecondDisplay::None}, other},
        {{AdapterProfile::Mda, SecondDisplay::None}, other, 0xB000},
        {{AdapterProfile::Hercules, SecondDisplay::None}, other, 0xB000},
        {{AdapterProfile::None, SecondDisplay::None}, other, 0xB000},
    };
}

TEST(AdapterConfirmation, NamesWhatWasFound) {
    for (const Finding& f : Findings()) {
        Installer run;
        run.Adapter(f.setup.primary, f.setup.second);
        run.Keys("xy");
        EXPECT_EQ(run.Run().how, RunOutcome::How::KeysExhausted);
        const Screen s = ScreenIn(run, f.segment);
        const std::string label = AdapterName(f.setup);
        EXPECT_EQ(s.Row(0), std::string(80, ' ')) << label;
        for (size_t i = 0; i < f.lines.size(); ++i)
            EXPECT_EQ(s.Row(static_cast<int>(i + 1)), Padded80(f.lines[i])) << label;
        for (int row = static_cast<int>(f.lines.size()) + 1; row < 25; ++row)
            EXPECT_EQ(s.Row(row), std::string(80, ' ')) << label << row;
    }
}

// The screen at the drive question, from row 1, for answers given on the EGA
// finding; the question itself is the last line.
struct Dialogue {
    std::string label;
    std::vector<KeyStroke> answers;
    // Element i stands on screen row i + 1, so the number of elements is also the row of the drive
    // question and of the cursor.
    std::vector<std::string> rows;
    std::vector<uint32_t> tones;
};

// Letters are echoed in upper case, and F1 as a zero byte and ';', its scan code 3Bh. Strings with
// that zero need an explicit length, 23 characters of question plus 2 making 25, since a plain
// literal would end at the zero.
std::vector<Dialogue> EgaDialogues() {
    const std::string finding = "Your computer has an EGA graphics card.";
    const std::string requirement =
        "This version of Vantorix III requires EGA or VGA graphics capability.";
    const std::string have = "Does your system have one of these? (Y/N) ";
    // Unlike the other questions, this one insists on E or V: X or F1 brings the two tones and
    // leads back to the requirement, whose question must be answered again first.
    const std::string kind = "Is your system a [E]GA or [V]GA? ";
    return {
        {"yes",
         {CharKey('y')},
         {finding, "", "Is this correct? (Y/N) Y", "", "", DriveQuestion},
         {}},
        {"Enter",
         {Keys::Enter},
         // Enter's echo returns to the start of the line before the line end.
         {finding, "", "Is this correct? (Y/N)", "", "", DriveQuestion},
         {}},
        {"ESC",
         {Keys::Esc},
         {finding, "", "Is this correct? (Y/N) \x1b", "", "", DriveQuestion},
         {}},
        {"F1",
         {Keys::F(1)},
         {finding, "", std::string("Is this correct? (Y/N) \0;", 25), "", "", DriveQuestion},
         {}},
        {"Ctrl+C",
         {Keys::Ctrl('c')},
         {finding, "", "Is this correct? (Y/N) \x03", "", "", DriveQuestion},
         {}},
        {"no, yes, X, yes, V",
         {CharKey('n'), CharKey('y'), CharKey('X'), CharKey('y'), CharKey('V')},
         {finding, "", "Is this correct? (Y/N) N", "", "", requirement, have + "Y", "", kind + "X",
          "", "", requirement, have + "Y", "", kind + "V", "", "", DriveQuestion},
         {500, 300}},
        {"no, yes, e",
         {CharKey('N'), CharKey('y'), CharKey('e')},
         {finding, "", "Is this correct? (Y/N) N", "", "", requirement, have + "Y", "", kind + "E",
          "", "", DriveQuestion},
         {}},
        {"no, Enter, F1, v",
         {CharKey('n'), Keys::Enter, Keys::F(1), Keys::Enter, CharKey('v')},
         {finding, "", "Is this correct? (Y/N) N", "", "", requirement,
          have.substr(0, have.size() - 1), "", kind + std::string("\0;", 2), "", "", requirement,
          "Does your system have one of these? (Y/N)", "", kind + "V", "", "", DriveQuestion},
         {500, 300}},
    };
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(AdapterConfirmation, AnswersLeadToTheDriveQuestion) {
    for (const Dialogue& d : EgaDialogues()) {
        Installer run;
        run.Adapter(AdapterProfile::Ega);
        run.Keys("xy");
        for (KeyStroke k : d.answers) run.Key(k);
        EXPECT_EQ(run.Run().how, RunOutcome::How::KeysExhausted) << d.label;
        const Screen s = run.Now();
        EXPECT_EQ(s.Row(0), std::string(80, ' ')) << d.label;
        // Both sides are trimmed because the expected rows are unpadded and some end in the space
        // after a question.
        for (size_t i = 0; i < d.rows.size(); ++i)
            EXPECT_EQ(Trimmed(s.Row(static_cast<int>(i + 1))), Trimmed(d.rows[i]))
                << d.label << " row " << i + 1;
        // The last expected row is the drive question. The column check also covers its final
        // space, which trimming hides from the comparison above.
        EXPECT_EQ(run.pc->video().CursorRow(), d.rows.size());
        EXPECT_EQ(run.pc->video().CursorColumn(), DriveQuestion.size()) << d.label;
        EXPECT_EQ(run.tones, d.tones) << d.label;
    }
}

TEST(AdapterConfirmation, NoToTheQuestionsThatAllowNoOtherRoadEnds) {
    struct Case {
        AdapterProfile profile;
        std::string answers;
    };
    // NyxN goes the long way: N denies the finding, y claims one of the cards, x is refused as a
    // choice, and N to the repeated question ends the run.
    for (const Case& c : std::vector<Case>{{AdapterProfile::Ega, "nn"},
                                           {AdapterProfile::Vga, "NyxN"},
                                           {AdapterProfile::Cga, "n"},
                                           {AdapterProfile::None, "N"}}) {
        Installer run;
        run.Adapter(c.profile);
        run.Keys("xy" + c.answers + "c");
        RunOutcome outcome = run.Run();
        EXPECT_EQ(outcome.how, RunOutcome::How::Exited) << c.answers;
        // x and y come before the answers, and the c after them must stay unread; NyxN thus gives
        // 2 + 4 = 6 screens.
        EXPECT_EQ(run.screensAtKey.size(), 2 + c.answers.size()) << c.answers;
        const uint16_t segment = c.profile == AdapterProfile::None ? 0xB000 : 0xB800;
        EXPECT_TRUE(AllBlank(ScreenIn(run, segment))) << c.answers;
        EXPECT_TRUE(run.commands.empty());
    }
}

TEST(AdapterConfirmation, InstallAnywayGoesStraightToTheDriveQuestion) {
    for (KeyStroke anyway : {CharKey('y'), CharKey('x'), Keys::Esc, Keys::F(1)}) {
        Installer run;
        run.Adapter(AdapterProfile::Cga);
        run.Keys("xy").Key(anyway);
        EXPECT_EQ(run.Run().how, RunOutcome::How::KeysExhausted);
        const Screen s = run.Now();
        // The answer stands on row 2, one blank row follows, and the drive question is on row 4.
        // After an EGA finding there are two blank rows instead.
        EXPECT_EQ(s.Row(3), std::string(80, ' '));
        EXPECT_EQ(s.Row(4), Padded80(DriveQuestion));
        for (int row = 5; row < 25; ++row) EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
        EXPECT_TRUE(run.tones.empty());
    }
}

// What the adapter dialogue settles is what the launch record says after
// the installation.
TEST(AdapterConfirmation, TheRecordedNameIsEgaUnlessInstalledAnyway) {
    struct Case {
        std::string label;
        AdapterProfile profile;
        std::string answers;
        std::optional<std::string> recordBefore;  // an unreadable VX3.DAT at the start
        // The first line of the record. It is empty when a CGA is installed anyway without an
        // earlier record, while an earlier CGA line is carried over. A VGA, found or declared, is
        // recorded as EGA.
        std::string adapterRecorded;
    };
    for (const Case& c : std::vector<Case>{
             {"VGA found", AdapterProfile::Vga, "y", std::nullopt, "EGA"},
             {"EGA declared a VGA", AdapterProfile::Ega, "nyv", std::nullopt, "EGA"},
             {"CGA installed anyway", AdapterProfile::Cga, "y", std::nullopt, ""},
             {"CGA installed anyway over a half record", AdapterProfile::Cga, "y", "CGA\r\n",
              "CGA"},
             {"VGA over a half record", AdapterProfile::Vga, "\r", "CGA\r\n", "EGA"},
         }) {
        Installer run;
        run.Adapter(c.profile);
        if (c.recordBefore) run.a->PutFile("\\VX3.DAT", Padded(*c.recordBefore));
        run.Keys("xy" + c.answers + InstallOnC);
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << c.label;
        ASSERT_TRUE(run.Exists(run.c, "\\VT3\\VX3.DAT")) << c.label;
        // Whole files are compared, so the filling counts: EGA, CR LF, a 0 between two spaces and
        // CR LF are 10 bytes, followed by 118 of 1Ah to make 128.
        EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded(c.adapterRecorded + "\r\n 0 \r\n"))
            << c.label;
    }
}

}  // namespace
