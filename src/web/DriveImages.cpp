// Drive C between the page and a disk image: the page keeps C as a folder
// of the module's file system; a user takes it away as a FAT hard-disk
// image (vt3's own formatter, vt3's own image volume) and brings an image
// back as C. Both ways copy through the volumes the DOS kernel uses, so
// only names DOS can see travel, and nothing leaves the folder or image.
#include <emscripten.h>

#include <string>
#include <vector>

#include "emu/dos/Volume.h"
#include "emu/dos/fat/FatFormat.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "emu/dos/hostdir/HostVolume.h"

namespace {

std::string message;

// Copies the tree below `directory` of `from` onto `to`; '' or why not.
std::string CopyTree(Volume& from, Volume& to, const std::string& directory) {
    for (const VolumeEntry& entry : from.List(directory)) {
        const std::string path = (directory == "\\" ? "\\" : directory + "\\") + entry.name;
        if (entry.directory) {
            if (const uint16_t error = to.MakeDirectory(path); error && !to.DirectoryExists(path))
                return path + ": the directory cannot be made (DOS error " + std::to_string(error) +
                       ")";
            if (std::string why = CopyTree(from, to, path); !why.empty()) return why;
            continue;
        }
        std::unique_ptr<VolumeFile> source, target;
        if (const uint16_t error = from.Open(path, false, source))
            return path + ": cannot be read (DOS error " + std::to_string(error) + ")";
        if (const uint16_t error = to.Create(path, false, target))
            return path + ": cannot be written (DOS error " + std::to_string(error) + ")";
        std::vector<uint8_t> bytes(source->Size());
        if (source->ReadAt(0, bytes.data(), bytes.size()) != bytes.size())
            return path + ": cannot be read whole";
        uint16_t error = 0;
        if (!bytes.empty() &&
            to.Write(*target, 0, bytes.data(), bytes.size(), error) != bytes.size())
            return path + ": does not fit" +
                   (error ? " (DOS error " + std::to_string(error) + ")" : std::string());
    }
    return "";
}

}  // namespace

extern "C" {

// Writes a hard-disk image of `megabytes` holding the folder `directory`
// into `image`; 0, or -1 with vt3_image_message saying why.
EMSCRIPTEN_KEEPALIVE int vt3_image_of_tree(const char* directory, const char* image,
                                           int megabytes) {
    message.clear();
    if (!FormatHardDiskImage(image, megabytes, "VT3", message)) return -1;
    std::string why;
    auto target = FatImageVolume::FromFile(image, true, why);
    if (!target) {
        message = "the new image does not open: " + why;
        return -1;
    }
    auto source = HostVolume::Create(directory);
    message = CopyTree(*source, *target, "\\");
    return message.empty() ? 0 : -1;
}

// Copies the files of the FAT image `image` into the folder `directory`;
// 0, or -1 with vt3_image_message saying why.
EMSCRIPTEN_KEEPALIVE int vt3_tree_of_image(const char* image, const char* directory) {
    message.clear();
    std::string why;
    auto source = FatImageVolume::FromFile(image, false, why);
    if (!source) {
        message = why;
        return -1;
    }
    auto target = HostVolume::Create(directory);
    message = CopyTree(*source, *target, "\\");
    return message.empty() ? 0 : -1;
}

EMSCRIPTEN_KEEPALIVE const char* vt3_image_message() {
    return message.c_str();
}

}  // extern "C"
