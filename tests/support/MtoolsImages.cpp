/*
 * Runs mtools and fsck.fat as child processes to build disk images and read them back. Each tool
 * goes through RunTool, and callers judge it by its exit status. A diskKb of 0 selects the
 * partitioned hard disk throughout, and Volume turns that choice into the name the mtools commands
 * take. Format has to come first, as PutFiles, GetFile and CheckVolume work on an existing image.
 * The last three use fixed file names in the scratch directory, so calls running at the same time
 * need separate ones.
 */
#include "support/MtoolsImages.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace images {

// Returns -1 when the temporary file or the normal exit is lacking, and 127 when the program could
// not be started.
int RunTool(const std::vector<std::string>& argv, std::string* output) {
    char outName[] = "/tmp/vt3-tool-XXXXXX";
    const int out = mkstemp(outName);
    if (out < 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Output goes to a file, not a pipe, so the parent can wait for the exit before reading
        // without a full pipe stalling the child.
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> raw;
        for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
        raw.push_back(nullptr);
        // Set after the fork, so the test process keeps its own environment.
        setenv("MTOOLS_SKIP_CHECK", "1", 1);
        execvp(raw[0], raw.data());
        // Reached only when execvp fails; _exit keeps the child from flushing stdio buffers and
        // running exit handlers copied from the parent.
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    close(out);
    if (output) {
        // Opened anew by name to read from the start, so this has to come before the unlink.
        std::ifstream in(outName, std::ios::binary);
        output->assign(std::istreambuf_iterator<char>(in), {});
    }
    unlink(outName);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Have(const std::string& tool) {
    // "command -v" is built into the shell, hence sh instead of a direct start.
    return RunTool({"sh", "-c", "command -v " + tool}) == 0;
}

// Does not ask for fsck.fat, which CheckVolume needs as well.
bool HaveMtools() {
    return Have("mformat") && Have("mcopy") && Have("mmd") && Have("mdir");
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteHostFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "vt3-image-test-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path stays empty.
    if (mkdtemp(pattern.data())) path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code form does not throw on a failed removal, which would end the process from a
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
}
const std::vector<DiskKind>& DiskKinds() {
    static const std::vector<DiskKind> kinds = {{"360K", 360},   {"720K", 720},
                                                {"1200K", 1200}, {"1440K", 1440},
                                                {"2880K", 2880}, {"FAT16HardDisk", 0}};
    return kinds;
}

std::string Volume(const fs::path& image, int diskKb) {
    // For the hard disk the offset is 63 * 512, giving "img@@32256".
    return diskKb ? image.string() : image.string() + "@@" + std::to_string(PartitionStart * 512);
}

bool Format(const fs::path& image, int diskKb) {
    if (diskKb)
        return RunTool({"mformat", "-C", "-f", std::to_string(diskKb), "-i", image.string(),
                        "::"}) == 0;
    // The hard disk starts as zeros with a master boot record; its first partition entry is at
    // byte 446. The cylinder/head/sector fields stay 0, so the partition is described by its
    // sector numbers alone.
    std::vector<uint8_t> disk(HardDiskSectors * 512);
    uint8_t* entry = disk.data() + 446;
    entry[0] = 0x80;
    entry[4] = 0x06;  // FAT16, more than 32 MB's worth of numbering
    const uint32_t start = PartitionStart, count = HardDiskSectors - PartitionStart;
    // Both numbers are stored low byte first: start 63 as 3F 00 00 00, count 40897 as C1 9F 00 00.
    for (int i = 0; i < 4; ++i) {
        entry[8 + i] = static_cast<uint8_t>(start >> (8 * i));
        entry[12 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    disk[510] = 0x55;
    disk[511] = 0xAA;
    WriteHostFile(image, disk);
    // Without -C mformat works inside the existing file, so the disk must be written before this.
    // -H records the sectors ahead of the partition and has to agree with the start in its entry.
    return RunTool({"mformat", "-T", std::to_string(count), "-h", "16", "-s", "63", "-H",
                    std::to_string(start), "-i", Volume(image, 0), "::"}) == 0;
}

bool PutFiles(const fs::path& image, int diskKb,
              const std::map<std::string, std::vector<uint8_t>>& files, const fs::path& scratch) {
    for (const auto& [dosPath, bytes] : files) {
        std::string path = dosPath;
        for (char& c : path)
            if (c == '\\') c = '/';
        // Makes each parent directory from the outside in: "SUB/DEEP/X.DAT" gives ::SUB, then
        // ::SUB/DEEP. The status is ignored because an earlier file may have made the directory
        // already; if one is really lacking, the mcopy below fails.
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            RunTool({"mmd", "-D", "s", "-i", Volume(image, diskKb), "::" + path.substr(0, slash)});
        const fs::path host = scratch / "put.bin";
        WriteHostFile(host, bytes);
        if (RunTool({"mcopy", "-o", "-i", Volume(image, diskKb), host.string(), "::" + path}) != 0)
            return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> GetFile(const fs::path& image, int diskKb,
                                            const std::string& dosPath, const fs::path& scratch) {
    std::string path = dosPath;
    for (char& c : path)
        if (c == '\\') c = '/';
    const fs::path host = scratch / "got.bin";
    std::error_code ec;
    // Removes the previous result, so that bytes of an earlier file cannot pass for this one.
    fs::remove(host, ec);
    if (RunTool({"mcopy", "-n", "-i", Volume(image, diskKb), "::" + path, host.string()}) != 0)
        return std::nullopt;
    return ReadHostFile(host);
}

int CheckVolume(const fs::path& image, int diskKb, const fs::path& scratch, std::string& report) {
    fs::path volume = image;
    if (!diskKb) {
        // fsck.fat is given no offset, so the partition is copied out to a file that starts at its
        // boot sector. A diskette image is checked in place, and -n keeps it unchanged.
        const auto disk = ReadHostFile(image);
        volume = scratch / "partition.img";
        WriteHostFile(volume,
                      std::vector<uint8_t>(disk.begin() + PartitionStart * 512, disk.end()));
    }
    return RunTool({"fsck.fat", "-n", volume.string()}, &report);
}

}  // namespace images
