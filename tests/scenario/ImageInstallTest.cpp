// Installing from and onto disk images made by mtools: the installer sees an
// image drive as it sees the same files in a directory, a read-only image
// stays as it was, and an image written into stays a valid FAT volume.
#include <gtest/gtest.h>

#include "emu/dos/fat/FatImageVolume.h"
#include "scenario/Installing.h"
#include "support/MtoolsImages.h"

namespace {

using images::DiskKinds;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

// The distribution disk: the title, game files of one and of many clusters,
// and a subdirectory the copies leave alone.
std::map<std::string, std::vector<uint8_t>> GameDisk() {
    return {{"VX3.SCR", TitleFile(0, std::vector<uint8_t>(4000, 0x1E))},
            {"LEVELS.EGA", Bytes("level data")},
            {"VXRUN.COM", Pattern(700, 1)},
            {"VXSND.EXE", Pattern(30000, 2)},
            {"VXMAP.DAT", Pattern(70000, 3)},
            {"README.DOC", Bytes("Read me.\r\n")},
            {"EXTRA\\NOTES.DOC", Bytes("not copied")}};
}

// Every file and directory of a volume: path -> bytes (directories empty).
std::map<std::string, std::vector<uint8_t>> Tree(Volume& v, const std::string& dir = "\\") {
    std::map<std::string, std::vector<uint8_t>> all;
    for (const VolumeEntry& e : v.Entries(dir)) {
        const std::string path = JoinPath(dir, e.name);
        if (e.directory) {
            all[path + "\\"] = {};
            for (auto& [p, bytes] : Tree(v, path)) all[p] = bytes;
        } else {
            all[path] = v.GetFile(path).value_or(Bytes("(unreadable)"));
        }
    }
    return all;
}

struct ImageTest : ::testing::Test {
    images::ScratchDirectory scratch;
    void SetUp() override {
        if (!images::HaveMtools()) GTEST_SKIP() << "mtools (mformat, mcopy) is not installed";
        ASSERT_FALSE(scratch.path.empty());
    }
    // A fresh image of the kind with `files`, and the volume vt3 makes of it.
    std::shared_ptr<FatImageVolume> Image(const images::DiskKind& kind, bool writable,
                                          const std::map<std::string, std::vector<uint8_t>>& files,
                                          std::filesystem::path& path) {
        path = scratch.path / (std::string(kind.name) + ".img");
        EXPECT_TRUE(images::Format(path, kind.diskKb)) << kind.name;
        EXPECT_TRUE(images::PutFiles(path, kind.diskKb, files, scratch.path)) << kind.name;
        std::string why;
        auto volume = FatImageVolume::FromFile(path, writable, why);
        EXPECT_TRUE(volume) << kind.name << ": " << why;
        return volume;
    }
};

TEST_F(ImageTest, AnInstallationFromEachKindOfImageGivesTheFilesOfADirectory) {
    Installing fromDirectory;
    for (auto& [path, bytes] : GameDisk()) fromDirectory.a->PutFile(path, bytes);
    fromDirectory.Keys("c\r");
    ASSERT_EQ(fromDirectory.Run().how, RunOutcome::How::Exited);
    const auto wanted = Tree(*fromDirectory.c);
    ASSERT_EQ(wanted.count("\\VT3\\VXMAP.DAT"), 1u);

    for (const auto& kind : DiskKinds()) {
        std::filesystem::path path;
        auto image = Image(kind, false, GameDisk(), path);
        ASSERT_TRUE(image);
        const auto before = images::ReadHostFile(path);
        Installing run;
        run.config.drives['A'] = image;
        run.Keys("c\r");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << kind.name;
        EXPECT_EQ(run.commands, fromDirectory.commands) << kind.name;
        EXPECT_EQ(run.Transcript(), fromDirectory.Transcript()) << kind.name;
        EXPECT_EQ(Tree(*run.c), wanted) << kind.name;
        EXPECT_TRUE(images::ReadHostFile(path) == before) << kind.name << ": the image changed";
    }
}

// The floppy road onto the write-protected source diskette itself: the probe
// file is refused, the disk-problem screen comes, and the image is untouched.
TEST_F(ImageTest, AWriteToAReadOnlyImageIsRefusedAndLeavesItUnchanged) {
    const images::DiskKind diskette{"1440K", 1440};
    std::filesystem::path path;
    auto image = Image(diskette, false, GameDisk(), path);
    ASSERT_TRUE(image);
    const auto before = images::ReadHostFile(path);
    Installing run;
    run.config.drives['A'] = image;
    run.Keys("a\x1b");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
    EXPECT_TRUE(EndsWith(Shown(run.screensAtKey.back()),
                         DriveQuestion +
                             " A\n\n\nThere is a problem with the disk.  Please correct.\n"
                             "Press ESC to exit; any other key to continue."))
        << run.Transcript();
    EXPECT_TRUE(run.commands.empty());

    // Each way of writing, straight through DOS: the write-protect error.
    EmulatedPc& pc = *run.pc;
    EXPECT_EQ(pc.DosCreate("A:\\NEW.DAT", 0).ax, DosError::WriteProtected);
    EXPECT_EQ(pc.DosCreate("A:\\VX3.SCR", 0).ax, DosError::WriteProtected);
    const DosResult opened = pc.DosOpen("A:\\VX3.SCR", 2);
    ASSERT_FALSE(opened.carry);
    EXPECT_EQ(pc.DosWrite(opened.ax, "x", 1).ax, DosError::WriteProtected);
    EXPECT_EQ(pc.DosWrite(opened.ax, "x", 0).ax, DosError::WriteProtected);
    pc.DosClose(opened.ax);
    EXPECT_EQ(pc.DosMakeDirectory("A:\\NEW").ax, DosError::WriteProtected);
    EXPECT_EQ(pc.DosDelete("A:\\VX3.SCR").ax, DosError::WriteProtected);
    const std::string copy = "/C COPY A:README.DOC A:COPY.DOC";
    std::vector<uint8_t> tail{static_cast<uint8_t>(copy.size())};
    tail.insert(tail.end(), copy.begin(), copy.end());
    tail.push_back(0x0D);
    pc.DosExecute("Z:\\COMMAND.COM", tail.data());
    EXPECT_TRUE(images::ReadHostFile(path) == before) << "the image changed";
}

// Installations onto :rw images, the floppy road onto a diskette in B and the
// directory road onto a hard disk: mtools reads back every file and
// fsck.fat finds nothing wrong.
TEST_F(ImageTest, AnInstallationOntoAWritableImageReadsBackWithMtoolsAndChecksClean) {
    if (!images::Have("fsck.fat")) GTEST_SKIP() << "dosfstools (fsck.fat) is not installed";
    for (const images::DiskKind& kind :
         {images::DiskKind{"720K", 720}, images::DiskKind{"FAT16HardDisk", 0}}) {
        std::filesystem::path path;
        // Something there already, so that the new files go round it.
        auto image = Image(kind, true, {{"OLD.TXT", Pattern(3000, 9)}}, path);
        ASSERT_TRUE(image);
        Installing run;
        for (auto& [p, bytes] : GameDisk()) run.a->PutFile(p, bytes);
        const char drive = kind.diskKb ? 'B' : 'C';
        run.config.drives[drive] = image;
        if (kind.diskKb) run.Floppy('B', 0x0000);
        run.Keys(kind.diskKb ? "b" : "c\r");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << kind.name;
        const std::string dir = kind.diskKb ? "" : "VT3\\";
        std::map<std::string, std::vector<uint8_t>> want;
        for (auto& [p, bytes] : GameDisk())
            if (p.find('\\') == std::string::npos) want[dir + p] = bytes;
        want[dir + "VX3.DAT"] = Padded(RecordAfterGame);
        want["OLD.TXT"] = Pattern(3000, 9);
        if (!kind.diskKb) want["VT3.BAT"] = Padded("ECHO OFF\r\nCD\\VT3\r\nVT3\r\nCD\\");
        image.reset();
        run.pc.reset();
        for (auto& [p, bytes] : want)
            EXPECT_EQ(images::GetFile(path, kind.diskKb, p, scratch.path), bytes)
                << kind.name << " " << p;
        std::string report;
        EXPECT_EQ(images::CheckVolume(path, kind.diskKb, scratch.path, report), 0)
            << kind.name << "\n"
            << report;
    }
}

}  // namespace
