// A whole run of the program from a fuzzed disk image in drive A: the first
// byte picks read-only (the installer copies onto C) or :rw (the floppy road
// writes onto the image itself), the rest is the image file. The image is
// held in memory under a name only this process sees; it is the one file
// the image volume ever opens.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "emu/dos/MemoryVolume.h"
#include "emu/dos/fat/FatImageVolume.h"
#include "flow/MainSequence.h"
#include "support/FuzzMachine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("vt3-fuzz-image", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (size == 0 || fd < 0) return 0;
    const bool writable = data[0] & 1;
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
        return 0;
    std::string why;
    auto a = FatImageVolume::FromFile(path, writable, why);
    if (!a) return 0;
    FuzzHooks hooks;
    PcConfig config;
    config.drives = {{'A', a}, {'C', MemoryVolume::Create()}};
    config.start = "A:\\";
    config.floppyVerifyAx = {uint16_t{0}, std::nullopt};
    config.hooks = &hooks;
    EmulatedPc pc(config);
    TypeAhead(pc, writable ? "xYYA\rx" : "xYYC\rx");
    pc.Run(ProgramMain);
    return 0;
}
