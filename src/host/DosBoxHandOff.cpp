/*
 * Writes the batch file and the command line with which DOSBox runs one program. The batch mounts
 * the drives and images, enters the program's directory, runs it and leaves marker files on a
 * private drive, from which the host learns how far it came. MakeDosBoxHandOff only builds text:
 * its caller must write the batch into the private directory before DOSBox starts.
 */
#include "host/DosBoxHandOff.h"

#include <filesystem>
#include <stdexcept>

#include "host/DosRunner.h"

#ifndef VT3_INSTALLED_DATA
#define VT3_INSTALLED_DATA "../share/vt3"
#endif
#ifndef VT3_SCREEN_HELPER
#define VT3_SCREEN_HELPER ""
#endif

namespace {

std::string MountLine(char letter, const std::string& directory) {
    // The result is already escaped for a batch line, unlike that of ImageMountLine, whose callers
    // escape it themselves.
    return DosBatchEscaped(std::string("mount ") + letter + " \"" + directory + "\"");
}

}  // namespace

std::string ImageMountLine(const DosProgramRequest::Image& image) {
    std::string line = std::string("imgmount ") + image.drive + " \"" + image.file + "\"";
    if (image.diskette) return line + " -t floppy";
    // DOSBox 0.74 finds no geometry of its own: 63 sectors of 512 bytes, 16
    // heads, and as many cylinders as the image holds.
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(image.file, ec);
    // A cylinder is 516096 bytes, so an image of 33546240 bytes gives 65; a part of a cylinder is
    // dropped. A size that cannot be read, or one below a cylinder, ends as 1.
    const uint64_t cylinders = ec ? 0 : bytes / (512 * 63 * 16);
    return line + " -t hdd -size 512,63,16," + std::to_string(cylinders ? cylinders : 1);
}

char PrivateDriveFor(const DosProgramRequest& request) {
    // Tries Y down to D. Z is DOSBox's own drive, and A to C are never taken, even when the
    // request leaves them free.
    for (char letter = 'Y'; letter > 'C'; --letter) {
        bool used = false;
        for (const auto& mount : request.mounts) used = used || mount.first == letter;
        for (const auto& image : request.images) used = used || image.drive == letter;
        if (!used) return letter;
    }
    throw std::invalid_argument("no drive letter is left for vt3's own files in DOSBox");
}

DosBoxHandOff MakeDosBoxHandOff(const DosProgramRequest& request, const std::string& privateDir,
                                bool restoreScreen) {
    CheckDosRunnerRequest(request);
    if (const std::string problem = DosRunnerPathProblem(privateDir, true); !problem.empty())
        throw std::invalid_argument("vt3's private directory for DOSBox " +
                                    ShownHostPath(privateDir) + " " + problem +
                                    " (TMPDIR chooses where it is made)");
    DosBoxHandOff handOff;
    handOff.privateDrive = PrivateDriveFor(request);
    const std::string own = std::string(1, handOff.privateDrive) + ":\\";
    std::vector<std::string> lines = {"@echo off"};
    for (const auto& [letter, directory] : request.mounts) {
        if (letter == 'Z') continue;  // DOSBox's own drive
        std::string line = MountLine(letter, directory);
        if (letter == 'A' || letter == 'B') line += " -t floppy";
        lines.push_back(line);
    }
    for (const DosProgramRequest::Image& image : request.images)
        lines.push_back(DosBatchEscaped(ImageMountLine(image)));
    lines.push_back(std::string(1, request.drive) + ":");
    lines.push_back(
        DosBatchEscaped("cd " + (request.directory.empty() ? "\\" : request.directory)));
    // This marker is written before the program runs, so its absence later tells that DOSBox never
    // got this far.
    lines.push_back("echo started>" + own + HandOffStarted);
    // Last before the program, so that nothing DOSBox prints comes between.
    if (restoreScreen) lines.push_back(own + HandOffScreenHelper + " " + own + HandOffScreen);
    lines.push_back(DosBatchEscaped(request.program +
                                    (request.arguments.empty() ? "" : " " + request.arguments)));
    // `errorlevel 1` holds for 1 and anything above, so the status file tells success from failure
    // but not the program's exact code.
    lines.push_back("if errorlevel 1 goto failed");
    lines.push_back("echo ok>" + own + HandOffStatus);
    lines.push_back("exit");
    lines.push_back(":failed");
    lines.push_back("echo error>" + own + HandOffStatus);
    lines.push_back("exit");
    for (const std::string& line : lines) {
        // The limit is checked on the finished line, after escaping has made it longer and without
        // the CR LF. One line too long refuses the whole hand-off.
        if (line.size() > DosBoxMaxBatchLine)
            throw std::invalid_argument("a line for DOSBox takes " + std::to_string(line.size()) +
                                        " bytes; DOSBox's batch reader takes at most " +
                                        std::to_string(DosBoxMaxBatchLine) + " (" +
                                        ShownHostPath(line.substr(0, 60)) + "...)");
        handOff.batch += line + "\r\n";
    }

    // The private drive has to be mounted before the batch on it can be called. The last `exit`
    // closes DOSBox even if the batch could not be run.
    handOff.arguments = {
        "-noautoexec", "-c",  MountLine(handOff.privateDrive, privateDir), "-c", own + HandOffBatch,
        "-c",          "exit"};
    return handOff;
}

std::string FindScreenHelper() {
    std::error_code ec;
    // When the link cannot be read `self` is empty, so the places derived from it are skipped and
    // only the path compiled in is tried. An empty result means that no helper was found.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && std::filesystem::exists(self.parent_path() / HandOffScreenHelper))
        return (self.parent_path() / HandOffScreenHelper).string();
    // Installed: beside the demonstration disk, under share/vt3.
    const std::filesystem::path installed =
        (self.parent_path() / VT3_INSTALLED_DATA / HandOffScreenHelper).lexically_normal();
    if (!ec && std::filesystem::exists(installed)) return installed.string();
    const std::string built = VT3_SCREEN_HELPER;
    if (!built.empty() && std::filesystem::exists(built)) return built;
    return "";
}
