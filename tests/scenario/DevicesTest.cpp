// DOS devices met by a whole run: a directory name that is a device's, and
// a game batch file that copies to devices.
#include <gtest/gtest.h>

#include "scenario/Installing.h"

namespace {

TEST(Devices, ADirectoryNamedAfterADeviceCannotBeMadeAndNothingIsCreated) {
    for (const char* name : {"CON", "nul", "LPT1", "COM3.OLD", "AUX"}) {
        SCOPED_TRACE(name);
        Installing run;
        run.Keys(std::string("c") + name + "\r\x1b");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
        // The drive, the name's letters, Enter, then ESC at the problem screen.
        ASSERT_EQ(run.screensAtKey.size(), DriveKey + std::string(name).size() + 3);
        EXPECT_NE(Shown(run.screensAtKey.back()).find("Unable to create directory."),
                  std::string::npos)
            << Shown(run.screensAtKey.back());
        EXPECT_TRUE(run.c->Entries("\\").empty());
    }
}

TEST(Devices, TheGameBatchFileCopiesToDevicesAsUnderDos) {
    Scenario run;
    run.c->PutDirectory("\\VT3");
    run.c->PutFile("\\VT3\\VX3.DAT", Padded("EGA\r\n 0 \r\n"));
    run.c->PutFile("\\VT3\\VX3.SCR", TitleFile(0, std::vector<uint8_t>(4000, 0x1E)));
    run.c->PutFile("\\VT3\\NOTE.TXT", std::string("a note\r\n"));
    run.c->PutFile("\\VT3\\VXRUN.BAT", std::string("@ECHO OFF\r\n"
                                                   "COPY NOTE.TXT NUL\r\n"
                                                   "COPY NOTE.TXT \\VT3\\CON.TXT\r\n"
                                                   "COPY NOTE.TXT LPT1:\r\n"
                                                   "PAUSE\r\n"));
    run.Start("C:\\VT3");
    // The title key, Retry and Abort at the printer's question, then the pause.
    run.Keys("xra ");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
    ASSERT_EQ(run.screensAtKey.size(), 4u);
    const std::string shown = run.screensAtKey[3].Text();
    const std::string expected =
        "        1 file(s) copied\n"
        "a note\n"
        "        1 file(s) copied\n"
        "Write fault error writing device LPT1\n"
        "Abort, Retry, Ignore, Fail?r\n\n"
        "Write fault error writing device LPT1\n"
        "Abort, Retry, Ignore, Fail?a\n\n"
        "        0 file(s) copied\n"
        "Press any key to continue . . .";
    // Abort ends the copy quietly, and the batch job goes on.
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
    std::vector<std::string> names;
    for (const VolumeEntry& e : run.c->Entries("\\VT3")) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"NOTE.TXT", "VX3.DAT", "VX3.SCR", "VXRUN.BAT"}));
}

}  // namespace
