/*
 * Builds a Landlock rule set as a kernel file descriptor and applies it to the calling process.
 * The constructor asks the kernel for its ABI, declares the rights to be controlled, then adds a
 * rule for each path it can open. It ends either with a descriptor in fd_ or with -1 there and a
 * reason in unavailable_. RestrictSelf hands that descriptor to the kernel, and DosBoxSystemRules
 * makes a rule list from fixed paths and the environment.
 */
#include "host/Landlock.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

// The rights of later ABIs, for headers older than the kernel.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_FS_RESOLVE_UNIX
#define LANDLOCK_ACCESS_FS_RESOLVE_UNIX (1ULL << 16)
#endif

namespace {

// The rights that make sense on something other than a directory. The constructor cuts a rule down
// to these when its path is not a directory.
constexpr uint64_t FileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_TRUNCATE |
                                LANDLOCK_ACCESS_FS_IOCTL_DEV;

// Every file-system right the kernel's ABI knows: what is not granted by a
// rule is then refused.
uint64_t HandledBy(int abi) {
    // MAKE_SYM is bit 12, the highest right of ABI 1, so this sets bits 0 to 12 (0x1FFF).
    uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // ABI 1
    // The kernel refuses a rule set that names a right it does not know, so each is added only
    // from the ABI that has it. ABI 4, for example, ends with 0x7FFF.
    if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5) rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    if (abi >= 9) rights |= LANDLOCK_ACCESS_FS_RESOLVE_UNIX;  // connecting to a named socket
    return rights;
}

// The mask with `handled` is needed because the kernel refuses a rule granting a right its rule
// set does not handle.
uint64_t Granted(LandlockRule::Access access, uint64_t handled) {
    constexpr uint64_t read =
        LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_EXECUTE;
    switch (access) {
        case LandlockRule::Access::Read:
            return read & handled;
        // Below ABI 9 the mask drops RESOLVE_UNIX, which leaves the same rights as Read.
        case LandlockRule::Access::Sockets:
            return (read | LANDLOCK_ACCESS_FS_RESOLVE_UNIX) & handled;
        case LandlockRule::Access::Device:
            return (LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR |
                    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE |
                    LANDLOCK_ACCESS_FS_IOCTL_DEV) &
                   handled;
        // Leaves the switch for the last return: every handled right but execute, so making,
        // renaming and removing files are included.
        case LandlockRule::Access::ReadWrite:
            break;
    }
    // Nothing beneath a drive is ever run as a host program.
    return handled & ~LANDLOCK_ACCESS_FS_EXECUTE;
}

}  // namespace

LandlockRules::LandlockRules(const std::vector<LandlockRule>& rules) {
    // A variable that is set but empty does not count.
    if (const char* off = getenv("VT3_NO_LANDLOCK"); off && *off) {
        unavailable_ = "Landlock is switched off (VT3_NO_LANDLOCK is set)";
        return;
    }
    // With the version flag the call returns the ABI number, not a descriptor, so there is nothing
    // to close.
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 0) {
        unavailable_ = errno == EOPNOTSUPP
                           ? "this kernel has Landlock but it is not enabled (see the lsm= boot "
                             "setting)"
                           : "this kernel has no Landlock (Linux 5.13 or later, built with it)";
        return;
    }
    abi_ = static_cast<int>(abi);
    const uint64_t handled = HandledBy(abi_);
    struct landlock_ruleset_attr attr {};
    attr.handled_access_fs = handled;
    // A kernel newer than this header gets the first fields only; that is
    // what the header's size tells it.
    fd_ = static_cast<int>(
        syscall(SYS_landlock_create_ruleset, &attr, sizeof attr.handled_access_fs, 0));
    if (fd_ < 0) {
        unavailable_ = std::string("Landlock refused a rule set: ") + std::strerror(errno);
        return;
    }
    for (const LandlockRule& rule : rules) {
        // O_PATH only names the place, so no read permission on it is needed and a device is not
        // really opened.
        const int at = open(rule.path.c_str(), O_PATH | O_CLOEXEC);
        if (at < 0) continue;  // not on this system
        struct stat st {};
        fstat(at, &st);
        struct landlock_path_beneath_attr beneath {};
        beneath.parent_fd = at;
        beneath.allowed_access = Granted(rule.access, handled);
        // Read and Device include READ_DIR, which the kernel refuses on a plain file or device
        // such as /dev/null.
        if (!S_ISDIR(st.st_mode)) beneath.allowed_access &= FileRights;
        const long added =
            syscall(SYS_landlock_add_rule, fd_, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
        // Saved before close, which may change errno.
        const int error = errno;
        close(at);
        // One refused rule gives up the whole set. Setting fd_ to -1 makes Usable() false and
        // keeps the destructor from closing the descriptor twice.
        if (added != 0) {
            close(fd_);
            fd_ = -1;
            unavailable_ =
                "Landlock refused the rule for " + rule.path + ": " + std::strerror(error);
            return;
        }
    }
}

LandlockRules::~LandlockRules() {
    if (fd_ >= 0) close(fd_);
}

bool LandlockRules::RestrictSelf() const {
    // Without this the kernel refuses the next call to an unprivileged process. Neither step can
    // be undone, and both pass to child processes.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    return syscall(SYS_landlock_restrict_self, fd_, 0) == 0;
}

std::vector<LandlockRule> DosBoxSystemRules(const std::string& engineBinary) {
    using Access = LandlockRule::Access;
    std::vector<LandlockRule> rules;
    // The programs and their libraries, data and fonts, the system's
    // settings, and what the kernel shows of itself.
    for (const char* path : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc",
                             "/proc", "/sys", "/dev", "/tmp/.X11-unix"})
        rules.push_back({path, Access::Read});
    // Needed for an engine kept outside the system folders above.
    if (!engineBinary.empty()) rules.push_back({engineBinary, Access::Read});
    // Rights of nested rules add up, so these gain writing and control although /dev itself is
    // only readable.
    for (const char* path : {"/dev/null", "/dev/zero", "/dev/snd", "/dev/dri"})
        rules.push_back({path, Access::Device});
    const char* home = getenv("HOME");
    // Empty when HOME is unset or not absolute; the rules built on it are then left out.
    const std::string own = home && *home == '/' ? home : "";
    // The display's key and sockets, the sound server's sockets.
    if (const char* key = getenv("XAUTHORITY"); key && *key == '/')
        rules.push_back({key, Access::Read});
    else if (!own.empty())
        rules.push_back({own + "/.Xauthority", Access::Read});
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        rules.push_back({runtime, Access::Sockets});
    if (!own.empty()) rules.push_back({own + "/.asoundrc", Access::Read});
    // DOSBox's own configuration: ~/.dosbox (0.74), the XDG folder of later ones.
    if (!own.empty()) rules.push_back({own + "/.dosbox", Access::ReadWrite});
    // An absolute XDG_CONFIG_HOME takes the place of ~/.config, as in the XDG convention.
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        rules.push_back({std::string(config) + "/dosbox", Access::ReadWrite});
    else if (!own.empty())
        rules.push_back({own + "/.config/dosbox", Access::ReadWrite});
    return rules;
}
