/*
 * Races DOS file operations on a host directory against a thread that keeps exchanging one
 * subdirectory with a link, to show that the link never leads off the drive. SetUp lays out the
 * drive and an outside directory under one base. The test then copies, reads, writes, creates and
 * deletes through SUB for two seconds, and stops the thread before it inspects the disk. The suite
 * runs once for each way of resolving paths.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "DosFixture.h"
#include "emu/dos/hostdir/HostBeneath.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// While DOS copies into and out of SUB, another process keeps swapping SUB
// with a link to a directory outside the drive. Whatever the moment, nothing
// outside is changed and nothing outside is read in.
struct HostSwapRace : ::testing::TestWithParam<BeneathWay> {
    // Must stay the first member, since drive and outside are built from it in declaration order.
    // The process id keeps runs in separate processes apart.
    fs::path base = fs::temp_directory_path() / ("vt3-race-" + std::to_string(::getpid()));
    fs::path drive = base / "drive";
    fs::path outside = base / "outside";

    void SetUp() override {
        fs::remove_all(base);
        for (const char* d : {"SUB", "IN", "OUT"}) fs::create_directories(drive / d);
        fs::create_directories(outside);
        // Both directories hold the same names with different text, so a stray open through the
        // link succeeds and shows itself by the word OUTSIDE.
        for (int i = 0; i < 10; ++i) {
            const std::string name = "A" + std::to_string(i) + ".TXT";
            std::ofstream(drive / "SUB" / name) << "inside";
            std::ofstream(outside / name) << "OUTSIDE";
            std::ofstream(drive / "IN" / ("B" + std::to_string(i) + ".TXT")) << "new";
        }
        // Enough names that SUB's are kept between operations (watched).
        for (int i = 0; i < 4100; ++i)
            std::ofstream(drive / "SUB" / ("F" + std::to_string(i) + ".DAT")) << "inside";
        fs::create_directory_symlink(outside, drive / "SWAP");
    }
    void TearDown() override { fs::remove_all(base); }
};

TEST_P(HostSwapRace, ASwappedInLinkNeverLeadsOutside) {
    auto volume = HostVolume::Create(drive);
    if (GetParam() == BeneathWay::Walk) volume->WalkWithoutOpenat2();
    PcConfig config;
    config.drives = {{'C', volume}};
    RecordingHooks hooks;
    config.hooks = &hooks;
    EmulatedPc pc(config);

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    const std::string sub = (drive / "SUB").string(), swap = (drive / "SWAP").string();
    // RENAME_EXCHANGE swaps the two names in one step, so SUB exists throughout, as either the
    // real directory or the link.
    std::thread swapper([&] {
        while (!stop)
            if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
    });
    bool readOutside = false;
    long rounds = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        Shell(pc, "COPY SUB\\*.TXT OUT");
        Shell(pc, "COPY IN\\*.TXT SUB");
        Shell(pc, "COPY IN\\B0.TXT SUB\\C.TXT");
        // An open may fail while SUB is the link, so a failure is passed over. Mode 2 is read and
        // write, which lets one handle test both directions.
        DosResult in = pc.DosOpen("SUB\\A0.TXT", 2);
        if (!in.carry) {
            char buffer[16] = {};
            DosResult r = pc.DosRead(in.ax, buffer, sizeof buffer);
            readOutside |= std::string(buffer, r.ax).find("OUTSIDE") != std::string::npos;
            pc.DosWrite(in.ax, "x", 1);
            pc.DosClose(in.ax);
        }
        DosResult made = pc.DosCreate("SUB\\D.TXT", 0);
        if (!made.carry) {
            pc.DosWrite(made.ax, "made", 4);
            pc.DosClose(made.ax);
        }
        // A9.TXT also exists outside, so a delete through the link would leave a gap in the names
        // compared below.
        pc.DosDelete("SUB\\A9.TXT");
        pc.DosMakeDirectory("SUB\\NEW");
        ++rounds;
    }
    // The thread must have ended before the checks, or SUB and SWAP would change places while the
    // directories are walked.
    stop = true;
    swapper.join();
    RecordProperty("swaps", std::to_string(swaps.load()));
    RecordProperty("rounds", std::to_string(rounds));
    // Without a single exchange the checks below would pass without having tested anything.
    EXPECT_GT(swaps.load(), 0);

    EXPECT_FALSE(readOutside);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outside)) {
        names.push_back(e.path().filename());
        EXPECT_EQ(Contents(e.path()), "OUTSIDE") << e.path();
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) expected.push_back("A" + std::to_string(i) + ".TXT");
    EXPECT_EQ(names, expected);
    // Only drive and outside may be in the base; a file that escaped one level up would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 2);
    // The iterator does not follow directory links by default, so the outside files are not read
    // here, whichever name the link ended up with.
    for (const auto& e : fs::recursive_directory_iterator(drive)) {
        if (e.is_regular_file() && !e.is_symlink()) {
            EXPECT_EQ(Contents(e.path()).find("OUTSIDE"), std::string::npos) << e.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resolution, HostSwapRace,
                         ::testing::Values(BeneathWay::Kernel, BeneathWay::Walk),
                         [](const auto& info) {
                             return info.param == BeneathWay::Kernel ? "Openat2" : "Walk";
                         });

}  // namespace
