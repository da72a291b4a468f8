// The emulated DOS on disk images made by mtools: the free-space answer of
// the image's own geometry, writes into a :rw image that mtools and fsck.fat
// accept, and damaged images that give DOS errors instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "emu/DosFixture.h"
#include "emu/KeyCodes.h"
#include "emu/dos/MemoryVolume.h"
#include "emu/dos/fat/FatFormat.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "flow/MainSequence.h"
#include "support/MtoolsImages.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 509);
    return bytes;
}

struct FatImageFixture : ::testing::Test {
    images::ScratchDirectory scratch;
    RecordingHooks hooks;
    void SetUp() override {
        if (!images::HaveMtools()) GTEST_SKIP() << "mtools (mformat, mcopy) is not installed";
    }
    fs::path Make(const std::string& name, int diskKb,
                  const std::map<std::string, std::vector<uint8_t>>& files = {}) {
        const fs::path path = scratch.path / name;
        EXPECT_TRUE(images::Format(path, diskKb));
        EXPECT_TRUE(images::PutFiles(path, diskKb, files, scratch.path));
        return path;
    }
    std::shared_ptr<FatImageVolume> Open(const fs::path& path, bool writable) {
        std::string why;
        auto volume = FatImageVolume::FromFile(path, writable, why);
        EXPECT_TRUE(volume) << why;
        return volume;
    }
    std::unique_ptr<EmulatedPc> Pc(std::shared_ptr<Volume> a) {
        PcConfig config;
        config.drives = {{'A', a}, {'C', MemoryVolume::Create()}};
        config.start = "A:\\";
        config.hooks = &hooks;
        return std::make_unique<EmulatedPc>(config);
    }
};

TEST_F(FatImageFixture, TheFreeSpaceAnswerIsTheImagesOwnGeometry) {
    struct Case {
        int kb;
        uint16_t perCluster, total;
    };
    for (const Case& c : {Case{360, 2, 354}, Case{720, 2, 713}, Case{1200, 1, 2371},
                          Case{1440, 1, 2847}, Case{2880, 2, 2863}}) {
        // One file of 3000 bytes takes whole clusters.
        const fs::path path =
            Make(std::to_string(c.kb) + ".img", c.kb, {{"GAME.DAT", Pattern(3000, 1)}});
        auto pc = Pc(Open(path, false));
        const uint16_t used =
            static_cast<uint16_t>((3000 + c.perCluster * 512 - 1) / (c.perCluster * 512));
        const FreeSpace space = pc->DosGetFreeSpace(1);
        EXPECT_EQ(space.ax, c.perCluster) << c.kb;
        EXPECT_EQ(space.bx, c.total - used) << c.kb;
        EXPECT_EQ(space.cx, 512) << c.kb;
        EXPECT_EQ(space.dx, c.total) << c.kb;
    }
}

// Every kind of write through DOS into a small :rw diskette: a directory
// that outgrows its first cluster, a file written past its end, one cut
// short, one deleted, one made over, and a write that fills the disk.
TEST_F(FatImageFixture, WritesIntoAWritableImageLeaveAVolumeMtoolsAndFsckAccept) {
    if (!images::Have("fsck.fat")) GTEST_SKIP() << "dosfstools (fsck.fat) is not installed";
    const fs::path path = Make("rw.img", 360, {{"KEEP.TXT", Pattern(5000, 2)}});
    auto pc = Pc(Open(path, true));
    std::map<std::string, std::vector<uint8_t>> want = {{"KEEP.TXT", Pattern(5000, 2)}};
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        DosResult h = pc->DosCreate(("A:\\" + name).c_str(), 0x20);
        ASSERT_FALSE(h.carry) << name;
        for (size_t at = 0; at < bytes.size(); at += 1000) {
            const uint16_t n = static_cast<uint16_t>(std::min<size_t>(1000, bytes.size() - at));
            ASSERT_EQ(pc->DosWrite(h.ax, bytes.data() + at, n).ax, n) << name;
        }
        pc->DosClose(h.ax);
        want[name] = bytes;
    };
    ASSERT_FALSE(pc->DosMakeDirectory("A:\\SUB").carry);
    ASSERT_FALSE(pc->DosMakeDirectory("A:\\SUB\\DEEP").carry);
    for (int i = 0; i < 40; ++i) write("SUB\\F" + std::to_string(i) + ".DAT", Pattern(100 + i, i));
    write("SUB\\DEEP\\X.BIN", Pattern(2500, 7));

    // Past the end: the gap reads back as zeros.
    write("GAP.BIN", Pattern(10, 3));
    DosResult h = pc->DosOpen("A:\\GAP.BIN", 2);
    ASSERT_FALSE(h.carry);
    pc->DosSeek(h.ax, 0, 3000);
    ASSERT_EQ(pc->DosWrite(h.ax, "end", 3).ax, 3);
    pc->DosClose(h.ax);
    want["GAP.BIN"].resize(3000);
    want["GAP.BIN"].insert(want["GAP.BIN"].end(), {'e', 'n', 'd'});

    // Cut short by a write of nothing; made over by a create; deleted.
    write("CUT.BIN", Pattern(4000, 4));
    h = pc->DosOpen("A:\\CUT.BIN", 1);
    pc->DosSeek(h.ax, 0, 1500);
    pc->DosWrite(h.ax, "", 0);
    pc->DosClose(h.ax);
    want["CUT.BIN"].resize(1500);
    write("SUB\\F3.DAT", Pattern(20, 5));
    write("GONE.BIN", Pattern(9000, 6));
    ASSERT_FALSE(pc->DosDelete("A:\\GONE.BIN").carry);
    want.erase("GONE.BIN");

    // A write further past a file's end than the disk holds: nothing
    // stored, and the clusters tried for the gap given back.
    const uint16_t freeBefore = pc->DosGetFreeSpace(1).bx;
    h = pc->DosOpen("A:\\CUT.BIN", 1);
    pc->DosSeek(h.ax, 0, 1000000);
    EXPECT_EQ(pc->DosWrite(h.ax, "x", 1).ax, 0);
    pc->DosClose(h.ax);
    EXPECT_EQ(pc->DosGetFreeSpace(1).bx, freeBefore);

    // A file that fills the disk: the last write stores fewer bytes.
    h = pc->DosCreate("A:\\FULL.BIN", 0x20);
    std::vector<uint8_t> block = Pattern(8192, 8), full;
    for (;;) {
        const DosResult w = pc->DosWrite(h.ax, block.data(), static_cast<uint16_t>(block.size()));
        ASSERT_FALSE(w.carry);
        full.insert(full.end(), block.begin(), block.begin() + w.ax);
        if (w.ax < block.size()) break;
    }
    pc->DosClose(h.ax);
    EXPECT_EQ(full.size(), freeBefore * 1024u);
    EXPECT_EQ(pc->DosGetFreeSpace(1).bx, 0);
    want["FULL.BIN"] = full;
    // With the disk full, a new directory has no cluster to take.
    EXPECT_TRUE(pc->DosMakeDirectory("A:\\NOROOM").carry);

    pc.reset();
    for (const auto& [name, bytes] : want)
        EXPECT_EQ(images::GetFile(path, 360, name, scratch.path), bytes) << name;
    std::string report;
    EXPECT_EQ(images::CheckVolume(path, 360, scratch.path, report), 0) << report;
}

// A small table of damage, each on a fresh copy of one image: reading the
// damaged file through DOS fails with a DOS error, a whole installer run from
// the image ends, and nothing is read or written outside the file.
TEST_F(FatImageFixture, DamagedImagesGiveDosErrorsAndNeverHang) {
    const fs::path clean = Make("clean.img", 720,
                                {{"VX3.SCR", Pattern(4007, 1)},
                                 {"GAME.EXE", Pattern(9000, 2)},
                                 {"SUB\\DATA.DAT", Pattern(3000, 3)}});
    const std::vector<uint8_t> good = images::ReadHostFile(clean);
    const FatLayout layout = Open(clean, false)->Layout();
    auto entryAt = [&](const std::vector<uint8_t>& disk, uint64_t from, const char* name11) {
        for (uint64_t at = from;; at += 32)
            if (std::memcmp(disk.data() + at, name11, 11) == 0) return at;
    };
    const uint64_t scr = entryAt(good, layout.RootOffset(), "VX3     SCR");
    const uint64_t sub = entryAt(good, layout.RootOffset(), "SUB        ");
    const uint32_t scrFirst = good[scr + 26] | good[scr + 27] << 8;
    const uint32_t subFirst = good[sub + 26] | good[sub + 27] << 8;
    auto setFat = [&](std::vector<uint8_t>& disk, uint32_t cluster, uint32_t value) {
        for (uint32_t copy = 0; copy < layout.fatCount; ++copy) {
            uint8_t* p = disk.data() + layout.FatOffset(copy) + cluster * 3 / 2;
            if (cluster & 1) {
                p[0] = static_cast<uint8_t>((p[0] & 0x0F) | (value << 4));
                p[1] = static_cast<uint8_t>(value >> 4);
            } else {
                p[0] = static_cast<uint8_t>(value);
                p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (value >> 8));
            }
        }
    };
    auto setWord = [](std::vector<uint8_t>& disk, uint64_t at, uint32_t value) {
        disk[at] = static_cast<uint8_t>(value);
        disk[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    struct Damage {
        const char* what;
        const char* file;  // the file whose reading meets the damage
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const std::vector<Damage> table = {
        {"a chain that loops back", "A:\\VX3.SCR",
         [&](auto& d) { setFat(d, scrFirst + 2, scrFirst); }},
        {"a chain that runs past the last cluster", "A:\\VX3.SCR",
         [&](auto& d) { setFat(d, scrFirst + 1, 0xFF0); }},
        {"a chain into a free cluster", "A:\\VX3.SCR", [&](auto& d) { setFat(d, scrFirst, 0); }},
        {"a first cluster past the end", "A:\\VX3.SCR",
         [&](auto& d) { setWord(d, scr + 26, 4000); }},
        {"a size past the end of the chain", "A:\\VX3.SCR",
         [&](auto& d) { setWord(d, scr + 30, 0x0010); }},
        {"a directory whose chain loops", "A:\\SUB\\DATA.DAT",
         [&](auto& d) { setFat(d, subFirst, subFirst); }},
        {"a directory that points into the root", "A:\\SUB\\DATA.DAT",
         [&](auto& d) { setWord(d, sub + 26, 0); }},
        {"an image cut short after its root directory", "A:\\GAME.EXE",
         [&](auto& d) { d.resize(layout.DataOffset() + 1024); }},
    };
    for (const Damage& damage : table) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<uint8_t> disk = good;
        damage.apply(disk);
        const fs::path path = scratch.path / "damaged.img";
        images::WriteHostFile(path, disk);
        auto volume = Open(path, false);
        ASSERT_TRUE(volume) << damage.what;

        auto pc = Pc(volume);
        uint16_t error = 0;
        const DosResult h = pc->DosOpen(damage.file, 0);
        if (h.carry) error = h.ax;
        std::vector<uint8_t> buffer(60000);
        while (!error) {
            const DosResult r =
                pc->DosRead(h.ax, buffer.data(), static_cast<uint16_t>(buffer.size()));
            if (r.carry) error = r.ax;
            if (r.carry || r.ax == 0) break;
        }
        EXPECT_TRUE(error == DosError::GeneralFailure || error == DosError::SectorNotFound)
            << damage.what << ": " << error;
        // COPY leaves no part of the damaged file behind.
        Shell(*pc, "COPY A:*.* C:\\");
        Shell(*pc, "COPY A:\\SUB\\*.* C:\\");
        const std::string name = LastComponent(std::string(damage.file).substr(2));
        EXPECT_FALSE(pc->dos().VolumeOf('C')->Exists("\\" + name)) << damage.what;
        if (std::string(damage.file).find("SUB") == std::string::npos) {
            EXPECT_NE(ScreenText(*pc).find("Read error"), std::string::npos) << damage.what << "\n"
                                                                             << ScreenText(*pc);
        }

        // The installer from the damaged disk: whatever it meets, it ends.
        PcConfig config;
        config.drives = {{'A', volume}, {'C', MemoryVolume::Create()}};
        config.start = "A:\\";
        config.floppyVerifyAx = {uint16_t{0}, std::nullopt};
        EmulatedPc installer(config);
        for (char k : std::string("xyyc\rcccccc")) installer.keyboard().Push(Keys::CharKey(k));
        installer.Run(ProgramMain);

        EXPECT_TRUE(images::ReadHostFile(path) == disk) << damage.what;
        // Generous: a hang, not a slow machine, would pass it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
            << damage.what;
    }
}

}  // namespace

namespace {

// vt3's own formatter (the demonstration diskette's): every standard size
// checks clean and takes a file that mtools reads back.
TEST_F(FatImageFixture, EveryBlankDisketteOfTheFormatterChecksClean) {
    if (!images::Have("fsck.fat")) GTEST_SKIP() << "dosfstools (fsck.fat) is not installed";
    for (int kb : {360, 720, 1200, 1440, 2880}) {
        const fs::path path = scratch.path / "blank.img";
        std::string why;
        ASSERT_TRUE(FormatDisketteImage(path, kb, "BLANK", why)) << why;
        EXPECT_EQ(fs::file_size(path), kb * 1024u);
        Open(path, true)->PutFile("\\GAME.DAT", Pattern(5000, 4));
        EXPECT_EQ(images::GetFile(path, kb, "GAME.DAT", scratch.path), Pattern(5000, 4)) << kb;
        std::string report;
        EXPECT_EQ(images::CheckVolume(path, kb, scratch.path, report), 0) << kb << "\n" << report;
    }
}

// The hard disk the web page hands drive C out as: one FAT16 partition from
// sector 63, read by vt3 as partitioned, a tree in it read back by mtools
// and checked clean by fsck.fat; sizes it does not make are refused.
TEST_F(FatImageFixture, TheFormattersHardDiskIsAPartitionedFat16VolumeMtoolsReads) {
    if (!images::Have("fsck.fat")) GTEST_SKIP() << "dosfstools (fsck.fat) is not installed";
    const fs::path path = scratch.path / "c.img";
    std::string why;
    ASSERT_TRUE(FormatHardDiskImage(path, 32, "VT3", why)) << why;
    auto volume = Open(path, true);
    EXPECT_TRUE(volume->Layout().partitioned);
    EXPECT_EQ(volume->Layout().fatBits, 16);
    EXPECT_FALSE(volume->DisketteImage());
    volume->PutDirectory("\\VT3");
    volume->PutFile("\\VT3\\GAME.DAT", Pattern(70000, 9));
    volume.reset();
    EXPECT_EQ(images::GetFile(path, 0, "VT3\\GAME.DAT", scratch.path), Pattern(70000, 9));
    std::string report;
    EXPECT_EQ(images::CheckVolume(path, 0, scratch.path, report), 0) << report;
    for (int mb : {0, 7, 129}) EXPECT_FALSE(FormatHardDiskImage(path, mb, "VT3", why)) << mb;
}

}  // namespace

namespace {

// What is no FAT12 or FAT16 image is refused with the reason, before any
// drive is made of it.
TEST_F(FatImageFixture, FilesThatAreNoFatImageAreRefusedWithTheReason) {
    const fs::path diskette = Make("good.img", 1440);
    const std::vector<uint8_t> good = images::ReadHostFile(diskette);
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"text", [] { return std::vector<uint8_t>(600, 'x'); }, "no FAT parameter block"},
        {"a short file", [] { return std::vector<uint8_t>(100); }, "too small"},
        {"a FAT without the media byte",
         [&] {
             auto d = good;
             d[512] = 0x12;
             return d;
         },
         "media byte"},
        {"an image cut inside its FAT",
         [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 2048); },
         "past the end of the file"},
        {"a partition table with no FAT partition",
         [] {
             std::vector<uint8_t> d(1 << 20);
             d[446 + 4] = 0x83;
             d[510] = 0x55;
             d[511] = 0xAA;
             return d;
         },
         "no FAT parameter block"},
    };
    for (const Case& c : cases) {
        const fs::path path = scratch.path / "refused.img";
        images::WriteHostFile(path, c.bytes());
        std::string why;
        EXPECT_FALSE(FatImageVolume::FromFile(path, false, why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    // A FAT32 volume, as mtools makes one.
    const fs::path big = scratch.path / "fat32.img";
    images::WriteHostFile(big, std::vector<uint8_t>(40u << 20));
    ASSERT_EQ(images::RunTool({"mformat", "-F", "-i", big.string(), "::"}), 0);
    std::string why;
    EXPECT_FALSE(FatImageVolume::FromFile(big, false, why));
    EXPECT_NE(why.find("FAT32"), std::string::npos) << why;
}

}  // namespace

namespace {

// COPY onto a :rw image writes aside: a copy that does not fit leaves the
// old file and the free space as they were, one that fits replaces the file
// in one step, and the image checks clean either way.
TEST_F(FatImageFixture, CopyOntoAWritableImageKeepsTheOldFileUntilTheNewOneIsComplete) {
    if (!images::Have("fsck.fat")) GTEST_SKIP() << "dosfstools (fsck.fat) is not installed";
    const fs::path path = Make("copy.img", 360, {{"GAME.DAT", Pattern(3000, 1)}});
    auto image = Open(path, true);
    PcConfig config;
    auto c = MemoryVolume::Create();
    c->PutFile("\\GAME.DAT", Pattern(400000, 2));  // more than the diskette holds
    c->PutFile("\\NEW.DAT", Pattern(5000, 3));
    config.drives = {{'A', image}, {'C', c}};
    config.start = "C:\\";
    config.hooks = &hooks;
    EmulatedPc pc(config);
    const uint16_t freeBefore = pc.DosGetFreeSpace(1).bx;

    Shell(pc, "COPY C:\\GAME.DAT A:\\");
    EXPECT_NE(ScreenText(pc).find("Insufficient disk space"), std::string::npos) << ScreenText(pc);
    EXPECT_EQ(image->GetFile("\\GAME.DAT"), Pattern(3000, 1));
    EXPECT_EQ(pc.DosGetFreeSpace(1).bx, freeBefore);

    c->PutFile("\\GAME.DAT", Pattern(7000, 4));
    Shell(pc, "COPY C:\\GAME.DAT A:\\");
    Shell(pc, "COPY C:\\NEW.DAT A:\\");
    EXPECT_EQ(image->GetFile("\\GAME.DAT"), Pattern(7000, 4));
    EXPECT_EQ(pc.DosGetFreeSpace(1).bx, freeBefore - 7 + 3 - 5);

    image.reset();
    config.drives.clear();
    EXPECT_EQ(images::GetFile(path, 360, "GAME.DAT", scratch.path), Pattern(7000, 4));
    EXPECT_EQ(images::GetFile(path, 360, "NEW.DAT", scratch.path), Pattern(5000, 3));
    std::string report;
    EXPECT_EQ(images::CheckVolume(path, 360, scratch.path, report), 0) << report;
}

}  // namespace

namespace {

// A bootable diskette's hidden and system files stay out of DOS's searches,
// so COPY *.* leaves them; opened by name they read as any file, and a search
// for the name finds them when its attributes ask for them.
TEST_F(FatImageFixture, HiddenAndSystemFilesAreNotCopiedByWildcards) {
    const fs::path path = Make("boot.img", 720,
                               {{"IO.SYS", Pattern(900, 1)},
                                {"SECRET.DAT", Pattern(90, 2)},
                                {"GAME.EXE", Pattern(50, 3)}});
    ASSERT_EQ(images::RunTool({"mattrib", "-i", path.string(), "+s", "+h", "::IO.SYS"}), 0);
    ASSERT_EQ(images::RunTool({"mattrib", "-i", path.string(), "+h", "::SECRET.DAT"}), 0);
    auto pc = Pc(Open(path, false));
    Shell(*pc, "COPY A:*.* C:\\");
    auto c = pc->dos().VolumeOf('C');
    EXPECT_TRUE(c->Exists("\\GAME.EXE"));
    EXPECT_FALSE(c->Exists("\\IO.SYS"));
    EXPECT_FALSE(c->Exists("\\SECRET.DAT"));
    const DosResult h = pc->DosOpen("A:\\SECRET.DAT", 0);
    ASSERT_FALSE(h.carry);
    uint8_t bytes[200];
    EXPECT_EQ(pc->DosRead(h.ax, bytes, sizeof bytes).ax, 90);
    FindData found;
    struct Case {
        const char* name;
        uint16_t attributes;
        uint8_t found;  // the attribute byte, 0 when nothing is found
    } cases[] = {
        {"A:SECRET.DAT", 0x00, 0},  {"A:SECRET.DAT", 0x02, 0x22}, {"A:IO.SYS", 0x02, 0},
        {"A:IO.SYS", 0x04, 0},      {"A:IO.SYS", 0x16, 0x26},     {"A:*.*", 0x16, 0x20},
        {"A:GAME.EXE", 0x00, 0x20},
    };
    for (const Case& k : cases) {
        const DosResult r = pc->DosFindFirst(k.name, k.attributes, found);
        EXPECT_EQ(r.carry, k.found == 0) << k.name << " " << k.attributes;
        if (k.found) {
            EXPECT_EQ(found.attribute, k.found) << k.name << " " << k.attributes;
        }
    }
}

}  // namespace
