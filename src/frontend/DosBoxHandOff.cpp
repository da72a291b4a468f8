/*
 * Turns a request to run a DOS program into a batch file and the DOSBox arguments that start it.
 * MakeDosBoxHandOff first refuses text that the runner would misread, then picks a free letter for
 * the private directory, builds the batch line by line and checks the finished lengths. The order
 * of the lines carries the logic: drives are mounted before one is made current, the program comes
 * after a started mark, and its error level decides which status is written. Nothing is written to
 * disk or run here; the result is text for the caller.
 */
#include "frontend/DosBoxHandOff.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The quotes keep a directory with blanks in one piece, and escaping covers the whole line: drive
// C with /games/50% gives mount C "/games/50%%".
std::string MountLine(char letter, const std::string& directory) {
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

std::string DosRunnerTextProblem(const std::string& text) {
    for (const char c : text) {
        // Where char is signed, a byte of 80h or more would be negative and pass for a control
        // byte; the cast keeps accented names acceptable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02Xh", byte);
            // What DOSBox's reader does with it, as measured (see DosBoxHandOff.h).
            const bool kept = byte == 0x08 || byte == 0x09 || byte == 0x1B || byte == 0x7F;
            return std::string("holds the control byte ") + hex +
                   (byte == 0x0A || byte == 0x0D ? ", which ends a DOSBox command line there"
                    : kept                       ? "; no control byte is handed to a DOS runner"
                                                 : ", which DOSBox's batch reader drops");
        }
    }
    return "";
}

std::string DosRunnerPathProblem(const std::string& path, bool directory) {
    if (std::string problem = DosRunnerTextProblem(path); !problem.empty()) return problem;
    if (path.find('"') != std::string::npos)
        return "holds a quote, which would end DOSBox's quoted name early";
    // DOSBox adds the slash itself and counts it.
    size_t length = path.size();
    while (length > 1 && path[length - 1] == '/') --length;
    // Trailing slashes are already left out of the count, so 238 bytes plus a slash pass and 239
    // without one are refused. Image files skip this limit.
    if (directory && length > DosBoxMaxMountDirectory)
        return "is " + std::to_string(length) +
               " bytes long; DOSBox mounts a directory of at most " +
               std::to_string(DosBoxMaxMountDirectory);
    return "";
}

std::string ShownHostPath(const std::string& path) {
    std::string shown;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "<%02Xh>", byte);
        shown += hex;
    }
    return shown;
}

void CheckDosRunnerRequest(const DosProgramRequest& request) {
    const auto refuse = [](const std::string& what, const std::string& problem) {
        if (!problem.empty()) throw std::invalid_argument(what + " " + problem);
    };
    for (const auto& [letter, directory] : request.mounts) {
        if (letter == 'Z') continue;  // the runner's own drive
        refuse(std::string("drive ") + letter + "'s directory " + ShownHostPath(directory),
               DosRunnerPathProblem(directory, true));
    }
    for (const DosProgramRequest::Image& image : request.images)
        refuse(std::string("drive ") + image.drive + "'s image " + ShownHostPath(image.file),
               DosRunnerPathProblem(image.file, false));
    const std::string drive(1, request.program.empty() ? request.drive : request.program[0]);
    refuse("the program's path on drive " + drive + " (" + ShownHostPath(request.program) + ")",
           DosRunnerTextProblem(request.program));
    refuse(std::string("the current directory of drive ") + request.drive + " (" +
               ShownHostPath(request.directory) + ")",
           DosRunnerTextProblem(request.directory));
    refuse("the command tail of " + ShownHostPath(request.program),
           DosRunnerTextProblem(request.arguments));
}

std::string ImageMountLine(const DosProgramRequest::Image& image) {
    std::string line = std::string("imgmount ") + image.drive + " \"" + image.file + "\"";
    if (image.diskette) return line + " -t floppy";
    // DOSBox 0.74 finds no geometry of its own: 63 sectors of 512 bytes, 16
    // heads, and as many cylinders as the image holds.
    struct stat st;
    // One cylinder is 512 * 63 * 16 = 516096 bytes, so an image of 10321920 bytes gets 20; a rest
    // smaller than a cylinder is dropped. A failed stat or an image below one cylinder gives 0,
    // which the last line raises to 1.
    const bool sized = ::stat(image.file.c_str(), &st) == 0;
    const uint64_t cylinders = sized ? static_cast<uint64_t>(st.st_size) / (512 * 63 * 16) : 0;
    return line + " -t hdd -size 512,63,16," + std::to_string(cylinders ? cylinders : 1);
}

// Searches from Y down to D and never offers C: with Y mounted as a directory and X as an image,
// the answer is W. With all of them taken it throws.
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
                                bool restoreScreen, bool exitAtEnd) {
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
    // The drive is made current only after the mounts, as it may be one of them; cd then applies
    // to that drive, with the root standing in for an empty directory.
    lines.push_back(std::string(1, request.drive) + ":");
    lines.push_back(
        DosBatchEscaped("cd " + (request.directory.empty() ? "\\" : request.directory)));
    lines.push_back("echo started>" + own + HandOffStarted);
    // Last before the program, so that nothing DOSBox prints comes between.
    if (restoreScreen) lines.push_back(own + HandOffScreenHelper + " " + own + HandOffScreen);
    lines.push_back(DosBatchEscaped(request.program +
                                    (request.arguments.empty() ? "" : " " + request.arguments)));
    // This test holds for an exit code of 1 or more, so only 0 falls through to the ok line.
    lines.push_back("if errorlevel 1 goto failed");
    lines.push_back("echo ok>" + own + HandOffStatus);
    // Without an exit, the ok branch has to jump over the failed one, or the status would be
    // overwritten with error.
    lines.push_back(exitAtEnd ? "exit" : "goto end");
    lines.push_back(":failed");
    lines.push_back("echo error>" + own + HandOffStatus);
    lines.push_back(exitAtEnd ? "exit" : ":end");
    // Lengths are taken after % doubling and before CR LF is added, so a long image path full of %
    // can fail here though it passed the request check.
    for (const std::string& line : lines) {
        if (line.size() > DosBoxMaxBatchLine)
            throw std::invalid_argument("a line for DOSBox takes " + std::to_string(line.size()) +
                                        " bytes; DOSBox's batch reader takes at most " +
                                        std::to_string(DosBoxMaxBatchLine) + " (" +
                                        ShownHostPath(line.substr(0, 60)) + "...)");
        handOff.batch += line + "\r\n";
    }

    // The mount has to come first, since the second command names the batch file by its private
    // drive, as in Y:\VT3RUN.BAT.
    handOff.commands = {MountLine(handOff.privateDrive, privateDir), own + HandOffBatch};
    if (exitAtEnd) handOff.commands.push_back("exit");
    handOff.arguments = {"-noautoexec"};
    for (const std::string& command : handOff.commands) {
        handOff.arguments.push_back("-c");
        handOff.arguments.push_back(command);
    }
    return handOff;
}
