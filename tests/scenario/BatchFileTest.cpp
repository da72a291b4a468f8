// The start-up batch file meets a file of its name in the root: one that
// this installer wrote is refreshed, any other is the user's and is kept,
// and a device DOS finds under the name is neither read nor written.
#include <gtest/gtest.h>

#include "console/Console.h"
#include "emu/dos/MemoryVolume.h"
#include "flow/ProgramReset.h"
#include "flow/State.h"
#include "installer/Installer.h"
#include "scenario/Installing.h"
#include "support/ProgramTest.h"

namespace {

std::vector<uint8_t> Batch(const std::string& directory) {
    return Padded("ECHO OFF\r\nCD\\" + directory + "\r\nVT3\r\nCD\\");
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

TEST(StartupBatch, AUsersAutoexecIsKeptByteForByteAndTheGameStillStarts) {
    const std::string users = "@ECHO OFF\r\nPATH C:\\DOS\r\nKEYB GR\r\n";
    Installing run;
    run.c->PutFile("\\AUTOEXEC.BAT", users);
    run.Keys("cautoexec\r");
    EXPECT_EQ(run.Run().how, RunOutcome::How::Exited);
    EXPECT_EQ(run.File(run.c, "\\AUTOEXEC.BAT"), Bytes(users));
    // The step is passed over as a refused create is; the change into the
    // directory clears that, so the launcher's record writes go through.
    EXPECT_EQ(run.commands, InstallCommands("C:", true));
    EXPECT_EQ(run.File(run.c, "\\AUTOEXEC\\VX3.DAT"), Padded(RecordAfterGame));
    EXPECT_TRUE(run.tones.empty());
}

TEST(StartupBatch, OnlyAFileInTheInstallersOwnFormIsReplaced) {
    struct Case {
        const char* what;
        std::vector<uint8_t> existing;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"written for the same name", Batch("VT3"), true},
        {"written for the name typed in lower case", Batch("vt3"), true},
        {"written for a name of one character", Batch("X"), true},
        {"written for a name of eight characters", Batch("OLDGAMES"), true},
        {"a name of nine characters", Batch("OLDGAMES9"), false},
        {"the text without its padding", Cut(Batch("VT3"), 26), false},
        {"one byte short", Cut(Batch("VT3"), 127), false},
        {"one byte more",
         [] {
             std::vector<uint8_t> b = Batch("VT3");
             b.push_back(0x1A);
             return b;
         }(),
         false},
        {"a byte after the last line", With(Batch("VT3"), 26, 'X'), false},
        {"a changed first line", With(Batch("VT3"), 0, 'e'), false},
        {"a changed third line", With(Batch("VT3"), 20, 'X'), false},
        {"an empty file", {}, false},
    };
    for (const Case& k : cases) {
        Installing run;
        run.c->PutFile("\\VT3.BAT", k.existing);
        run.Keys("c\r");
        EXPECT_EQ(run.Run().how, RunOutcome::How::Exited) << k.what;
        EXPECT_EQ(run.File(run.c, "\\VT3.BAT"), k.replaced ? Batch("VT3") : k.existing) << k.what;
        EXPECT_EQ(run.File(run.c, "\\VT3\\VX3.DAT"), Padded(RecordAfterGame)) << k.what;
        EXPECT_EQ(run.commands, InstallCommands("C:", true)) << k.what;
    }
}

// The emulated DOS makes no directory of a device's name, as DOS 5 does, but
// other DOSes (DOSBox) do: the copying step is run here in a directory of
// that name put on the drive, so that the check meets the device. Read, CON
// would wait for a typed line and a port ask DOS's critical-error question.
class DeviceUnderTheBatchName : public ProgramTest {};

TEST_F(DeviceUnderTheBatchName, IsPassedOverWithoutAKeyOrAQuestion) {
    for (const char* device : {"CON", "AUX", "COM1", "NUL", "LPT1", "PRN"}) {
        SCOPED_TRACE(device);
        ResetProgramState();
        auto a = MemoryVolume::Create(), c = MemoryVolume::Create();
        c->PutDirectory(std::string("\\") + device);
        config.drives = {{'A', a}, {'C', c}};
        config.start = std::string("C:\\") + device;
        Boot();
        State.SourceDrive.Assign("A");
        State.TargetDrive.Assign("C:");
        State.InstallDir.Assign(device);
        State.AdapterName.Assign("EGA");
        const RunOutcome outcome = Run([] {
            ConfigureConsoleForActiveMode();
            CopyFiles();
        });
        EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
        const std::string shown = ScreenCellsText(ScreenBytes().data(), Blanks::Cut);
        EXPECT_NE(shown.find("Finished copying files.\n\n\nInstallation complete."),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("ECHO OFF"), std::string::npos) << shown;
        std::vector<std::string> root;
        for (const VolumeEntry& e : c->Entries("\\")) root.push_back(e.name);
        EXPECT_EQ(root, std::vector<std::string>{device});
        EXPECT_EQ(c->GetFile(std::string("\\") + device + "\\VX3.DAT"), Padded(RecordAfterGame));
    }
}

}  // namespace
