// The kernel's own limit on what a program vt3 starts may touch (Landlock):
// read and write beneath the folders it is handed, read (and run) the
// system's files, nothing else, whatever links it follows and whenever they
// were made. Made in vt3 before the fork, taken on by the child before exec.
#pragma once

#include <string>
#include <vector>

struct LandlockRule {
    // Device: read, write and control a device; Sockets: read, and connect
    // to the named sockets beneath (from ABI 9, where the kernel limits that).
    enum class Access { ReadWrite, Read, Sockets, Device };
    std::string path;
    Access access;
};

class LandlockRules {
  public:
    // The rules that exist here added to a new rule set; `Usable()` false,
    // and `Unavailable()` saying why, where the kernel has no Landlock (or
    // VT3_NO_LANDLOCK is set).
    explicit LandlockRules(const std::vector<LandlockRule>& rules);
    ~LandlockRules();
    LandlockRules(const LandlockRules&) = delete;
    LandlockRules& operator=(const LandlockRules&) = delete;

    bool Usable() const { return fd_ >= 0; }
    int Abi() const { return abi_; }
    const std::string& Unavailable() const { return unavailable_; }

    // In the child, after the fork: no new privileges, then the rule set for
    // this process and all it starts. False when the kernel refused.
    bool RestrictSelf() const;

  private:
    int fd_ = -1;
    int abi_ = 0;
    std::string unavailable_;
};

// What DOSBox needs beyond its drives and private directory: the system's
// files to read, its devices, its own configuration folders to write.
std::vector<LandlockRule> DosBoxSystemRules(const std::string& engineBinary);
