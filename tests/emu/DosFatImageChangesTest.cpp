// A :rw disk image under change: the directory index against what mtools and
// a fresh reading of the image find after sequences of creates, writes,
// deletes and copies put in place; a kill at each write of a rewrite leaving
// no more than clusters nobody names; and a DOS program's writes to the
// image seen before vt3 writes again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "emu/DosFixture.h"
#include "emu/dos/MemoryVolume.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "support/MtoolsImages.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 7 + i * 13 + i / 509);
    return bytes;
}

// A drive's files and directories by path below its root ("SUB\\F1.DAT"); a
// directory holds nothing.
using Tree = std::map<std::string, std::optional<std::vector<uint8_t>>>;

void Walk(Volume& volume, const std::string& directory, Tree& tree) {
    for (const VolumeEntry& e : volume.Entries(directory)) {
        const std::string path = JoinPath(directory, e.name);
        if (e.directory) {
            tree[path.substr(1)] = std::nullopt;
            Walk(volume, path, tree);
        } else {
            tree[path.substr(1)] = volume.GetFile(path);
        }
    }
}

Tree VolumeTree(Volume& volume) {
    Tree tree;
    Walk(volume, "\\", tree);
    return tree;
}

// The image as mtools extracts it.
Tree MtoolsTree(const fs::path& image, const fs::path& scratch) {
    const fs::path out = scratch / "extracted";
    fs::remove_all(out);
    fs::create_directory(out);
    EXPECT_EQ(images::RunTool({"mcopy", "-s", "-n", "-i", image.string(), "::", out.string()}), 0);
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::end(it); ++it) {
        std::string path = fs::relative(it->path(), out).string();
        for (char& c : path)
            if (c == '/') c = '\\';
        tree[path] =
            it->is_directory() ? std::nullopt : std::optional(images::ReadHostFile(it->path()));
    }
    return tree;
}

std::string Describe(const Tree& tree) {
    std::ostringstream out;
    for (const auto& [path, bytes] : tree)
        out << path << (bytes ? " " + std::to_string(bytes->size()) : std::string("\\")) << "\n";
    return out.str();
}

// fsck.fat's report with the lines of a clean check taken out, and those of
// clusters no entry names when `lost` allows them.
std::string Complaints(const std::string& report, bool lost) {
    std::istringstream in(report);
    std::string line, left;
    while (std::getline(in, line)) {
        if (line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
            line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos)
            continue;
        if (lost && line.rfind("Reclaimed ", 0) == 0 &&
            line.find(" unused cluster") != std::string::npos)
            continue;
        left += line + "\n";
    }
    return left;
}

struct ImageChanges : ::testing::Test {
    images::ScratchDirectory scratch;
    void SetUp() override {
        if (!images::HaveMtools() || !images::Have("fsck.fat"))
            GTEST_SKIP() << "needs mtools and dosfstools (fsck.fat)";
    }
    fs::path Make(const std::string& name,
                  const std::map<std::string, std::vector<uint8_t>>& files) {
        const fs::path path = scratch.path / name;
        EXPECT_TRUE(images::Format(path, 360));
        EXPECT_TRUE(images::PutFiles(path, 360, files, scratch.path));
        return path;
    }
    std::shared_ptr<FatImageVolume> Open(const fs::path& path) {
        std::string why;
        auto volume = FatImageVolume::FromFile(path, true, why);
        EXPECT_TRUE(volume) << why;
        return volume;
    }
    std::string Check(const fs::path& path) {
        std::string report;
        images::CheckVolume(path, 360, scratch.path, report);
        return report;
    }
};

// One change made through DOS: c creates with `size` bytes, a appends, t cuts
// to `size`, d deletes, m makes a directory, p copies a file of `size` bytes
// from C with COPY (written aside, then put in place).
struct Step {
    char op;
    std::string path;
    size_t size = 0;
    bool refused = false;  // DOS refuses it (a full root directory)
};

void Apply(EmulatedPc& pc, MemoryVolume& c, const Step& step, uint8_t seed, Tree* model) {
    const std::string dos = "A:\\" + step.path;
    const std::vector<uint8_t> bytes = Pattern(step.size, seed);
    bool failed = false;
    switch (step.op) {
        case 'c': {
            const DosResult h = pc.DosCreate(dos.c_str(), 0x20);
            failed = h.carry;
            if (failed) break;
            for (size_t at = 0; at < bytes.size(); at += 30000) {
                const uint16_t n =
                    static_cast<uint16_t>(std::min<size_t>(30000, bytes.size() - at));
                pc.DosWrite(h.ax, bytes.data() + at, n);
            }
            pc.DosClose(h.ax);
            if (model) (*model)[step.path] = bytes;
            break;
        }
        case 'a': {
            const DosResult h = pc.DosOpen(dos.c_str(), 2);
            failed = h.carry;
            if (failed) break;
            pc.DosSeek(h.ax, 2, 0);
            pc.DosWrite(h.ax, bytes.data(), static_cast<uint16_t>(bytes.size()));
            pc.DosClose(h.ax);
            if (model)
                (*model)[step.path]->insert((*model)[step.path]->end(), bytes.begin(), bytes.end());
            break;
        }
        case 't': {
            const DosResult h = pc.DosOpen(dos.c_str(), 2);
            failed = h.carry;
            if (failed) break;
            pc.DosSeek(h.ax, 0, static_cast<uint32_t>(step.size));
            pc.DosWrite(h.ax, "", 0);
            pc.DosClose(h.ax);
            if (model) (*model)[step.path]->resize(step.size);
            break;
        }
        case 'd':
            failed = pc.DosDelete(dos.c_str()).carry;
            if (model && !failed) model->erase(step.path);
            break;
        case 'm':
            failed = pc.DosMakeDirectory(dos.c_str()).carry;
            if (model && !failed) (*model)[step.path] = std::nullopt;
            break;
        case 'p':
            c.PutFile("\\SOURCE.DAT", bytes);
            Shell(pc, "COPY C:\\SOURCE.DAT " + dos);
            if (model) {
                // A refused copy leaves no file; these targets are new ones.
                const DosResult h = pc.DosOpen(dos.c_str(), 0);
                failed = h.carry;
                if (!failed) pc.DosClose(h.ax);
                if (!failed) (*model)[step.path] = bytes;
            }
            break;
    }
    if (model) {
        EXPECT_EQ(failed, step.refused) << step.op << " " << step.path;
    }
}

std::vector<Step> Numbered(char op, const std::string& prefix, int from, int to, size_t size) {
    std::vector<Step> steps;
    for (int i = from; i < to; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d.DAT", prefix.c_str(), i);
        steps.push_back({op, name, size + static_cast<size_t>(i)});
    }
    return steps;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The index answers as the image does after each sequence: vt3's own view,
// a fresh reading of the file, mtools' extraction and the model agree, and
// fsck.fat finds nothing to mend.
TEST_F(ImageChanges, TheIndexStaysWhatTheImageHolds) {
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
        // Where given, the directory's names in the order mtools lists them.
        std::string directory = {};
        std::vector<std::string> order = {};
    };
    const std::vector<Sequence> table = {
        {"a subdirectory outgrows its clusters, and new names take the freed slots",
         Join({{{'m', "SUB"}},
               Numbered('c', "SUB\\F", 0, 70, 100),
               {{'d', "SUB\\F005.DAT"}, {'d', "SUB\\F040.DAT"}, {'d', "SUB\\F041.DAT"}},
               {{'c', "SUB\\NEW1.DAT", 10},
                {'c', "SUB\\NEW2.DAT", 20},
                {'c', "SUB\\NEW3.DAT", 30},
                {'c', "SUB\\NEW4.DAT", 40}}}),
         "SUB",
         [] {
             std::vector<std::string> order;
             for (int i = 0; i < 70; ++i) {
                 char name[20];
                 std::snprintf(name, sizeof name, "F%03d.DAT", i);
                 order.push_back(i == 5    ? "NEW1.DAT"
                                 : i == 40 ? "NEW2.DAT"
                                 : i == 41 ? "NEW3.DAT"
                                           : name);
             }
             order.push_back("NEW4.DAT");
             return order;
         }()},
        {"one name made, deleted and made again",
         {{'c', "A.TXT", 700},
          {'d', "A.TXT"},
          {'c', "A.TXT", 3000},
          {'c', "B.TXT", 5},
          {'d', "B.TXT"},
          {'p', "A.TXT", 2100},
          {'c', "A.TXT", 1200},
          {'d', "A.TXT"},
          {'p', "A.TXT", 40},
          {'p', "B.TXT", 4000}}},
        {"a root directory filled to its last slot", Join({Numbered('c', "R", 0, 111, 1),
                                                           {{'c', "R111.DAT", 1, true},
                                                            {'d', "R050.DAT"},
                                                            {'c', "R111.DAT", 9},
                                                            {'c', "R112.DAT", 1, true},
                                                            {'p', "R113.DAT", 3, true}}})},
        {"a file grown, cut, made over and copied over",
         {{'c', "G.BIN", 100},
          {'a', "G.BIN", 3000},
          {'t', "G.BIN", 1500},
          {'c', "G.BIN", 5000},
          {'p', "G.BIN", 7000},
          {'a', "G.BIN", 10},
          {'t', "G.BIN", 0},
          {'a', "G.BIN", 2048}}},
        {"directories three deep",
         {{'m', "D1"},
          {'m', "D1\\D2"},
          {'m', "D1\\D2\\D3"},
          {'c', "D1\\D2\\D3\\X.DAT", 2500},
          {'p', "D1\\D2\\D3\\X.DAT", 900},
          {'c', "D1\\Y.DAT", 10},
          {'d', "D1\\D2\\D3\\X.DAT"},
          {'m', "D1\\D2\\D3\\D4"},
          {'p', "D1\\D2\\D3\\D4\\Z.DAT", 1025}}},
    };
    for (const Sequence& sequence : table) {
        SCOPED_TRACE(sequence.what);
        const fs::path path = Make("changes.img", {{"KEEP.TXT", Pattern(1500, 99)}});
        Tree model = {{"KEEP.TXT", Pattern(1500, 99)}};
        {
            auto image = Open(path);
            auto c = MemoryVolume::Create();
            PcConfig config;
            config.drives = {{'A', image}, {'C', c}};
            config.start = "C:\\";
            EmulatedPc pc(config);
            for (size_t i = 0; i < sequence.steps.size(); ++i)
                Apply(pc, *c, sequence.steps[i], static_cast<uint8_t>(i), &model);
            EXPECT_EQ(Describe(VolumeTree(*image)), Describe(model));
            EXPECT_TRUE(VolumeTree(*image) == model);
        }
        auto fresh = Open(path);
        EXPECT_TRUE(VolumeTree(*fresh) == model) << Describe(VolumeTree(*fresh));
        const Tree extracted = MtoolsTree(path, scratch.path);
        EXPECT_EQ(Describe(extracted), Describe(model));
        EXPECT_TRUE(extracted == model);
        if (!sequence.order.empty()) {
            std::string listing;
            images::RunTool({"mdir", "-b", "-i", path.string(), "::" + sequence.directory},
                            &listing);
            std::string want;
            for (const std::string& name : sequence.order)
                want += "::/" + sequence.directory + "/" + name + "\n";
            EXPECT_EQ(listing, want);
        }
        const std::string report = Check(path);
        EXPECT_EQ(Complaints(report, false), "") << report;
    }
}

}  // namespace

namespace {

// The index's keys without the names: every entry gives the key of the name
// it shows, or none when it shows none, unusual bytes included.
TEST(FatNameKeys, EveryEntryGivesTheKeyOfTheNameItShows) {
    auto entry = [](const std::string& eleven, uint8_t attributes = 0x20) {
        FatDirectoryEntry e;
        std::memcpy(e.raw, eleven.data(), 11);
        e.raw[11] = attributes;
        return e;
    };
    std::vector<FatDirectoryEntry> entries = {
        entry("VXRUN   COM"),
        entry("vxrun   com"),
        entry("README     "),
        entry("A.B        "),
        entry("AB CD   TXT"),
        entry(" AB     TXT"),
        entry(".          ", 0x10),
        entry("..         ", 0x10),
        entry("LABEL      ", 0x08),
        entry("LONG    TXT", 0x0F),
        entry("\x05"
              "BC     DAT"),
        entry("\xe5"
              "BC     DAT"),
        entry("A*B     TXT"),
        entry("A?      TXT"),
        entry("AB.     TXT"),
        entry("\x82"
              "T\xe9"
              "     DAT"),
        entry("X       T T"),
        entry("AB+C    TXT"),
        entry("        TXT"),
    };
    // And many of bytes drawn from those that make names unusual.
    std::mt19937 random(22);
    const std::string alphabet = "AZaz09 .*?+\x05\xe5\x82~!";
    for (int i = 0; i < 20000; ++i) {
        std::string eleven;
        for (int j = 0; j < 11; ++j) eleven += alphabet[random() % alphabet.size()];
        entries.push_back(entry(eleven, random() % 4 ? 0x20 : 0x10));
    }
    for (const FatDirectoryEntry& e : entries) {
        const std::string raw(reinterpret_cast<const char*>(e.raw), 11);
        const auto name = e.Name();
        FatNameKey key;
        ASSERT_EQ(e.Key(key), name.has_value()) << "[" << raw << "]";
        if (name) {
            EXPECT_TRUE(key == FatNameKey::Of(*name)) << "[" << raw << "] " << *name;
        }
    }
}

}  // namespace

namespace {

// A kill at each write of a rewrite: the launch record and a game file made
// over, a file copied over, a new file that grows its directory, a file
// deleted and a directory made. Whichever write is the last to reach the
// image, fsck.fat finds at most clusters that no entry names, with either
// copy of the table, and every file holds its old bytes, its new ones or,
// made over, none.
TEST_F(ImageChanges, AKillAtAnyWriteLeavesAtMostLostClusters) {
    std::map<std::string, std::vector<uint8_t>> files = {{"VT3\\VX3.DAT", Pattern(128, 1)},
                                                         {"VT3\\GAME.DAT", Pattern(5000, 2)},
                                                         {"VT3\\SAVE.DAT", Pattern(3000, 3)},
                                                         {"OLD.TXT", Pattern(700, 4)}};
    // A subdirectory's first cluster holds "." and ".." and 30 names: full.
    for (int i = 0; i < 30; ++i) files["SUB\\F" + std::to_string(i) + ".DAT"] = Pattern(50, 5);
    const fs::path clean = Make("clean.img", files);
    const std::vector<Step> steps = {
        {'c', "VT3\\VX3.DAT", 128},
        {'c', "VT3\\GAME.DAT", 9000},
        {'p', "VT3\\SAVE.DAT", 4000},
        {'p', "SUB\\NEW.DAT", 2000},
        {'d', "OLD.TXT"},
        {'m', "NEWDIR"},
        {'c', "NEWDIR\\X.DAT", 100},
    };
    // What each path may hold after a kill: its old bytes, the new ones,
    // nothing (made over), or it is not there.
    std::map<std::string, std::vector<std::optional<std::vector<uint8_t>>>> allowed;
    for (const auto& [path, bytes] : files) allowed[path] = {bytes};
    allowed["VT3"] = allowed["SUB"] = {std::nullopt};
    for (size_t i = 0; i < steps.size(); ++i) {
        auto& may = allowed[steps[i].path];
        if (steps[i].op == 'c') may.push_back(std::vector<uint8_t>());
        if (steps[i].op == 'm') may.push_back(std::nullopt);
        if (steps[i].op == 'c' || steps[i].op == 'p')
            may.push_back(Pattern(steps[i].size, static_cast<uint8_t>(i)));
    }
    auto run = [&](const fs::path& path, std::optional<uint64_t> stopAfter) {
        auto image = Open(path);
        if (stopAfter) image->Image().StopWritingAfter(*stopAfter);
        auto c = MemoryVolume::Create();
        PcConfig config;
        config.drives = {{'A', image}, {'C', c}};
        config.start = "C:\\";
        EmulatedPc pc(config);
        for (size_t i = 0; i < steps.size(); ++i)
            Apply(pc, *c, steps[i], static_cast<uint8_t>(i), nullptr);
        return image->Image().Writes();
    };
    const fs::path path = scratch.path / "killed.img";
    fs::copy_file(clean, path, fs::copy_options::overwrite_existing);
    const uint64_t writes = run(path, std::nullopt);
    ASSERT_GT(writes, 20u);
    const FatLayout layout = Open(clean)->Layout();
    int lost = 0, differ = 0;
    for (uint64_t n = 0; n <= writes; ++n) {
        SCOPED_TRACE("killed after write " + std::to_string(n) + " of " + std::to_string(writes));
        fs::copy_file(clean, path, fs::copy_options::overwrite_existing);
        run(path, n);
        std::string report = Check(path);
        if (report.find("FATs differ") != std::string::npos) {
            ++differ;
            // The second copy, made the first, must be as sound.
            std::vector<uint8_t> disk = images::ReadHostFile(path);
            std::memcpy(disk.data() + layout.FatOffset(0), disk.data() + layout.FatOffset(1),
                        layout.FatBytes());
            const fs::path second = scratch.path / "second.img";
            images::WriteHostFile(second, disk);
            const std::string other = Check(second);
            EXPECT_EQ(Complaints(other, true), "") << other;
            for (const char* line :
                 {"FATs differ but appear to be intact.\n", "  Using first FAT.\n"})
                if (auto at = report.find(line); at != std::string::npos)
                    report.erase(at, std::strlen(line));
        }
        EXPECT_EQ(Complaints(report, true), "") << report;
        if (report.find("Reclaimed") != std::string::npos) ++lost;
        const Tree found = MtoolsTree(path, scratch.path);
        for (const auto& [name, may] : allowed) {
            const auto it = found.find(name);
            const bool absentAllowed = !files.count(name) && name != "VT3" && name != "SUB";
            if (name == "OLD.TXT") continue;
            if (it == found.end()) {
                EXPECT_TRUE(absentAllowed) << name << " is gone";
                continue;
            }
            EXPECT_NE(std::find(may.begin(), may.end(), it->second), may.end())
                << name << " holds " << (it->second ? it->second->size() : 0)
                << " bytes of neither";
        }
        for (const auto& [name, bytes] : found)
            EXPECT_TRUE(allowed.count(name)) << name << " appeared";
    }
    RecordProperty("KillPoints", static_cast<int>(writes + 1));
    RecordProperty("WithLostClusters", lost);
    RecordProperty("WithTablesApart", differ);
}

}  // namespace

namespace {

// A DOS program run elsewhere that writes into the image, as a game under
// DOSBox writes its save games: mtools puts files into the image behind
// vt3's back while the program "runs".
struct GameWritesTheImage : PcHooks {
    fs::path image, scratch;
    int runs = 0;
    bool RunDosProgram(const DosProgramRequest&) override {
        ++runs;
        const fs::path save = scratch / "SAVE.DAT";
        images::WriteHostFile(save, Pattern(6000, 50));
        EXPECT_EQ(images::RunTool({"mcopy", "-i", image.string(), save.string(), "::VT3/SAVE.DAT"}),
                  0);
        EXPECT_EQ(images::RunTool({"mcopy", "-i", image.string(), save.string(), "::SAVE0.DAT"}),
                  0);
        return true;
    }
};

// After the program has run, vt3 reads the image's table and directories
// again before it writes: the game's files keep their clusters and entries
// when vt3 then makes over its launch record and makes files of its own.
TEST_F(ImageChanges, WhatADosProgramWroteIsReadBeforeVt3WritesAgain) {
    const fs::path path = Make("game.img", {{"VT3\\VX3.DAT", Pattern(128, 1)},
                                            {"VT3\\VXRUN.COM", Pattern(300, 2)},
                                            {"VT3\\VX3.SCR", Pattern(4007, 3)}});
    GameWritesTheImage game;
    game.image = path;
    game.scratch = scratch.path;
    auto image = Open(path);
    auto c = MemoryVolume::Create();
    PcConfig config;
    config.drives = {{'A', image}, {'C', c}};
    config.start = "A:\\VT3";
    config.hooks = &game;
    EmulatedPc pc(config);
    Tree model = {{"VT3", std::nullopt},
                  {"VT3\\VX3.DAT", Pattern(128, 1)},
                  {"VT3\\VXRUN.COM", Pattern(300, 2)},
                  {"VT3\\VX3.SCR", Pattern(4007, 3)}};
    // What vt3 knows before the run: the directories are indexed.
    EXPECT_TRUE(VolumeTree(*image) == model);
    Shell(pc, "VXRUN");
    ASSERT_EQ(game.runs, 1);
    model["VT3\\SAVE.DAT"] = model["SAVE0.DAT"] = Pattern(6000, 50);
    const std::vector<Step> after = {
        {'c', "VT3\\VX3.DAT", 128}, {'c', "VT3\\NEW.DAT", 3000}, {'c', "NEW0.DAT", 2000}};
    for (size_t i = 0; i < after.size(); ++i)
        Apply(pc, *c, after[i], static_cast<uint8_t>(i + 10), &model);
    EXPECT_TRUE(VolumeTree(*image) == model) << Describe(VolumeTree(*image));
    const Tree extracted = MtoolsTree(path, scratch.path);
    EXPECT_EQ(Describe(extracted), Describe(model));
    EXPECT_TRUE(extracted == model);
    const std::string report = Check(path);
    EXPECT_EQ(Complaints(report, false), "") << report;
}

}  // namespace

namespace {

// An image vt3 fills to its last cluster stays one that mtools reads whole
// and fsck.fat finds clean: each kind mtools makes, and FAT12 and FAT16
// volumes of mkfs.fat's (sizes negative here), one file written until full.
TEST_F(ImageChanges, AnImageFilledToItsLastClusterReadsBackWithMtools) {
    std::vector<images::DiskKind> kinds = images::DiskKinds();
    for (const images::DiskKind made :
         {images::DiskKind{"mkfs.fat 4 MB", -4096}, images::DiskKind{"mkfs.fat 16 MB", -16384},
          images::DiskKind{"mkfs.fat 20 MB", -20000}})
        kinds.push_back(made);
    int n = 0;
    for (images::DiskKind kind : kinds) {
        SCOPED_TRACE(kind.name);
        const fs::path path = scratch.path / ("full" + std::to_string(n++) + ".img");
        if (kind.diskKb < 0) {
            kind.diskKb = -kind.diskKb;
            ASSERT_EQ(
                images::RunTool({"mkfs.fat", "-C", path.string(), std::to_string(kind.diskKb)}), 0);
        } else {
            ASSERT_TRUE(images::Format(path, kind.diskKb));
        }
        std::string why;
        auto image = FatImageVolume::FromFile(path, true, why);
        ASSERT_TRUE(image) << why;
        std::unique_ptr<VolumeFile> file;
        ASSERT_EQ(image->Create("\\FULL.BIN", false, file), 0);
        const std::vector<uint8_t> chunk = Pattern(32768, 9);
        uint64_t at = 0;
        for (;;) {
            uint16_t error = 0;
            const size_t stored = image->Write(*file, at, chunk.data(), chunk.size(), error);
            at += stored;
            if (stored < chunk.size() || error) break;
        }
        EXPECT_EQ(image->FreeBytes(), 0u);
        file.reset();
        image.reset();
        const std::string volume = images::Volume(path, kind.diskKb);
        const fs::path out = scratch.path / "FULL.BIN";
        fs::remove(out);
        EXPECT_EQ(images::RunTool({"mcopy", "-n", "-i", volume, "::FULL.BIN", out.string()}), 0);
        EXPECT_EQ(fs::exists(out) ? fs::file_size(out) : 0, at);
        std::string report;
        images::CheckVolume(path, kind.diskKb, scratch.path, report);
        EXPECT_EQ(Complaints(report, false), "") << report;
    }
}

}  // namespace
