// Builds a diskette image of a directory's files: make_disk_image OUT.IMG
// KILOBYTES LABEL DIR. The files go into the root in name order, written
// through vt3's own image volume; with SOURCE_DATE_EPOCH set, every entry
// carries that time, so the build gives the same bytes each time.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu/dos/fat/FatFormat.h"
#include "emu/dos/fat/FatImageVolume.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_disk_image OUT.IMG KILOBYTES LABEL DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::string why;
    if (!FormatDisketteImage(out, std::atoi(argv[2]), argv[3], why)) {
        std::fprintf(stderr, "make_disk_image: %s\n", why.c_str());
        return 1;
    }
    auto volume = FatImageVolume::FromFile(out, true, why);
    if (!volume) {
        std::fprintf(stderr, "make_disk_image: %s\n", why.c_str());
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(argv[4]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        if (!IsValidShortName(name)) {
            std::fprintf(stderr, "make_disk_image: %s is not an 8.3 name\n", name.c_str());
            return 1;
        }
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        std::unique_ptr<VolumeFile> f;
        uint16_t error = volume->Create("\\" + UpperCase(name), false, f);
        if (!error && !bytes.empty() &&
            volume->Write(*f, 0, bytes.data(), bytes.size(), error) != bytes.size() && !error)
            error = DosError::AccessDenied;
        if (error) {
            std::fprintf(stderr, "make_disk_image: %s does not fit (DOS error %u)\n", name.c_str(),
                         error);
            return 1;
        }
    }
    return 0;
}
