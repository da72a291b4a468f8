/*
 * Checks the emulated DOS by calling its functions from host code and comparing the returned
 * registers, carry flag and buffers with what DOS gives. A test first fills the memory volumes or
 * sets their limits from outside, builds a PC over them, then makes its calls; effects are checked
 * through further DOS calls or by looking into the volume. Handles, current directory and file
 * contents persist within one PC, so the order of calls in a test matters. Where calls stand
 * inside a table, they run from top to bottom while the table is built, before its loop checks
 * anything. The last test instead runs a program inside the PC.
 */
#include <sys/statvfs.h>

#include <cstring>

#include "DosFixture.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace {

using DosFunctions = DosFixture;

// The whole table works on one PC and one volume, so a call that wrongly succeeded could also
// upset the rows after it.
TEST_F(DosFunctions, ErrorCodesAsDosGivesThem) {
    c->PutFile("\\GAMES\\VX3.DAT", "EGA");
    c->PutFile("\\LOCKED.DAT", "x");
    c->SetReadOnlyFile("\\LOCKED.DAT", true);
    // The file put on the next line exists under this name, so an ordinary open would succeed and
    // 0x1F can only come from the injected failure.
    c->FailOperation(0x3D, "BROKEN.DAT", 0x1F);
    c->PutFile("\\BROKEN.DAT", "x");
    EmulatedPc pc(Config());
    struct Case {
        const char* what;
        DosResult result;
        uint16_t error;
    } cases[] = {
        {"open a missing file", pc.DosOpen("NOPE.DAT", 0x40), 2},
        {"open in a missing directory", pc.DosOpen("\\NODIR\\VX3.DAT", 0), 3},
        {"open a directory", pc.DosOpen("GAMES", 0), 5},
        {"open with access code 3", pc.DosOpen("\\GAMES\\VX3.DAT", 3), 0x0C},
        {"open with sharing code 5", pc.DosOpen("\\GAMES\\VX3.DAT", 0x50), 0x0C},
        {"open a read-only file for writing", pc.DosOpen("LOCKED.DAT", 2), 5},
        {"create over a read-only file", pc.DosCreate("LOCKED.DAT", 0x20), 5},
        {"create over a directory", pc.DosCreate("GAMES", 0x20), 5},
        {"create in a missing directory", pc.DosCreate("\\NODIR\\X", 0), 3},
        {"a name DOS refuses", pc.DosCreate("A+B.DAT", 0), 3},
        {"create-new over a file", pc.DosCreateNew("LOCKED.DAT", 0x20), 0x50},
        {"create-new over a directory", pc.DosCreateNew("GAMES", 0x20), 0x50},
        {"an invalid drive", pc.DosOpen("Q:\\VX3.DAT", 0), 0x0F},
        {"make a directory that exists", pc.DosMakeDirectory("GAMES"), 5},
        {"make a directory over a file", pc.DosMakeDirectory("LOCKED.DAT"), 5},
        {"make a directory in a missing one", pc.DosMakeDirectory("\\NODIR\\SUB"), 3},
        {"change to a missing directory", pc.DosChangeDirectory("NODIR"), 3},
        {"change to a file", pc.DosChangeDirectory("LOCKED.DAT"), 3},
        {"delete a missing file", pc.DosDelete("NOPE.DAT"), 2},
        {"delete a read-only file", pc.DosDelete("LOCKED.DAT"), 5},
        {"close a handle never opened", pc.DosClose(12), 6},
        {"an injected failure", pc.DosOpen("\\BROKEN.DAT", 0), 0x1F},
        {"current directory of an invalid drive", pc.DosGetCurrentDirectory(17, nullptr), 0x0F},
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(k.result.carry) << k.what;
        EXPECT_EQ(k.result.ax, k.error) << k.what;
    }
    // The refused create, create-new, make-directory and delete calls must have left the file's
    // content alone.
    EXPECT_EQ(c->GetFile("\\LOCKED.DAT"), Bytes("x"));
    const DosResult fresh = pc.DosCreateNew("FRESH.DAT", 0x20);
    // On failure ax holds an error code instead of a handle, so the test stops before closing it.
    ASSERT_FALSE(fresh.carry);
    pc.DosClose(fresh.ax);
    EXPECT_EQ(c->GetFile("\\FRESH.DAT"), Bytes(""));
    // This handle is left open on purpose of the count below, which subtracts one for it.
    EXPECT_FALSE(pc.DosOpen("\\GAMES\\VX3.DAT", 0x40).carry);  // read, deny none

    // Opens the same file until the handle table is full; the failing open then reports 4, too
    // many open files.
    int opened = 0;
    DosResult r;
    while (!(r = pc.DosOpen("\\GAMES\\VX3.DAT", 0)).carry) ++opened;
    EXPECT_EQ(r.ax, 4);
    // Five handles are the standard ones, 0 to 4, and one is still open from the check above; a
    // limit of 20 would leave 14. The count also shows that the failed calls in the table kept no
    // handle.
    EXPECT_EQ(opened, DosKernel::HandleLimit - 5 - 1);
}

TEST_F(DosFunctions, ReadWriteSeekAndTheirLimits) {
    EmulatedPc pc(Config());
    DosResult h = pc.DosCreate("c:/games.dat", 0x20);
    ASSERT_FALSE(h.carry);
    EXPECT_EQ(pc.DosWrite(h.ax, "0123456789", 10).ax, 10);
    // The write left the position at 10; seeking to 4 from the start sets the place where the next
    // write cuts.
    EXPECT_EQ(pc.DosSeek(h.ax, 0, 4).ax, 4);
    EXPECT_EQ(pc.DosWrite(h.ax, "", 0).ax, 0);  // a write of nothing cuts the file here
    // Offset 0 from the end returns the file's size, so 4 proves the cut. Method 3, tried next,
    // does not exist and must set carry.
    SeekResult end = pc.DosSeek(h.ax, 2, 0);
    EXPECT_EQ(end.ax, 4);
    EXPECT_EQ(pc.DosSeek(h.ax, 3, 0).carry, true);
    pc.DosClose(h.ax);
    EXPECT_EQ(c->GetFile("GAMES.DAT"), Bytes("0123"));

    DosResult in = pc.DosOpen("GAMES.DAT", 0);
    EXPECT_EQ(pc.DosWrite(in.ax, "x", 1).ax, 5);  // opened for reading
    char buffer[8];
    // Asking for 8 bytes of a 4-byte file gives the 4 there are; at the end of the file a read
    // gives 0, not an error code.
    EXPECT_EQ(pc.DosRead(in.ax, buffer, 8).ax, 4);
    EXPECT_EQ(pc.DosRead(in.ax, buffer, 8).ax, 0);
    pc.DosClose(in.ax);
    DosResult out = pc.DosOpen("GAMES.DAT", 1);
    EXPECT_EQ(pc.DosRead(out.ax, buffer, 8).ax, 5);  // opened for writing
    pc.DosClose(out.ax);

    // A full disk stores fewer bytes and sets no carry.
    c->SetCapacity(100);
    DosResult f = pc.DosCreate("FULL.DAT", 0x20);
    std::vector<uint8_t> block(128, 0x1A);
    // GAMES.DAT already holds 4 bytes, yet 100 of the 128 fit: the capacity counts the room left,
    // not the volume's total. A caller learns of the full disk only by comparing ax with the count
    // it asked for.
    DosResult w = pc.DosWrite(f.ax, block.data(), 128);
    EXPECT_FALSE(w.carry);
    EXPECT_EQ(w.ax, 100);
    EXPECT_EQ(pc.DosWrite(f.ax, block.data(), 128).ax, 0);
    pc.DosClose(f.ax);

    // Neither file is marked read-only itself, so error 5 comes from the volume.
    c->SetReadOnlyVolume(true);
    EXPECT_EQ(pc.DosCreate("NEW.DAT", 0).ax, 5);
    EXPECT_EQ(pc.DosDelete("GAMES.DAT").ax, 5);
}

TEST_F(DosFunctions, NamesAreCutToEightThreeAndDotsResolved) {
    c->PutDirectory("\\GAMES");
    EmulatedPc pc(Config("C:\\GAMES"));
    DosResult h = pc.DosCreate("longfilename.text", 0);
    ASSERT_FALSE(h.carry);
    pc.DosClose(h.ax);
    EXPECT_TRUE(c->Exists("\\GAMES\\LONGFILE.TEX"));
    // From C:\GAMES the first ".." reaches the root and the second stays there; "." changes
    // nothing, and LONGFILEXYZ.TEXT is cut to the LONGFILE.TEX created above.
    EXPECT_FALSE(pc.DosOpen("..\\..\\GAMES\\.\\LONGFILEXYZ.TEXT", 0).carry);
    char path[64];
    EXPECT_FALSE(pc.DosChangeDirectory("C:\\..\\..").carry);
    // Drive numbers here count from 1 for A, so 3 is C; 0, used below, means the current drive.
    pc.DosGetCurrentDirectory(3, path);
    EXPECT_STREQ(path, "");
    // Forward slashes, lower case and a trailing slash are accepted, but the directory is reported
    // in upper case, without drive or leading backslash.
    EXPECT_FALSE(pc.DosChangeDirectory("/games/").carry);
    DosResult r = pc.DosGetCurrentDirectory(0, path);
    EXPECT_FALSE(r.carry);
    EXPECT_STREQ(path, "GAMES");
}

// As DOSBox: a path of 79 bytes from the root's "\\" is taken, one of 80 is
// not found, by CD and MD alike; a current directory beyond 63 bytes comes
// back cut to DOS's 64-byte buffer.
TEST_F(DosFunctions, PathsAreKeptToDosBoxsLength) {
    // Eight parts of 9 bytes make 72. Adding "\\XXXXXXX" gives 80, one too many, while "\\XXXXXX"
    // gives 79, the longest taken.
    std::string deep;
    for (int i = 1; i <= 8; ++i) deep += "\\ABCDEFG" + std::to_string(i);
    c->PutDirectory(deep);
    EmulatedPc pc(Config());
    EXPECT_EQ(pc.DosMakeDirectory((deep + "\\XXXXXXX").c_str()).ax, 3);
    EXPECT_FALSE(pc.DosMakeDirectory((deep + "\\XXXXXX").c_str()).carry);  // 79 bytes
    EXPECT_FALSE(pc.DosChangeDirectory((deep + "\\XXXXXX").c_str()).carry);
    EXPECT_EQ(pc.DosChangeDirectory("XXXXXXXX").ax, 3);
    // The limit applies to the resolved path, not to the name as typed: the current directory's 79
    // bytes and "\\LONGER.TXT" make 90, so a short name fails although its directory exists.
    EXPECT_EQ(pc.DosCreate("LONGER.TXT", 0).ax, 3);
    char path[80];
    // The fill shows how far the call writes. Without its leading backslash the directory has 78
    // bytes; 63 are kept, the closing zero goes to path[63], and path[64] must still hold 0x55.
    std::memset(path, 0x55, sizeof path);
    EXPECT_FALSE(pc.DosGetCurrentDirectory(0, path).carry);
    EXPECT_EQ(std::string(path), (deep + "\\XXXXXX").substr(1, 63));
    EXPECT_EQ(path[64], 0x55);
}

// Bit 7 tells a device from a file; a file's word holds its drive and, until
// the handle writes, bit 6.
TEST_F(DosFunctions, DeviceInformationTellsDevicesFromFiles) {
    c->PutFile("\\GAMES\\VX3.DAT", "EGA");
    a->PutFile("\\README.DOC", "x");
    EmulatedPc pc(Config());
    // Opens for reading and writing and leaves the handle open, since the table's loop queries it
    // later.
    auto opened = [&](const char* name) {
        const DosResult r = pc.DosOpen(name, 2);
        EXPECT_FALSE(r.carry) << name;
        return r.ax;
    };
    // A device name counts in any directory and with any extension, as CON.BAT and COM1.BAT show.
    // For files the low bits are the drive counted from 0: C is 2, and with bit 6 that makes
    // 0x0042; A gives 0x0040.
    struct Case {
        const char* what;
        uint16_t handle;
        uint16_t word;
    } cases[] = {
        {"standard input", 0, 0x80D3},
        {"standard error", 2, 0x80D3},
        {"standard auxiliary", 3, 0x80A0},
        {"standard printer", 4, 0x80A0},
        {"CON.BAT in a directory", opened("\\GAMES\\CON.BAT"), 0x80D3},
        {"NUL", opened("nul"), 0x8084},
        {"COM1", opened("COM1.BAT"), 0x80A0},
        {"LPT2", opened("LPT2:"), 0x80A0},
        {"a file on C", opened("\\GAMES\\VX3.DAT"), 0x0042},
        {"a file on A", opened("A:README.DOC"), 0x0040},
    };
    for (const Case& k : cases) {
        const DeviceInfo info = pc.DosGetDeviceInfo(k.handle);
        EXPECT_FALSE(info.carry) << k.what;
        EXPECT_EQ(info.dx, k.word) << k.what;
    }
    // Index 8 is the row "a file on C"; a row added before it must move this index.
    const uint16_t file = cases[8].handle;
    pc.DosWrite(file, "VGA", 3);
    // The write clears bit 6, so 0x0042 becomes 0x0002 and only the drive remains.
    EXPECT_EQ(pc.DosGetDeviceInfo(file).dx, 0x0002);
    pc.DosClose(file);
    const DeviceInfo closed = pc.DosGetDeviceInfo(file);
    EXPECT_TRUE(closed.carry);
    EXPECT_EQ(closed.ax, 6);
}

// Normal files are always found; directories, hidden and system files only
// when the attributes ask for them.
TEST_F(DosFunctions, FindFirstFindsWhatTheAttributesAdmit) {
    c->PutFile("\\TEST1", "four");
    c->PutDirectory("\\TEST");
    c->PutFile("\\GAMES\\VX3.DAT", "EGA");
    c->PutFile("\\GAMES\\VX3.SCR", "title");
    c->SetReadOnlyFile("\\GAMES\\VX3.SCR", true);
    c->FailOperation(0x4E, "BROKEN", 0x1F);
    EmulatedPc pc(Config());
    // Attributes 0x16 ask for directories (0x10), system (0x04) and hidden (0x02) files. Read-only
    // needs no asking: VX3.SCR, 0x21, is found with 0. A missing name gives 0x12, a missing
    // directory 3, and a device name is found with attribute 0x40.
    struct Case {
        const char* name;
        uint16_t attributes;
        uint16_t error;  // 0: found
        uint8_t attribute;
        const char* found;
        uint32_t size;
    } cases[] = {
        {"TEST1", 0x00, 0, 0x20, "TEST1", 4},
        {"test1", 0x16, 0, 0x20, "TEST1", 4},
        {"TEST", 0x00, 0x12, 0, "", 0},
        {"TEST", 0x16, 0, 0x10, "TEST", 0},
        {"TEST2", 0x16, 0x12, 0, "", 0},
        {"\\GAMES\\VX3.SCR", 0x00, 0, 0x21, "VX3.SCR", 5},
        {"GAMES\\*.*", 0x00, 0, 0x20, "VX3.DAT", 3},
        {"GAMES\\*.S?R", 0x00, 0, 0x21, "VX3.SCR", 5},
        {"\\NODIR\\TEST", 0x16, 0x03, 0, "", 0},
        {"\\NODIR\\*.*", 0x16, 0x03, 0, "", 0},
        {"Q:TEST", 0x16, 0x0F, 0, "", 0},
        {"\\", 0x16, 0x12, 0, "", 0},
        {"CON.BAT", 0x16, 0, 0x40, "CON", 0},
        {"\\GAMES\\NUL", 0x00, 0, 0x40, "NUL", 0},
        {"BROKEN", 0x16, 0x1F, 0, "", 0},
    };
    for (const Case& k : cases) {
        FindData found;
        // Filled with 0xEE so that a field the call fails to set cannot match by chance.
        std::memset(&found, 0xEE, sizeof found);
        const DosResult r = pc.DosFindFirst(k.name, k.attributes, found);
        EXPECT_EQ(r.carry, k.error != 0) << k.name;
        if (k.error) {
            EXPECT_EQ(r.ax, k.error) << k.name;
            continue;
        }
        EXPECT_EQ(found.attribute, k.attribute) << k.name;
        EXPECT_STREQ(found.name, k.found) << k.name;
        // The size comes in two 16-bit halves; the high one is widened before the shift so that
        // its bits are kept.
        EXPECT_EQ(found.sizeLow | uint32_t{found.sizeHigh} << 16, k.size) << k.name;
    }
}

TEST_F(DosFunctions, FreeSpaceAsAFatDiskReportsIt) {
    // The four results are sectors per cluster, free clusters, bytes per sector and total
    // clusters. 20 MB in clusters of 4 * 512 bytes makes 10240, half of them free. At 4 TB the
    // counts no longer fit 16 bits, so both stop at 65524 clusters of 64 sectors, just under 2 GB.
    struct Case {
        uint64_t total, free;
        FreeSpace expected;
    } cases[] = {
        {1474560, 1474560, {1, 2880, 512, 2880}},
        {20u << 20, 10u << 20, {4, 5120, 512, 10240}},
        {100u << 20, 0, {4, 0, 512, 51200}},
        {4ull << 40, 3ull << 40, {64, 65524, 512, 65524}},
    };
    for (const auto& k : cases) {
        FreeSpace s = DosKernel::FatGeometry(k.total, k.free);
        EXPECT_EQ(s.ax, k.expected.ax) << k.total;
        EXPECT_EQ(s.bx, k.expected.bx) << k.total;
        EXPECT_EQ(s.cx, k.expected.cx) << k.total;
        EXPECT_EQ(s.dx, k.expected.dx) << k.total;
    }

    auto host = HostVolume::Create(std::filesystem::temp_directory_path());
    PcConfig config = Config();
    config.drives['D'] = host;
    // Figures configured for a drive are reported as they stand, in place of ones worked out from
    // its volume.
    config.freeSpace['A'] = FreeSpace{0x7F, 0x0FBF, 0x200, 0x3FFF};
    c->SetSize(10u << 20);
    c->PutFile("\\DATA", std::string(8192, 'x'));
    EmulatedPc pc(config);
    struct statvfs vfs;
    ASSERT_EQ(statvfs(std::filesystem::temp_directory_path().c_str(), &vfs), 0);
    FreeSpace d = pc.DosGetFreeSpace(4);
    FreeSpace expected = DosKernel::FatGeometry(static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize,
                                                static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize);
    EXPECT_EQ(d.ax, expected.ax);
    EXPECT_EQ(d.cx, 512);
    EXPECT_EQ(d.dx, expected.dx);
    // The host's free space can change between the two measurements, so up to 64 clusters of
    // difference are allowed; the total must match exactly.
    EXPECT_NEAR(d.bx, expected.bx, 64);

    FreeSpace a = pc.DosGetFreeSpace(1);
    EXPECT_EQ(a.ax, 0x7F);
    EXPECT_EQ(a.bx, 0x0FBF);
    EXPECT_EQ(a.dx, 0x3FFF);
    FreeSpace cNow = pc.DosGetFreeSpace(0);
    // 10 MB takes clusters of 8 sectors, 4096 bytes, which makes 2560. The 8192 bytes of DATA fill
    // two of them and leave 2558.
    EXPECT_EQ(cNow.ax, 8);
    EXPECT_EQ(cNow.dx, 2560);
    EXPECT_EQ(cNow.bx, 2558);
    c->SetCapacity(4096);
    // Room for 4096 more bytes is exactly one cluster.
    EXPECT_EQ(pc.DosGetFreeSpace(3).bx, 1);
    // Drive 5 is E, which is not configured, and 27 lies beyond Z; both are answered with 0xFFFF
    // in ax.
    EXPECT_EQ(pc.DosGetFreeSpace(5).ax, 0xFFFF);
    EXPECT_EQ(pc.DosGetFreeSpace(27).ax, 0xFFFF);
}

// Reads 256 raw bytes from the segment named at offset 0x2C of the program's segment. The zeros
// between the variables stay in the string, so callers compare a prefix of known length.
std::string Environment(EmulatedPc& pc) {
    uint16_t env = pc.PeekWord(pc.ProgramSegment(), 0x2C);
    std::string bytes;
    for (uint16_t i = 0; i < 256; ++i) bytes += static_cast<char>(pc.PeekByte(env, i));
    return bytes;
}

TEST_F(DosFunctions, ProgramSegmentAndEnvironmentLiveInMemory) {
    EmulatedPc pc(Config("C:\\"));
    uint16_t psp = pc.ProgramSegment();
    // The bytes CD 20 are the instruction INT 20h, which ends a program. The word at offset 2 is
    // the segment where the program's memory ends.
    EXPECT_EQ(pc.PeekByte(psp, 0), 0xCD);
    EXPECT_EQ(pc.PeekByte(psp, 1), 0x20);
    EXPECT_EQ(pc.PeekWord(psp, 2), 0x9FFF);
    EXPECT_NE(pc.PeekWord(psp, 0x2C), psp);
    // The length must be given, or the literal would end at its first zero: 9 bytes for PATH, 23
    // for COMSPEC, each with its zero, and one more zero to close the list.
    EXPECT_EQ(Environment(pc).substr(0, 33),
              std::string("PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0\0", 33));
    // The major version is in the low byte and the minor in the high one, so this is 5.0.
    EXPECT_EQ(pc.DosVersion(), 0x0005);
    // Each block has its header in the paragraph before it: kind, owner,
    // size; the environment's ends where the program's header stands.
    const uint16_t env = pc.PeekWord(psp, 0x2C);
    // 'M' marks a block with another after it, 'Z' the last one. The program's block is last and
    // at first takes everything up to 0x9FFF.
    EXPECT_EQ(pc.PeekByte(env - 1, 0), 'M');
    EXPECT_EQ(pc.PeekWord(env - 1, 1), psp);
    EXPECT_EQ(env + pc.PeekWord(env - 1, 3), psp - 1);
    EXPECT_EQ(pc.PeekByte(psp - 1, 0), 'Z');
    EXPECT_EQ(pc.PeekWord(psp - 1, 3), 0x9FFF - psp);
    EXPECT_FALSE(pc.DosResizeMemory(psp, 0x0BBB).carry);
    EXPECT_EQ(pc.PeekWord(psp - 1, 3), 0x0BBB);

    PcConfig config = Config();
    config.environment = {{"COMSPEC", "C:\\DOS\\COMMAND.COM"}, {"BLASTER", "A220"}};
    EmulatedPc other(config);
    // A configured COMSPEC replaces the default in its place after PATH, and BLASTER follows it: 9
    // + 27 + 13 bytes and the closing zero make 50.
    EXPECT_EQ(Environment(other).substr(0, 50),
              std::string("PATH=Z:\\\0COMSPEC=C:\\DOS\\COMMAND.COM\0BLASTER=A220\0\0", 50));
    config.environment = {{"COMSPEC", ""}};
    EmulatedPc without(config);
    EXPECT_EQ(Environment(without).find("COMSPEC"), std::string::npos);
}

// A global, because the handler is a plain function and can't capture the test's variables.
bool breakCalled = false;
void BreakHandler() {
    breakCalled = true;
    // Ends the program from within the handler, so control does not return to the interrupted
    // output call.
    Pc().DosTerminate();
}

TEST_F(DosFunctions, DisplayOutputNoticesCtrlCAndCallsTheBreakHandler) {
    EmulatedPc pc(Config());
    pc.InstallBreakHandler(BreakHandler);
    // Ctrl-C, character 3, waits in the keyboard before the program starts, so the first output
    // call meets it.
    pc.keyboard().Push(KeyStroke{3, 0x2E});
    RunOutcome outcome = pc.Run([] {
        Pc().DosDisplayOutput('A');
        Pc().DosDisplayOutput('B');
    });
    EXPECT_TRUE(breakCalled);
    EXPECT_EQ(outcome.how, RunOutcome::How::Exited);
    // Neither A nor B appears: the key is noticed before the character is written, and the program
    // ends there. The remaining 24 of the 25 rows are blank.
    EXPECT_EQ(ScreenText(pc), "^C\n" + std::string(24, '\n'));
    // The break must also take the key out of the buffer, or a later read would get it again.
    EXPECT_TRUE(pc.keyboard().Empty());
}

}  // namespace
