#include <unistd.h>

#include <fstream>

#include "dos_fixture.h"

namespace fs = std::filesystem;

namespace {

// A directory large enough that its DOS names are kept between operations:
// whatever another process makes, removes or renames in it is seen at the
// next operation.
TEST(HostNames, AKeptDirectorySeesEveryChangeMadeFromOutside) {
    fs::path dir = fs::temp_directory_path() / ("vt3-names-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "games");
    for (int i = 0; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.dat", i);
        std::ofstream(dir / "games" / name) << "lower";
    }
    auto volume = HostVolume::Create(dir);
    EmulatedPc pc([&] {
        PcConfig config;
        config.drives = {{'C', volume}};
        config.start = "C:\\GAMES";
        return config;
    }());
    EXPECT_EQ(volume->Entries("\\GAMES").size(), 100u);
    EXPECT_TRUE(volume->Exists("\\GAMES\\F001.DAT"));

    std::ofstream(dir / "games" / "late.txt") << "late";
    fs::remove(dir / "games" / "f001.dat");
    fs::rename(dir / "games" / "f002.dat", dir / "games" / "moved.dat");
    std::ofstream(dir / "games" / "F003.DAT") << "upper";  // the capital name is the one used
    fs::create_directory(dir / "games" / "newdir");
    EXPECT_EQ(volume->GetFile("\\GAMES\\LATE.TXT"), Bytes("late"));
    EXPECT_FALSE(volume->Exists("\\GAMES\\F001.DAT"));
    EXPECT_FALSE(volume->Exists("\\GAMES\\F002.DAT"));
    EXPECT_TRUE(volume->Exists("\\GAMES\\MOVED.DAT"));
    EXPECT_EQ(volume->GetFile("\\GAMES\\F003.DAT"), Bytes("upper"));
    EXPECT_TRUE(volume->IsDirectory("\\GAMES\\NEWDIR"));
    EXPECT_EQ(volume->Entries("\\GAMES").size(), 101u);
    fs::remove(dir / "games" / "F003.DAT");
    EXPECT_EQ(volume->GetFile("\\GAMES\\F003.DAT"), Bytes("lower"));

    // What DOS itself makes is there at once, under its capital name.
    DosResult made = pc.DosCreate("NEW.DAT", 0);
    ASSERT_FALSE(made.carry);
    pc.DosClose(made.ax);
    EXPECT_TRUE(fs::exists(dir / "games" / "NEW.DAT"));
    EXPECT_FALSE(pc.DosOpen("NEW.DAT", 0).carry);
    EXPECT_FALSE(pc.DosDelete("F004.DAT").carry);
    EXPECT_FALSE(fs::exists(dir / "games" / "f004.dat"));
    EXPECT_EQ(pc.DosOpen("F004.DAT", 0).ax, 2);
    fs::remove_all(dir);
}

}  // namespace
