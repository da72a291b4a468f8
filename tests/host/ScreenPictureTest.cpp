#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "emu/EmulatedPc.h"
#include "emu/dos/Volume.h"
#include "emu/dos/hostdir/HostVolume.h"
#include "frontend/PcFont.h"
#include "frontend/ScreenImage.h"
#include "host/HostFiles.h"
#include "host/HostSession.h"
#include "host/HostTestSupport.h"
#include "host/PngFile.h"
#include "host/Screenshot.h"
#include "host/Snapshots.h"

namespace fs = std::filesystem;

namespace {

ScreenView Blank() {
    ScreenView view;
    for (int i = 0; i < ScreenBytes; i += 2) {
        view.cells[i] = 0x20;
        view.cells[i + 1] = 0x07;
    }
    return view;
}

void Put(ScreenView& view, int row, int column, uint8_t code, uint8_t attribute) {
    view.cells[(row * ScreenColumns + column) * 2] = code;
    view.cells[(row * ScreenColumns + column) * 2 + 1] = attribute;
}

// The first glyph row of `code` whose pixel `x` (0..7) is set.
int RowWithPixel(uint8_t code, int x) {
    for (int y = 0; y < CellHeight; ++y)
        if (PcFontRows[code][y] & (0x80 >> x)) return y;
    return -1;
}

constexpr Rgb Black{0, 0, 0}, LightGrey{0xAA, 0xAA, 0xAA}, Yellow{0xFF, 0xFF, 0x55},
    Brown{0xAA, 0x55, 0x00}, Red{0xAA, 0x00, 0x00}, LightBlue{0x55, 0x55, 0xFF};

TEST(ScreenPicture, CellsHaveTheirTextPaletteColoursInNineBySixteenPixels) {
    ScreenView view = Blank();
    Put(view, 0, 0, 0xDB, 0x1E);    // full block, yellow on blue
    Put(view, 0, 1, 0x20, 0x60);    // blank on brown
    Put(view, 0, 2, 0xC4, 0x07);    // horizontal line: the ninth column joins it
    Put(view, 0, 3, 0x41, 0x07);    // a letter: its ninth column stays blank
    Put(view, 24, 79, 0xDB, 0xC9);  // blinking: shown steady, the background not bright
    Put(view, 24, 78, 0x20, 0xC9);

    TempDir dir;
    const fs::path png = dir.path / "screen.png";
    WritePng(png, RenderScreen(view.cells.data()));
    const auto image = ReadPng(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 720);
    EXPECT_EQ(image->height, 400);

    const int line = RowWithPixel(0xC4, 7);
    ASSERT_GE(line, 0);
    const struct {
        int x, y;
        Rgb colour;
        const char* what;
    } pixels[] = {
        {4, 8, Yellow, "block"},
        {8, 15, Yellow, "block's ninth column"},
        {9, 0, Brown, "brown is AA5500h"},
        {17, 15, Brown, "brown, last pixel"},
        {2 * 9 + 8, line, LightGrey, "line's ninth column"},
        {2 * 9 + 8, line + 1 < 16 ? line + 1 : line - 1, Black, "beside the line"},
        {79 * 9 + 4, 24 * 16 + 8, LightBlue, "blinking block"},
        {78 * 9 + 4, 24 * 16 + 8, Red, "blinking cell's background"},
    };
    for (const auto& p : pixels) EXPECT_EQ(image->At(p.x, p.y), p.colour) << p.what;
    for (int y = 0; y < CellHeight; ++y) EXPECT_EQ(image->At(3 * 9 + 8, y), Black) << y;
    // The letter is drawn from the font: some of its pixels are lit.
    int lit = 0;
    for (int y = 0; y < CellHeight; ++y)
        for (int x = 0; x < 8; ++x) lit += image->At(3 * 9 + x, y) == LightGrey;
    EXPECT_GT(lit, 10);
}

// Every cell of `view` in `png`, pixel by pixel against the font.
void CheckEveryCell(const ScreenView& view, const fs::path& png) {
    const auto image = ReadPng(png);
    ASSERT_TRUE(image);
    int wrong = 0;
    for (int cell = 0; cell < ScreenBytes / 2; ++cell) {
        const uint8_t code = view.cells[cell * 2], attribute = view.cells[cell * 2 + 1];
        const Rgb fg = TextColour(attribute & 15), bg = TextColour((attribute >> 4) & 7);
        const int left = cell % ScreenColumns * CellWidth, top = cell / ScreenColumns * CellHeight;
        for (int y = 0; y < CellHeight; ++y) {
            const uint8_t bits = PcFontRows[code][y];
            for (int x = 0; x < CellWidth; ++x) {
                const bool on = x < 8 ? (bits & (0x80 >> x)) != 0
                                      : code >= 0xC0 && code <= 0xDF && (bits & 1) != 0;
                wrong += !(image->At(left + x, top + y) == (on ? fg : bg));
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Every code in every colour pair the screen can show, read back from the
// PNG pixel by pixel against the font: the glyph's eight columns, and the
// ninth as the VGA makes it; both from the picture of a byte a pixel and as
// snapshots draw it, a line at a time.
TEST(ScreenPicture, EveryGlyphAndColourReadsBackFromThePng) {
    ScreenView view = Blank();
    for (int cell = 0; cell < ScreenBytes / 2; ++cell) {
        view.cells[cell * 2] = static_cast<uint8_t>(cell);
        view.cells[cell * 2 + 1] = static_cast<uint8_t>(cell * 7 / 3 + cell / 256);
    }
    TempDir dir;
    WritePng(dir.path / "all.png", RenderScreen(view.cells.data()));
    const std::vector<uint8_t> drawn = ScreenPng(view.cells.data());
    std::ofstream(dir.path / "lines.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(drawn.data()),
               static_cast<std::streamsize>(drawn.size()));
    for (const char* name : {"all.png", "lines.png"}) {
        SCOPED_TRACE(name);
        CheckEveryCell(view, dir.path / name);
    }
}

// Snapshots keep only the colours a screen shows in the palette and take the
// fewest bits a pixel that hold them: each picture, read back, shows the
// very pixels of the picture of a byte a pixel, in its own bits.
TEST(ScreenPicture, SnapshotsShowTheScreensPixelsInTheFewestBits) {
    const struct {
        const char* what;
        int bits;
        void (*make)(ScreenView&);
    } cases[] = {
        {"all blank, one colour", 1, [](ScreenView&) {}},
        {"a prompt, grey on black", 1,
         [](ScreenView& v) {
             for (int row = 0; row < ScreenRows; row += 3)
                 for (int column = 0; column < 30; ++column)
                     Put(v, row, column, static_cast<uint8_t>('A' + (row + column) % 60), 0x07);
         }},
        {"black on grey, blocks and lines", 1,
         [](ScreenView& v) {
             for (int i = 0; i < ScreenBytes; i += 2) v.cells[i + 1] = 0x70;
             for (int column = 0; column < ScreenColumns; ++column) {
                 Put(v, 5, column, 0xC4, 0x70);
                 Put(v, 6, column, 0xDB, 0x70);
                 Put(v, 7, column, 0xC5, 0x70);
             }
         }},
        // Colours on blanks only (a foreground) or under full blocks (a
        // background) are not shown.
        {"three colours, others hidden", 2,
         [](ScreenView& v) {
             Put(v, 0, 0, 0xDB, 0x4E);
             Put(v, 1, 0, ' ', 0x2D);
             Put(v, 2, 79, 'x', 0x0E);
         }},
        {"four colours, the last line", 2,
         [](ScreenView& v) {
             for (int column = 0; column < ScreenColumns; ++column)
                 Put(v, 24, column, static_cast<uint8_t>(0xB0 + column % 3), 0x3C);
             Put(v, 0, 0, 0xDB, 0x07);
         }},
        {"five colours, blinking", 4,
         [](ScreenView& v) {
             for (int row = 0; row < ScreenRows; ++row)
                 for (int column = 0; column < ScreenColumns; ++column)
                     Put(v, row, column, static_cast<uint8_t>(row * ScreenColumns + column),
                         row % 2 ? 0x9E : 0x1F);
             Put(v, 12, 40, 0xC4, 0xC2);
         }},
    };
    TempDir dir;
    std::vector<ScreenView> views;
    {
        SnapshotWriter writer(dir.path / "shots");
        for (const auto& c : cases) {
            views.push_back(Blank());
            c.make(views.back());
            writer.Take(views.back(), "key 0D");
        }
        writer.WritePage();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        char name[16];
        std::snprintf(name, sizeof name, "%03zu.png", i + 1);
        const fs::path png = dir.path / "shots" / name;
        EXPECT_EQ(static_cast<int>(Read(png).at(24)), cases[i].bits);  // IHDR's bit depth
        const auto image = ReadPng(png);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width * image->height, ScreenPixelWidth * ScreenPixelHeight);
        const ScreenImage expected = RenderScreen(views[i].cells.data());
        int wrong = 0;
        for (int y = 0; y < ScreenPixelHeight; ++y)
            for (int x = 0; x < ScreenPixelWidth; ++x)
                wrong += !(image->At(x, y) == expected.At(x, y));
        EXPECT_EQ(wrong, 0);
    }
}

// A screen of its own for each number: the number on row 0, a block in a
// colour of its own elsewhere.
ScreenView Numbered(int number) {
    ScreenView view = Blank();
    const std::string digits = std::to_string(number);
    for (size_t i = 0; i < digits.size(); ++i)
        Put(view, 0, static_cast<int>(i), static_cast<uint8_t>(digits[i]), 0x1E);
    Put(view, 1 + number % (ScreenRows - 1), number % ScreenColumns, 0xDB,
        static_cast<uint8_t>(number));
    return view;
}

// More snapshots than are kept waiting, every second one the screen before:
// each file holds its own screen and the index lists them in the order taken.
TEST(ScreenPicture, SnapshotsAreWrittenInTheOrderTaken) {
    TempDir dir;
    constexpr int Count = 150;
    std::string index;
    {
        SnapshotWriter writer(dir.path);
        for (int n = 1; n <= Count; ++n) {
            char number[8];
            std::snprintf(number, sizeof number, "%03d", n);
            writer.Take(Numbered(n / 2), "key " + std::to_string(n));
            index += std::string(number) + " key " + std::to_string(n) + "\n";
        }
        writer.WritePage();
    }
    EXPECT_EQ(Read(dir.path / "index.txt"), index);
    const HostFile directory(::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int n = 1; n <= Count; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        const ScreenView view = Numbered(n / 2);
        EXPECT_EQ(Read(dir.path / (number + std::string(".bin"))),
                  std::string(reinterpret_cast<const char*>(view.cells.data()), ScreenBytes))
            << number;
        if (n % 25 != 0 && n != 1) continue;
        const std::string fresh = "fresh" + std::to_string(n);
        ASSERT_TRUE(WriteScreenFiles(view, directory.Fd(), fresh, dir.path));
        EXPECT_EQ(Read(dir.path / (number + std::string(".png"))),
                  Read(dir.path / (fresh + ".png")))
            << number;
    }
    EXPECT_NE(Read(dir.path / "index.html").find("id=\"s150\""), std::string::npos);
}

// A snapshot whose files cannot be made stops the set there, and the run
// hears of it with the same words as ever, from a later snapshot or the
// page: nothing of it or after it is written, and the page shows the ones before.
TEST(ScreenPicture, ASnapshotThatCannotBeWrittenStopsTheSet) {
    TempDir dir;
    std::ofstream(dir.path / "003.png") << "planted";
    std::string failure;
    {
        SnapshotWriter writer(dir.path);
        try {
            for (int n = 1; n <= 6; ++n) writer.Take(Numbered(2 * n), "key 0" + std::to_string(n));
            writer.WritePage();
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
    }
    EXPECT_EQ(failure, "cannot write snapshot 003: a name of it is taken in " + dir.path.string());
    EXPECT_EQ(Read(dir.path / "index.txt"), "001 key 01\n002 key 02\n");
    EXPECT_EQ(Read(dir.path / "003.png"), "planted");
    for (const char* name : {"003.txt", "003.bin", "004.txt", "004.png", "006.bin"})
        EXPECT_FALSE(fs::exists(dir.path / name)) << name;
    const std::string page = Read(dir.path / "index.html");
    EXPECT_NE(page.find("id=\"s002\""), std::string::npos);
    EXPECT_EQ(page.find("id=\"s003\""), std::string::npos);
}

// A screen that has not changed is written from the files of the one before;
// they must be the very bytes a fresh drawing gives, and a changed screen
// must be drawn again, also one that goes back to an earlier look.
TEST(ScreenPicture, AnUnchangedScreenGetsTheFilesOfAFreshDrawing) {
    ScreenView first = Blank(), second = Blank();
    Put(first, 0, 0, 'A', 0x1E);
    Put(second, 12, 40, 0xC4, 0x4F);
    TempDir dir;
    const ScreenView* order[] = {&first, &second, &second, &first};
    {
        SnapshotWriter writer(dir.path / "snapshots");
        for (const ScreenView* view : order) writer.Take(*view, "key 0D");
    }
    const HostFile directory(::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (size_t i = 0; i < std::size(order); ++i) {
        const std::string fresh = "fresh" + std::to_string(i);
        ASSERT_TRUE(WriteScreenFiles(*order[i], directory.Fd(), fresh, dir.path));
        char number[8];
        std::snprintf(number, sizeof number, "%03zu", i + 1);
        for (const char* extension : {".png", ".txt", ".bin"}) {
            EXPECT_EQ(Read(dir.path / "snapshots" / (number + std::string(extension))),
                      Read(dir.path / (fresh + extension)))
                << number << extension;
        }
    }
    EXPECT_NE(Read(dir.path / "snapshots" / "001.png"), Read(dir.path / "snapshots" / "002.png"));
}

TEST(ScreenPicture, SnapshotsWriteThePictureAndAPageOfEveryEvent) {
    TempDir dir;
    ScreenView view = Blank();
    const std::string question = "Is this correct? (Y/N) <&>";
    for (size_t i = 0; i < question.size(); ++i)
        Put(view, 3, static_cast<int>(i), static_cast<uint8_t>(question[i]), 0x1E);
    {
        SnapshotWriter writer(dir.path);
        writer.Take(view, "key 59");
        writer.Take(view, "command COPY A:*.EXE C:\\VT3");
        writer.Take(view, "end");
    }  // the page is written when the writer goes

    for (const char* name : {"001", "002", "003"}) {
        const auto image = ReadPng(dir.path / (std::string(name) + ".png"));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->width * image->height, 720 * 400);
        EXPECT_EQ(Read(dir.path / (std::string(name) + ".bin")).size(),
                  static_cast<size_t>(ScreenBytes));
    }
    const std::string page = Read(dir.path / "index.html");
    for (const char* part :
         {"<span class=\"f14 b1\">Is this correct? (Y/N) &lt;&amp;&gt;</span>",
          "key \u201CY\u201D (59) taken", "command handed over: COPY A:*.EXE C:\\VT3",
          "the end of the run", "id=\"s003\"", ".f6 { color: #AA5500; }"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_EQ(page.find("http"), std::string::npos) << "the page needs no network";
}

TEST(ScreenPicture, ScreenshotsTakeTheNextFreeName) {
    TempDir dir;
    ScreenView view = Blank();
    Put(view, 0, 0, 'A', 0x4F);
    std::ofstream(dir.path / "vt3-screen-001.txt") << "an earlier one";
    const fs::path base = TakeScreenshot(view, dir.path);
    EXPECT_EQ(base, dir.path / "vt3-screen-002");
    EXPECT_EQ(Read(dir.path / "vt3-screen-001.txt"), "an earlier one");
    EXPECT_EQ(Read(dir.path / "vt3-screen-002.bin"),
              std::string(reinterpret_cast<const char*>(view.cells.data()), ScreenBytes));
    EXPECT_EQ(Read(dir.path / "vt3-screen-002.txt").substr(0, 2), "A ");
    EXPECT_TRUE(ReadPng(dir.path / "vt3-screen-002.png"));
    EXPECT_EQ(TakeScreenshot(view, dir.path), dir.path / "vt3-screen-003");

    // A name taken by a dangling link or a FIFO is passed over: the link is
    // not followed, the FIFO not opened (which would wait for a reader).
    const fs::path outside = dir.path / "outside";
    fs::create_directory(outside);
    for (const char* extension : {".png", ".txt", ".bin"})
        fs::create_symlink(outside / (std::string("planted") + extension),
                           dir.path / (std::string("vt3-screen-004") + extension));
    ASSERT_EQ(mkfifo((dir.path / "vt3-screen-005.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir.path / "vt3-screen-006.txt").c_str(), 0600), 0);
    EXPECT_EQ(TakeScreenshot(view, dir.path), dir.path / "vt3-screen-007");
    EXPECT_TRUE(fs::is_empty(outside));
    for (const char* name : {"vt3-screen-005.txt", "vt3-screen-005.bin", "vt3-screen-006.png"})
        EXPECT_FALSE(fs::exists(dir.path / name)) << name << " was left behind";
    EXPECT_TRUE(ReadPng(dir.path / "vt3-screen-007.png"));
}

TEST(ScreenPicture, TheScreenshotKeyWritesIntoTheScreensDirectoryOrTheCurrentOne) {
    TempDir dir;
    fs::create_directory(dir.path / "hd");
    fs::create_directory(dir.path / "here");
    const fs::path shots = dir.path / "shots";
    EndSummary summary;
    HostSession withScreens(nullptr, std::make_unique<SnapshotWriter>(shots), DosEngine{}, 0,
                            summary);
    HostSession without(nullptr, nullptr, DosEngine{}, 0, summary);
    PcConfig config;
    config.drives['C'] = HostVolume::Create(dir.path / "hd");
    EmulatedPc pc(std::move(config));
    pc.memory().SetByte(0xB800, 0, 'Q');
    withScreens.Attach(pc);
    without.Attach(pc);

    withScreens.TakeScreenshot();
    EXPECT_EQ(Read(shots / "vt3-screen-001.bin").substr(0, 1), "Q");
    ASSERT_EQ(summary.Lines().size(), 1u);
    EXPECT_EQ(summary.Lines()[0], "The screen was saved as " + (shots / "vt3-screen-001").string() +
                                      ".png, .txt and .bin");

    const fs::path before = fs::current_path();
    fs::current_path(dir.path / "here");
    without.TakeScreenshot();
    fs::current_path(before);
    EXPECT_TRUE(ReadPng(dir.path / "here" / "vt3-screen-001.png"));

    // A screenshot that cannot be written is noted; the run goes on.
    fs::remove_all(shots);
    withScreens.TakeScreenshot();
    ASSERT_EQ(summary.Lines().size(), 3u);
    EXPECT_EQ(summary.Lines()[2].rfind("The screen was not saved: cannot write ", 0), 0u)
        << summary.Lines()[2];
}

TEST(ScreenPicture, EventsAreDescribedForPeople) {
    const struct {
        const char* what;
        const char* shown;
    } cases[] = {
        {"key 0D", "key Enter (0D) taken"},
        {"key 1B", "key Esc (1B) taken"},
        {"key 03", "key Ctrl+C (03) taken"},
        {"key 003B", "key an extended key, scan code 3Bh (003B) taken"},
        {"command VXRUN", "command handed over: VXRUN"},
        {"end", "the end of the run"},
        {"tone 500 200", "tone of 500 Hz for 200 delay units"},
        {"bell", "the bell rang"},
        {"tone 500", "tone 500"},
        {"something new", "something new"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeEvent(c.what), c.shown) << c.what;
}

}  // namespace
