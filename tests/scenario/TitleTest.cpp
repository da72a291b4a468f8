// The title picture: what reaches video memory, the prompt under it, and the
// reports when the picture file is missing or damaged.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "scenario/Scenario.h"

namespace {

const std::string Prompt = "Press any key to continue";
const std::string Proceed = "Do you wish to proceed with the installation? (Y/N)";

// Cells that tell their place: a letter running through the alphabet, and
// the given attribute.
std::vector<uint8_t> Picture(size_t cells, uint8_t attribute = 0x1E) {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < cells; ++i) {
        data.push_back(static_cast<uint8_t>('A' + i % 26));
        data.push_back(attribute);
    }
    return data;
}

uint8_t VideoByte(const Scenario& run, uint16_t segment, uint32_t offset) {
    return run.pc->memory().Byte(segment, static_cast<uint16_t>(offset));
}

// Every cell of `s` outside rows [first, last] and the prompt is a blank in
// light grey on black, as the mode request left it.
void ExpectBlankOutside(const Screen& s, int first, int last, const std::string& label) {
    for (int row = 0; row < 25; ++row) {
        if (row >= first && row <= last) continue;
        for (int col = 0; col < 80; ++col) {
            if (row == 24 && col >= 27 && col < 52) continue;
            ASSERT_EQ(s.Char(row, col), ' ') << label << " row " << row << " col " << col;
            ASSERT_EQ(s.Attribute(row, col), 0x07) << label << " row " << row << " col " << col;
        }
    }
}

void ExpectPrompt(const Screen& s, const std::string& label) {
    EXPECT_EQ(s.Row(24).substr(27, 25), Prompt) << label;
    for (int col = 27; col < 52; ++col) EXPECT_EQ(s.Attribute(24, col), 0x07) << label << col;
}

TEST(TitlePicture, AWholeScreenPictureLeavesOnlyThePromptUncovered) {
    Scenario run;
    const std::vector<uint8_t> data = Picture(2000);
    run.a->PutFile("\\VX3.SCR", TitleFile(0, data));
    run.Keys("xn");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);

    ASSERT_GE(run.screensAtKey.size(), 1u);
    const Screen& s = run.screensAtKey[0];
    for (int i = 0; i < 4000; ++i) {
        const int row = i / 160, col = i % 160 / 2;
        if (row == 24 && col >= 27 && col < 52) continue;
        ASSERT_EQ(s.cells[i], data[i]) << i;
    }
    ExpectPrompt(s, "whole screen");
    EXPECT_EQ(s.Char(24, 26), data[(24 * 80 + 26) * 2]);
    EXPECT_EQ(s.Char(24, 52), data[(24 * 80 + 52) * 2]);
    EXPECT_EQ(s.Attribute(24, 52), 0x1E);
    EXPECT_EQ(run.pc->video().CursorRow(), 0);  // the installer's clear came after
    // The key went to the title, not to the proceed question that followed.
    ASSERT_EQ(run.screensAtKey.size(), 2u);
    EXPECT_EQ(run.screensAtKey[1].Row(13).substr(0, Proceed.size()), Proceed);
}

TEST(TitlePicture, TheCursorWaitsHiddenAfterThePrompt) {
    Scenario run;
    run.a->PutFile("\\VX3.SCR", TitleFile(0, Picture(2000)));
    EXPECT_EQ(run.Run().how, RunOutcome::How::KeysExhausted);
    EXPECT_EQ(run.pc->video().CursorRow(), 24);
    EXPECT_EQ(run.pc->video().CursorColumn(), 52);
    EXPECT_TRUE(run.pc->video().CursorHidden());
    ExpectPrompt(run.Now(), "no key");
}

TEST(TitlePicture, LandsAtItsOffsetInTheColourSegmentWhateverTheHeaderSays) {
    for (uint16_t headerSegment : {uint16_t{0xB800}, uint16_t{0xB000}, uint16_t{0x1234}}) {
        Scenario run;
        const std::vector<uint8_t> data = Picture(160);
        run.a->PutFile("\\VX3.SCR", TitleFile(160, data, headerSegment));
        run.Keys("xn");
        run.Run();
        const std::string label = std::to_string(headerSegment);
        ASSERT_GE(run.screensAtKey.size(), 1u) << label;
        const Screen& s = run.screensAtKey[0];
        for (int i = 0; i < 320; ++i) ASSERT_EQ(s.cells[160 + i], data[i]) << label << " " << i;
        ExpectBlankOutside(s, 1, 2, label);
        ExpectPrompt(s, label);
        for (uint32_t off = 0; off < 0x8000; ++off)
            ASSERT_EQ(VideoByte(run, 0xB000, off), 0) << label << " B000:" << off;
    }
}

TEST(TitlePicture, MonochromeAdaptersShowItInTheMonochromeSegment) {
    for (AdapterProfile profile :
         {AdapterProfile::Mda, AdapterProfile::Hercules, AdapterProfile::EgaMono}) {
        Scenario run;
        run.Adapter(profile);
        const std::vector<uint8_t> data = Picture(2000, 0x70);
        run.a->PutFile("\\VX3.SCR", TitleFile(0, data));
        // No key: the run stops in the title's wait, with the picture shown.
        EXPECT_EQ(run.Run().how, RunOutcome::How::KeysExhausted);
        const std::string label = AdapterName(AdapterSetup{profile, SecondDisplay::None});
        bool inColourMemory = true;
        for (uint32_t i = 0; i < 24 * 160; ++i) {
            ASSERT_EQ(VideoByte(run, 0xB000, i), data[i]) << label << " " << i;
            if (VideoByte(run, 0xB800, i) != data[i]) inColourMemory = false;
        }
        EXPECT_FALSE(inColourMemory) << label;
        std::string prompt;
        for (uint32_t col = 27; col < 52; ++col) {
            prompt += static_cast<char>(VideoByte(run, 0xB000, (24 * 80 + col) * 2));
            EXPECT_EQ(VideoByte(run, 0xB000, (24 * 80 + col) * 2 + 1), 0x07) << label;
        }
        EXPECT_EQ(prompt, Prompt) << label;
    }
}

// Lengths and places that no sound picture has: nothing lands outside the
// text page or the colour segment, and the title still asks for its key.
TEST(TitlePicture, OddSizesAndPlacesStayInsideTheTextPage) {
    struct Case {
        std::string label;
        uint16_t offset;
        size_t dataBytes;                // bytes in the file after the header
        std::optional<uint16_t> length;  // the header's length when it differs
        int firstRow, lastRow;           // rows the picture may touch
    };
    for (const Case& c : std::vector<Case>{
             {"length 0", 0, 4000, uint16_t{0}, 25, 24},
             {"odd length", 160, 321, std::nullopt, 1, 3},
             {"longer than the load area", 0, 14000, std::nullopt, 0, 24},
             {"the largest length", 0, 0xFFFF, std::nullopt, 0, 24},
             {"runs past the page", 3840, 320, std::nullopt, 24, 24},
             {"starts past the page", 4000, 320, std::nullopt, 25, 24},
             {"starts in the last byte", 3999, 2, std::nullopt, 24, 24},
             {"wraps the segment", 0xFFF0, 64, std::nullopt, 25, 24},
         }) {
        Scenario run;
        std::vector<uint8_t> data(c.dataBytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i % 2 ? 0x4F : 'a' + i / 2 % 26);
        std::vector<uint8_t> file = TitleFile(c.offset, data);
        if (c.length) {
            file[5] = static_cast<uint8_t>(*c.length);
            file[6] = static_cast<uint8_t>(*c.length >> 8);
        }
        run.a->PutFile("\\VX3.SCR", file);
        run.Keys("xn");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << c.label;
        ASSERT_GE(run.screensAtKey.size(), 1u) << c.label;
        const Screen& s = run.screensAtKey[0];
        ExpectBlankOutside(s, c.firstRow, c.lastRow, c.label);
        ExpectPrompt(s, c.label);
        // Byte k of the data lands at offset + k, as far as whole cells reach
        // inside the page.
        const size_t length = c.length.value_or(data.size());
        for (uint32_t k = 0; k + 1 < length && c.offset + k + 1 < 4000 && k < 4000; k += 2) {
            const uint32_t at = c.offset + k;
            const int row = static_cast<int>(at / 160), col = static_cast<int>(at % 160 / 2);
            if (at % 2 || (row == 24 && col >= 27 && col < 52)) continue;
            ASSERT_EQ(s.cells[at], data[k]) << c.label << " " << k;
            ASSERT_EQ(s.cells[at + 1], data[k + 1]) << c.label << " " << k;
        }
        // Past the text page the colour memory is as the mode request left
        // it, and the monochrome memory is untouched.
        for (uint32_t off = 4000; off < 0x8000; ++off) {
            const uint8_t blank = off < 0x4000 ? (off % 2 ? 0x07 : ' ') : 0;
            ASSERT_EQ(VideoByte(run, 0xB800, off), blank) << c.label << " B800:" << off;
        }
        for (uint32_t off = 0; off < 0x8000; ++off)
            ASSERT_EQ(VideoByte(run, 0xB000, off), 0) << c.label << " B000:" << off;
    }
}

struct Damaged {
    std::string label;
    std::function<void(Scenario&)> setup;
    std::vector<std::string> reports;  // each answered with c
};

const std::vector<uint8_t> WholePicture = Picture(2000);

std::vector<Damaged> DamagedFiles() {
    return {
        {"missing", [](Scenario&) {}, {"End of File Error in File #001", "End of File Error"}},
        {"read-only",
         [](Scenario& r) {
             r.a->PutFile("\\VX3.SCR", TitleFile(0, WholePicture));
             r.a->SetReadOnlyFile("\\VX3.SCR", true);
         },
         {"Denied Access Error in File #001", "File Not Open Error in File #001",
          "File Not Open Error in File #001"}},
        {"wrong marker",
         [](Scenario& r) { r.a->PutFile("\\VX3.SCR", TitleFile(0, WholePicture, 0xB800, 0xFC)); },
         {"Disk Error"}},
        {"short",
         [](Scenario& r) {
             std::vector<uint8_t> file = TitleFile(0, WholePicture);
             file.resize(7 + 1000);
             r.a->PutFile("\\VX3.SCR", file);
         },
         {"End of File Error"}},
    };
}

TEST(TitlePicture, EachFailureShowsItsReportAndContinueGoesOn) {
    for (const Damaged& d : DamagedFiles()) {
        Scenario run;
        d.setup(run);
        run.Keys(std::string(d.reports.size(), 'c') + "xn");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << d.label;
        ASSERT_EQ(run.screensAtKey.size(), d.reports.size() + 2) << d.label;
        // At the last report all of them stand one under the other.
        const Screen& s = run.screensAtKey[d.reports.size() - 1];
        for (size_t i = 0; i < d.reports.size(); ++i) {
            EXPECT_EQ(s.Row(static_cast<int>(2 * i)),
                      d.reports[i] + std::string(80 - d.reports[i].size(), ' '))
                << d.label;
            EXPECT_EQ(s.Row(static_cast<int>(2 * i + 1)).substr(0, 22), "(C)ontinue or (S)top? ")
                << d.label;
        }
        ExpectBlankOutside(s, 0, static_cast<int>(2 * d.reports.size() - 1), d.label);
        // Continuing ends in the title's prompt and its key, then the installer.
        ExpectPrompt(run.screensAtKey[d.reports.size()], d.label);
        EXPECT_EQ(run.screensAtKey.back().Row(13).substr(0, Proceed.size()), Proceed) << d.label;
    }
}

TEST(TitlePicture, AMissingFileIsLeftBehindEmptyAndNothingIsShown) {
    Scenario run;
    run.Keys("ccxn");
    run.Run();
    EXPECT_EQ(run.File(run.a, "\\VX3.SCR"), std::vector<uint8_t>{});
    const Screen& s = run.screensAtKey[2];
    ExpectBlankOutside(s, 0, 3, "missing");  // the two reports only
    ExpectPrompt(s, "missing");
}

TEST(TitlePicture, AReadOnlyFileIsLoadedButNothingOfItIsCopied) {
    Scenario run;
    DamagedFiles()[1].setup(run);
    run.Keys("cccxn");
    run.Run();
    ExpectBlankOutside(run.screensAtKey[3], 0, 5, "read-only");
    EXPECT_EQ(run.File(run.a, "\\VX3.SCR"), TitleFile(0, WholePicture));
}

// Where the load brought nothing the copy moves zero bytes: black cells of
// character 0, over the reports that stood there.
TEST(TitlePicture, ADamagedLoadCopiesZeroBytesWhereNothingCame) {
    struct Case {
        size_t index;  // into DamagedFiles()
        size_t cellsThatCame;
    };
    for (const Case& c : std::vector<Case>{{2, 0}, {3, 500}}) {
        const Damaged d = DamagedFiles()[c.index];
        Scenario run;
        d.setup(run);
        run.Keys("cxn");
        run.Run();
        const Screen& s = run.screensAtKey[1];
        for (size_t cell = 0; cell < 2000; ++cell) {
            const size_t row = cell / 80, col = cell % 80;
            if (row == 24 && col >= 27 && col < 52) continue;
            const bool came = cell < c.cellsThatCame;
            ASSERT_EQ(s.cells[cell * 2], came ? WholePicture[cell * 2] : 0)
                << d.label << " " << cell;
            ASSERT_EQ(s.cells[cell * 2 + 1], came ? 0x1E : 0) << d.label << " " << cell;
        }
        ExpectPrompt(s, d.label);
    }
}

}  // namespace

namespace {

// A header cut short within a value: the value counts only when all its
// bytes came, so nothing of the cut length is copied over the reports.
TEST(TitlePicture, AHeaderCutShortCopiesNothingOverTheReports) {
    const std::vector<uint8_t> header = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    for (size_t length = 1; length <= 6; ++length) {
        const std::vector<uint8_t> file(header.begin(), header.begin() + static_cast<long>(length));
        Scenario run;
        run.a->PutFile("\\VX3.SCR", file);
        run.Keys("ccxn");
        run.Run();
        ASSERT_GE(run.screensAtKey.size(), 3u) << length;
        const Screen& s = run.screensAtKey[2];
        EXPECT_EQ(s.Row(0).substr(0, 30), "End of File Error in File #001") << length;
        EXPECT_EQ(s.Row(2).substr(0, 17), "End of File Error") << length;
        ExpectBlankOutside(s, 0, 3, "cut to " + std::to_string(length));
        ExpectPrompt(s, "cut short");
        EXPECT_EQ(run.File(run.a, "\\VX3.SCR"), file) << length;
    }
}

}  // namespace
