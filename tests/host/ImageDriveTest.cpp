// Disk images as drives from the command line: the demonstration diskette
// image installs without --floppy, --floppy still overrides, an image is
// written only with :rw, and a file that is not a FAT image is refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "emu/dos/fat/FatFormat.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "host/Demo.h"
#include "host/HostMain.h"
#include "host/HostTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own copy of the demonstration image, so a run that wrote into it would not
// spoil the original for other tests.
struct ImageDrive : HostRunTest {
    void SetUp() override {
        // The base class checks that root exists, so it has to come before anything is made there.
        HostRunTest::SetUp();
        fs::create_directory(root / "C");
        fs::copy_file(FindDemoImage(), root / "DEMO.IMG");
    }
};

TEST_F(ImageDrive, TheDemonstrationImageInAInstallsWithoutFloppyAndStaysAsItWas) {
    // The bytes are kept from before the run, since the image given without :rw must be the same
    // afterwards.
    const std::string before = Read(root / "DEMO.IMG");
    ASSERT_EQ(Run({"--drive", "A=" + (root / "DEMO.IMG").string(), "--drive",
                   "C=" + (root / "C").string(), "--start", "A:\\", "--headless", "--dos-runner",
                   "none", "--keys", "xYYC<Enter>"}),
              0)
        << errors;
    // The demonstration directory holds the same files as the image, so it serves as the measure
    // for what was read through the FAT volume.
    for (const char* name : {"VX3.SCR", "VXRUN.COM", "VXSND.EXE", "VX3.DOC"})
        EXPECT_EQ(Read(root / "C" / "VT3" / name), Read(FindDemoDisk() / name)) << name;
    EXPECT_TRUE(fs::exists(root / "C" / "VT3.BAT"));
    EXPECT_EQ(Read(root / "DEMO.IMG"), before);
}

TEST_F(ImageDrive, FloppyStillOverridesTheDiskInTheImage) {
    // The image alone would count as a disk in the drive. Here --floppy says the door is open, so
    // choosing A must bring the message, and Esc then ends the run with 0.
    EXPECT_EQ(Run({"--drive", "A=" + (root / "DEMO.IMG").string(), "--floppy", "A=open", "--drive",
                   "C=" + (root / "C").string(), "--start", "A:\\", "--headless", "--keys",
                   "xYYA<Esc>", "--screens", (root / "screens").string()}),
              0)
        << errors;
    // Which snapshot shows the message is left open, so every file is searched. A .bin file cannot
    // match, as attribute bytes stand between its characters.
    bool shown = false;
    for (const auto& shot : fs::directory_iterator(root / "screens"))
        shown = shown || Read(shot.path()).find("Drive A is not ready.") != std::string::npos;
    EXPECT_TRUE(shown);
}

// The floppy road onto a blank :rw diskette image in B: the files go into it.
TEST_F(ImageDrive, OnlyAnImageGivenWithRwIsWrittenInto) {
    std::string why;
    ASSERT_TRUE(FormatDisketteImage(root / "B.IMG", 720, "BLANK", why)) << why;
    // Only B has :rw. No drive C is given, so the files have to go to the diskette.
    ASSERT_EQ(Run({"--drive", "A=" + (root / "DEMO.IMG").string(), "--drive",
                   "B=" + (root / "B.IMG").string() + ":rw", "--start", "A:\\", "--headless",
                   "--keys", "xYYB", "--dos-runner", "none"}),
              0)
        << errors;
    // The image is opened anew from its file, so the checks see what really reached the disk and
    // not what the run held in memory.
    auto b = FatImageVolume::FromFile(root / "B.IMG", false, why);
    ASSERT_TRUE(b) << why;
    std::vector<uint8_t> record = {'E', 'G', 'A', '\r', '\n', ' ', '0', ' ', '\r', '\n'};
    // The settings file is one record of 128 bytes: ten bytes of text, then 118 bytes of 1Ah.
    record.resize(128, 0x1A);
    EXPECT_EQ(b->GetFile("\\VX3.DAT"), record);
    // The summary's command starts the launcher from the image, writable.
    EXPECT_NE(errors.find("in the disk image " + (root / "B.IMG").string()), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("B=" + (root / "B.IMG").string() + ":rw"), std::string::npos) << errors;
    const std::string game = Read(FindDemoDisk() / "VXRUN.COM");
    EXPECT_EQ(b->GetFile("\\VXRUN.COM"), std::vector<uint8_t>(game.begin(), game.end()));
}

// The cases do not ask for a headless run, yet status 2 is expected: the drives are refused before
// a display matters.
TEST_F(ImageDrive, AFileThatIsNoFatImageIsABadOption) {
    std::ofstream(root / "notes.txt") << "just some text, not a disk\n";
    // Opening and closing the stream at once leaves a file of zero bytes, too short to hold a boot
    // sector.
    std::ofstream(root / "EMPTY.IMG");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The last case gives this one file to two drives, read-only as A and writable as B, which
    // must be refused.
    const std::string demo = (root / "DEMO.IMG").string();
    for (const Case& c : std::vector<Case>{
             {{"--drive", "A=" + (root / "notes.txt").string()}, "not a FAT12 or FAT16 disk image"},
             {{"--drive", "A=" + (root / "EMPTY.IMG").string()}, "not a FAT12 or FAT16 disk image"},
             {{"--drive", "A=" + (root / "missing.img").string()},
              "no such directory or disk image file: No such file or directory"},
             {{"--drive", "A=" + demo, "--drive", "B=" + demo + ":rw"}, "both read-only and :rw"},
         }) {
        // The value of the first --drive stands at position 1 in each case and names it in a
        // failure.
        EXPECT_EQ(Run(c.args), 2) << c.args[1];
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

}  // namespace
