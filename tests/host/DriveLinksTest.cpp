// Links in a drive's directory that DOSBox would follow out of it, found
// before the hand-off; those that stay inside are fine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/DriveLinks.h"
#include "host/HostTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each case builds a fresh drive with the link SUB/CASE. Only where a link ends counts, so a path
// that leaves the drive and comes back is fine, and so are a loop and a missing target inside.
TEST(DriveLinks, OnlyLinksThatLeadOutsideTheDriveAreFound) {
    const struct {
        const char* name;
        std::string target;  // of SUB/CASE; "@" stands for the drive's directory, "^" for outside
        std::string other;   // the target of a second link SUB/OTHER, or none
        bool out;
    } cases[] = {
        {"relative inside", "F.TXT", "", false},
        {"relative outside", "../../outside/F.TXT", "", true},
        {"absolute inside", "@/SUB", "", false},
        {"absolute outside", "^", "", true},
        {"dangling inside", "NEW.TXT", "", false},
        {"dangling outside", "../../outside/NEW.TXT", "", true},
        {"out and back", "../../drive/SUB/F.TXT", "", false},
        {"through a link inside", "OTHER/../../outside", "../SUB", true},
        {"a chain that leads out", "OTHER", "^/F.TXT", true},
        {"a chain that stays", "OTHER", "F.TXT", false},
        {"a loop", "OTHER", "CASE", false},
        {"the root", "..", "", false},
        {"above the root", "../..", "", true},
    };
    // Links must be followed as the file system does: with OTHER at ../SUB, OTHER/../../outside
    // climbs from SUB above the drive and is out. Cancelling OTHER/.. as text would give
    // drive/outside, which is inside.
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path drive = dir.path / "drive", outside = dir.path / "outside";
        fs::create_directories(drive / "SUB");
        fs::create_directories(outside);
        std::ofstream(drive / "SUB" / "F.TXT") << "x";
        const auto spelled = [&](std::string target) {
            if (!target.empty() && target[0] == '@') target = drive.string() + target.substr(1);
            if (!target.empty() && target[0] == '^') target = outside.string() + target.substr(1);
            return target;
        };
        fs::create_symlink(spelled(c.target), drive / "SUB" / "CASE");
        if (!c.other.empty()) fs::create_symlink(spelled(c.other), drive / "SUB" / "OTHER");
        const auto found = FindLinkOut(drive);
        EXPECT_EQ(found.has_value(), c.out) << c.name;
        // With a second link, more than one may lead out, as in the chain to ^/F.TXT, so which one
        // is reported is left open.
        if (found && c.other.empty()) {
            // The temporary directory may itself lie behind a link, so the path is compared
            // resolved, the target as it was written.
            EXPECT_EQ(found->link, fs::canonical(drive) / "SUB" / "CASE") << c.name;
            EXPECT_EQ(found->target, spelled(c.target)) << c.name;
        }
    }
}

}  // namespace
