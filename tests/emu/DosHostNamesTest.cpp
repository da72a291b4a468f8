#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "DosFixture.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace fs = std::filesystem;

namespace {

// A directory read at each use, and one large enough that its DOS names are
// kept between operations (watched): whatever another process makes, removes
// or renames in it is seen at the next operation.
TEST(HostNames, ADirectorySeesEveryChangeMadeFromOutside) {
    for (int count : {100, 4200}) {
        SCOPED_TRACE(count);
        fs::path dir = fs::temp_directory_path() / ("vt3-names-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "games");
        for (int i = 0; i < count; ++i) {
            char name[20];
            std::snprintf(name, sizeof name, "f%04d.dat", i);
            std::ofstream(dir / "games" / name) << "lower";
        }
        auto volume = HostVolume::Create(dir);
        EmulatedPc pc([&] {
            PcConfig config;
            config.drives = {{'C', volume}};
            config.start = "C:\\GAMES";
            return config;
        }());
        EXPECT_EQ(volume->Entries("\\GAMES").size(), static_cast<size_t>(count));
        EXPECT_TRUE(volume->Exists("\\GAMES\\F0001.DAT"));

        std::ofstream(dir / "games" / "late.txt") << "late";
        fs::remove(dir / "games" / "f0001.dat");
        fs::rename(dir / "games" / "f0002.dat", dir / "games" / "moved.dat");
        std::ofstream(dir / "games" / "F0003.DAT") << "upper";  // the capital name is the one used
        fs::create_directory(dir / "games" / "newdir");
        EXPECT_EQ(volume->GetFile("\\GAMES\\LATE.TXT"), Bytes("late"));
        EXPECT_FALSE(volume->Exists("\\GAMES\\F0001.DAT"));
        EXPECT_FALSE(volume->Exists("\\GAMES\\F0002.DAT"));
        EXPECT_TRUE(volume->Exists("\\GAMES\\MOVED.DAT"));
        EXPECT_EQ(volume->GetFile("\\GAMES\\F0003.DAT"), Bytes("upper"));
        EXPECT_TRUE(volume->DirectoryExists("\\GAMES\\NEWDIR"));
        EXPECT_EQ(volume->Entries("\\GAMES").size(), static_cast<size_t>(count) + 1);
        fs::remove(dir / "games" / "F0003.DAT");
        EXPECT_EQ(volume->GetFile("\\GAMES\\F0003.DAT"), Bytes("lower"));

        // What DOS itself makes is there at once, under its capital name.
        DosResult made = pc.DosCreate("NEW.DAT", 0);
        ASSERT_FALSE(made.carry);
        pc.DosClose(made.ax);
        EXPECT_TRUE(fs::exists(dir / "games" / "NEW.DAT"));
        EXPECT_FALSE(pc.DosOpen("NEW.DAT", 0).carry);
        EXPECT_FALSE(pc.DosDelete("F0004.DAT").carry);
        EXPECT_FALSE(fs::exists(dir / "games" / "f0004.dat"));
        EXPECT_EQ(pc.DosOpen("F0004.DAT", 0).ax, 2);
        fs::remove_all(dir);
    }
}

// COPY's listing, which takes each name's type from the directory, finds the
// names a full listing finds, in its order, with the same directory bits:
// mixed cases, names that are no 8.3 name, spellings of one DOS name, a
// subdirectory, links inside and outside, and a FIFO; read at each use and
// watched.
TEST(HostNames, APatternFindsWhatAFullListingFinds) {
    for (int others : {0, 4200}) {
        SCOPED_TRACE(others);
        const fs::path dir =
            fs::temp_directory_path() / ("vt3-pattern-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "d" / "Sub.TXT");
        for (const char* name :
             {"readme.txt", "README.TXT", "ReadMe.Txt", "a.exe", "B.Exe", "long name.txt",
              "toolongname.exe", "x.long", "G1.EXE", "g2.exe", "noext", "Z.TX"})
            std::ofstream(dir / "d" / name) << name;
        for (int i = 0; i < others; ++i)
            std::ofstream(dir / "d" / ("o" + std::to_string(i) + ".dat"));
        fs::create_symlink("a.exe", dir / "d" / "link.exe");
        fs::create_symlink("/etc/passwd", dir / "d" / "out.txt");
        ASSERT_EQ(::mkfifo((dir / "d" / "pipe.exe").c_str(), 0600), 0);
        auto volume = HostVolume::Create(dir);
        for (const char* pattern :
             {"*.*", "*.EXE", "*.TXT", "R*.*", "?EAD*.T?T", "G?.EXE", "*", "*.", "NOEXT"}) {
            SCOPED_TRACE(pattern);
            std::vector<std::pair<std::string, bool>> full, names;
            for (const auto& e : volume->List("\\D", "*.*"))
                if (MatchesPattern(e.name, pattern)) full.push_back({e.name, e.directory});
            for (const auto& e : volume->ListNames("\\D", pattern))
                names.push_back({e.name, e.directory});
            EXPECT_EQ(names, full);
        }
        std::vector<std::string> exe;
        for (const auto& e : volume->ListNames("\\D", "*.EXE")) exe.push_back(e.name);
        EXPECT_EQ(exe,
                  (std::vector<std::string>{"A.EXE", "B.EXE", "G1.EXE", "G2.EXE", "LINK.EXE"}));
        fs::remove_all(dir);
    }
}

}  // namespace
