// The DOS devices: names the kernel answers itself, in every directory and
// with any extension, so that no host file or directory of such a name is
// ever made.
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "DosFixture.h"
#include "emu/KeyCodes.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a PC whose drive C is a fresh host directory holding only GAMES. The tests make
// DOS calls or run COPY, then compare the carry flag and AX, the screen text and the entries
// really present on the host. Keys have to be queued with Type before the call that reads them.
struct DosDevices : ::testing::Test {
    fs::path drive = fs::temp_directory_path() / ("vt3-devices-" + std::to_string(::getpid()));
    // Declared before pc, which is given its address, so that it is destroyed after pc.
    RecordingHooks hooks;
    std::unique_ptr<EmulatedPc> pc;

    void SetUp() override {
        fs::remove_all(drive);
        fs::create_directories(drive / "GAMES");
        PcConfig config;
        config.drives = {{'C', HostVolume::Create(drive)}};
        config.hooks = &hooks;
        pc = std::make_unique<EmulatedPc>(config);
    }
    void TearDown() override { fs::remove_all(drive); }

    // Lists files and directories at every depth, so a stray entry inside GAMES shows too. Sorted
    // because the iterator's order is unspecified.
    std::vector<std::string> HostNames() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(drive))
            names.push_back(fs::relative(e.path(), drive).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Type(const std::string& keys) {
        for (char c : keys) pc->keyboard().Push(Keys::CharKey(c));
    }
};

TEST_F(DosDevices, EveryNameCallGetsDosAnswersAndNoHostEntryIsMade) {
    struct Case {
        const char* call;
        const char* name;
        bool carry;
        uint16_t error;  // when carry
    } cases[] = {
        {"create", "NUL", false, 0},
        {"create", "con.txt", false, 0},
        {"create", "C:\\GAMES\\PRN.DAT", false, 0},
        {"create", "COM4:", false, 0},
        {"create", "\\NOSUCH\\LPT1", true, 3},
        {"open", "aux", false, 0},
        {"open", "GAMES\\NUL.X", false, 0},
        {"mkdir", "CON", true, 5},
        {"mkdir", "\\GAMES\\LPT3.OLD", true, 5},
        {"mkdir", "\\NOSUCH\\NUL", true, 3},
        {"chdir", "NUL", true, 3},
        {"delete", "PRN", true, 5},
        {"delete", "\\GAMES\\COM1.BAK", true, 5},
        // Not devices: these are ordinary names.
        {"create", "COM5", false, 0},
        {"create", "LPT4.TXT", false, 0},
        {"mkdir", "CONS", false, 0},
    };
    // All cases run on one PC, so what they make adds up until the final listing. The table fixes
    // the precedence: a missing directory gives 3 (path not found) even before a device name,
    // while making or deleting a device in an existing directory gives 5 (access denied).
    for (const Case& k : cases) {
        std::string call = k.call;
        DosResult r = call == "create"  ? pc->DosCreate(k.name, 0)
                      : call == "open"  ? pc->DosOpen(k.name, 2)
                      : call == "mkdir" ? pc->DosMakeDirectory(k.name)
                      : call == "chdir" ? pc->DosChangeDirectory(k.name)
                                        : pc->DosDelete(k.name);
        EXPECT_EQ(r.carry, k.carry) << call << " " << k.name;
        // AX is an error code only when carry is set; after a successful create or open it is the
        // handle closed below.
        if (k.carry) {
            EXPECT_EQ(r.ax, k.error) << call << " " << k.name;
        }
        if (!r.carry && (call == "create" || call == "open")) pc->DosClose(r.ax);
    }
    EXPECT_EQ(HostNames(), (std::vector<std::string>{"COM5", "CONS", "GAMES", "LPT4.TXT"}));
    // The refused chdir to NUL must leave the current directory at the root.
    EXPECT_EQ(pc->dos().CurrentDirectory('C'), "\\");
}

TEST_F(DosDevices, NulReadsAsEmptyAndSwallowsWhatIsWritten) {
    DosResult h = pc->DosOpen("C:\\GAMES\\NUL.DAT", 2);
    ASSERT_FALSE(h.carry);
    uint8_t buffer[16];
    EXPECT_EQ(pc->DosWrite(h.ax, "twelve bytes", 12).ax, 12);
    DosResult r = pc->DosRead(h.ax, buffer, sizeof buffer);
    EXPECT_FALSE(r.carry);
    // Zero bytes without carry is DOS's end of file, even though 12 bytes were just written to the
    // same handle.
    EXPECT_EQ(r.ax, 0);
    EXPECT_FALSE(pc->DosSeek(h.ax, 2, 0).carry);
    EXPECT_FALSE(pc->DosClose(h.ax).carry);
}

TEST_F(DosDevices, ConShowsWritesAndReadsTypedLinesUntilCtrlZ) {
    DosResult h = pc->DosOpen("CON", 2);
    ASSERT_FALSE(h.carry);
    EXPECT_EQ(pc->DosWrite(h.ax, "shown\r\n", 7).ax, 7);
    Type("hi\x08o\rend\x1Alost\r");
    char buffer[32];
    DosResult first = pc->DosRead(h.ax, buffer, sizeof buffer);
    // Backspace takes back the "i" before Enter completes the line, so "hi", backspace, "o" reads
    // as "ho" plus CR LF, four bytes.
    EXPECT_EQ(std::string(buffer, first.ax), "ho\r\n");
    DosResult second = pc->DosRead(h.ax, buffer, sizeof buffer);
    // The line is cut at Ctrl-Z: "lost" and the Enter after it never reach the program.
    EXPECT_EQ(std::string(buffer, second.ax), "end");
    EXPECT_EQ(pc->DosRead(h.ax, buffer, sizeof buffer).ax, 0);  // ended: no key is read
    // The echo shows more than the reads return: Ctrl-Z appears as ^Z and "lost" is still
    // displayed.
    EXPECT_EQ(ShownText(*pc), "shown\nho\nend^Zlost\n");
}

TEST_F(DosDevices, PortsWithNothingAttachedAskDosCriticalErrorQuestion) {
    DosResult printer = pc->DosOpen("PRN", 1);
    DosResult serial = pc->DosOpen("COM2.TXT", 0);
    ASSERT_FALSE(printer.carry);
    ASSERT_FALSE(serial.carry);
    // Retry asks again; Fail returns the fault; Ignore counts the bytes as written.
    Type("xrfi");
    // Uses up three keys: "x" is no answer and is passed over without echo, "r" brings the
    // question back, "f" ends the call. The "i" stays queued for the next write.
    DosResult failed = pc->DosWrite(printer.ax, "page", 4);
    EXPECT_TRUE(failed.carry);
    EXPECT_EQ(failed.ax, 0x1D);
    DosResult ignored = pc->DosWrite(printer.ax, "page", 4);
    EXPECT_FALSE(ignored.carry);
    EXPECT_EQ(ignored.ax, 4);
    Type("F");
    uint8_t buffer[4];
    DosResult read = pc->DosRead(serial.ax, buffer, sizeof buffer);
    EXPECT_TRUE(read.carry);
    EXPECT_EQ(read.ax, 0x1E);
    const std::string question = "Abort, Retry, Ignore, Fail?";
    // Three write questions for two writes, because of the retry. The device is named without the
    // extension it was opened with, COM2 for COM2.TXT, and the answer is echoed in the case typed.
    EXPECT_EQ(ShownText(*pc), "Write fault error writing device PRN\n" + question + "r\n\n" +
                                  "Write fault error writing device PRN\n" + question + "f\n\n" +
                                  "Write fault error writing device PRN\n" + question + "i\n\n" +
                                  "Read fault error reading device COM2\n" + question + "F\n");
}

TEST_F(DosDevices, CopyReadsAndWritesDevicesByName) {
    // Put on the host after the volume was created, so COPY has to find a file that DOS did not
    // make.
    std::ofstream(drive / "README.DOC") << "readme text\r\n";
    // Meant for the third COPY; the first two must leave these keys in the queue. Ctrl-Z takes
    // effect once Enter completes its line.
    Type("typed line\r\x1A\r");
    Shell(*pc, "COPY README.DOC NUL");
    Shell(*pc, "COPY README.DOC CON:");
    Shell(*pc, "COPY CON C:\\GAMES\\TYPED.TXT");
    EXPECT_EQ(ShownText(*pc),
              "        1 file(s) copied\n"
              "readme text\n"
              "        1 file(s) copied\n"
              "typed line\n"
              "^Z\n"
              "        1 file(s) copied\n");
    EXPECT_EQ(HostNames(), (std::vector<std::string>{"GAMES", "GAMES/TYPED.TXT", "README.DOC"}));
    std::ifstream in(drive / "GAMES" / "TYPED.TXT");
    // The file holds the 10 typed characters and CR LF, with no Ctrl-Z byte stored.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "typed line\r\n");
}

}  // namespace
