#include "frontend/DosBoxHandOff.h"

#include <filesystem>
#include <stdexcept>

namespace {

std::string MountLine(char letter, const std::string& directory) {
    if (!DosRunnerCanMount(directory))
        throw std::invalid_argument(
            "DOSBox cannot mount a directory whose name holds a quote or a line break: " +
            directory);
    return DosBatchEscaped(std::string("mount ") + letter + " \"" + directory + "\"");
}

}  // namespace

std::string DosBatchEscaped(const std::string& command) {
    std::string out;
    for (char c : command) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

bool DosRunnerCanMount(const std::string& directory) {
    return directory.find_first_of("\"\r\n") == std::string::npos;
}

std::string ImageMountLine(const DosProgramRequest::Image& image) {
    if (!DosRunnerCanMount(image.file))
        throw std::invalid_argument(
            "DOSBox cannot mount an image whose name holds a quote or a line break: " + image.file);
    std::string line = std::string("imgmount ") + image.drive + " \"" + image.file + "\"";
    if (image.diskette) return line + " -t floppy";
    // DOSBox 0.74 finds no geometry of its own: 63 sectors of 512 bytes, 16
    // heads, and as many cylinders as the image holds.
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(image.file, ec);
    const uint64_t cylinders = ec ? 0 : bytes / (512 * 63 * 16);
    return line + " -t hdd -size 512,63,16," + std::to_string(cylinders ? cylinders : 1);
}

char PrivateDriveFor(const DosProgramRequest& request) {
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
    lines.push_back("echo started>" + own + HandOffStarted);
    // Last before the program, so that nothing DOSBox prints comes between.
    if (restoreScreen) lines.push_back(own + HandOffScreenHelper + " " + own + HandOffScreen);
    lines.push_back(DosBatchEscaped(request.program +
                                    (request.arguments.empty() ? "" : " " + request.arguments)));
    lines.push_back("if errorlevel 1 goto failed");
    lines.push_back("echo ok>" + own + HandOffStatus);
    lines.push_back("exit");
    lines.push_back(":failed");
    lines.push_back("echo error>" + own + HandOffStatus);
    lines.push_back("exit");
    for (const std::string& line : lines) handOff.batch += line + "\r\n";

    handOff.arguments = {
        "-noautoexec", "-c",  MountLine(handOff.privateDrive, privateDir), "-c", own + HandOffBatch,
        "-c",          "exit"};
    return handOff;
}
