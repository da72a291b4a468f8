// What the DOS kernel asks of a drive's store, whatever backs it (a confined
// host directory, hostdir/HostVolume.h; a disk image, fat/FatImageVolume.h;
// memory, MemoryVolume.h). The checks every store shares live here too, so
// every kind can be made to fail on purpose: a read-only volume, read-only
// files, a disk that is full after a number of bytes, and a chosen DOS
// function failing with a chosen DOS error.
#pragma once

#include <stdint.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emu/dos/DosPath.h"
#include "pc/Machine.h"

struct VolumeEntry {
    std::string name;  // the DOS name, "VXRUN.EXE"
    bool directory = false;
    bool readOnly = false;
    uint64_t size = 0;
    bool hidden = false;  // only a disk image marks these
    bool system = false;
};

// An open file's bytes.
class VolumeFile {
  public:
    virtual ~VolumeFile() = default;
    virtual uint64_t Size() = 0;
    virtual size_t ReadAt(uint64_t position, uint8_t* buffer, size_t count) = 0;
    // Stores up to `count` bytes; fewer on a full disk; sets `error` (a DOS
    // code) when nothing could be done at all.
    virtual size_t WriteAt(uint64_t position, const uint8_t* buffer, size_t count,
                           uint16_t& error) = 0;
    virtual uint16_t Resize(uint64_t size) = 0;
    // The DOS error of the last read that stopped short of the file's end
    // (a damaged disk), or 0.
    virtual uint16_t ReadError() const { return 0; }
    // The host descriptor behind the bytes, for copies the kernel makes; -1
    // when there is none.
    virtual int Descriptor() const { return -1; }
    // The size when it was opened, which a store may know without asking again.
    virtual uint64_t OpenedSize() { return Size(); }
    // The errno of the last write or resize the host refused, or 0.
    virtual int HostWriteError() const { return 0; }
};

// A file COPY writes aside and puts in place of its target only when it is
// complete, so that a copy that fails or is killed never leaves half a file
// under the target's name.
struct AsideFile {
    std::unique_ptr<VolumeFile> file;
    std::string path;       // the target
    bool inPlace = false;   // a store that cannot write aside made the target at once
    uint64_t replaced = 0;  // the size of the file the target names now
    bool replaces = false;
    uint64_t size = 0;  // the bytes COPY has put into it
};

class Volume {
  public:
    virtual ~Volume() = default;

    // ---- What the DOS kernel calls. Paths are normalised ("\", "\A\B.TXT"). ----
    // 0 and the entry, or 2 (no such name), 3 (a directory on the way is
    // missing), 5 (refused, for example a link that leads outside).
    uint16_t Find(const std::string& path, VolumeEntry& entry);
    // The entries whose names match `pattern`, as DIR and COPY take them.
    std::vector<VolumeEntry> List(const std::string& directory, const std::string& pattern = "*.*");
    // The same names, in the same order, with only each one's directory bit
    // (sizes and attributes left out): what COPY needs, where a store can
    // tell it without a stat of each name.
    std::vector<VolumeEntry> ListNames(const std::string& directory, const std::string& pattern);
    uint16_t MakeDirectory(const std::string& path);
    uint16_t Delete(const std::string& path);
    // Creates the file or empties an existing one.
    uint16_t Create(const std::string& path, bool readOnly, std::unique_ptr<VolumeFile>& file);
    uint16_t Open(const std::string& path, bool forWriting, std::unique_ptr<VolumeFile>& file);
    // Writes through the capacity limit.
    size_t Write(VolumeFile& file, uint64_t position, const uint8_t* buffer, size_t count,
                 uint16_t& error);
    uint16_t Truncate(VolumeFile& file, uint64_t size);
    // ---- What COPY uses. ----
    // A directory COPY reads from or writes into for a whole command: a
    // store may keep it resolved meanwhile, checking before each use that it
    // is still the one the path names.
    class DirectoryHold {
      public:
        DirectoryHold(Volume& volume, std::string directory);
        ~DirectoryHold();
        DirectoryHold(const DirectoryHold&) = delete;
        DirectoryHold& operator=(const DirectoryHold&) = delete;

      private:
        Volume& volume_;
        std::string directory_;
    };
    uint16_t CreateAside(const std::string& path, AsideFile& aside);
    // The target takes the new bytes, its old ones going in the same step.
    uint16_t PutInPlace(AsideFile& aside);
    void Discard(AsideFile& aside);
    // Appends what `source` held from `from` on when it was opened to the
    // end of `target` (written aside on this volume) through the capacity
    // limit, counted once; the bytes stored. `full` when not all of them
    // fit, `error` (a DOS code) when the store failed otherwise.
    uint64_t CopyInto(VolumeFile& source, uint64_t from, AsideFile& target, bool& full,
                      uint16_t& error);
    // Total and free bytes as the volume sees them (before any limit).
    virtual void Space(uint64_t& total, uint64_t& free) = 0;
    uint64_t FreeBytes();  // within the capacity limit
    uint64_t TotalBytes();
    // The host directory behind the volume; empty for memory.
    virtual std::filesystem::path HostDirectory() const { return {}; }
    // The disk image file behind the volume; empty for the others.
    virtual std::filesystem::path HostImage() const { return {}; }
    virtual bool DisketteImage() const { return false; }
    // The free-space answer of a disk with a FAT geometry of its own (before
    // any limit); nothing when the kernel is to make one up from the sizes.
    virtual std::optional<FreeSpace> OwnGeometry() { return std::nullopt; }
    // Another program has had the drive (a DOS program handed to a runner):
    // whatever the volume keeps of its store is read again before it is used.
    virtual void Reload() {}
    // The host's own refusal behind a DOS error (permissions, a read-only or
    // failing file system), which DOS can only number: the first of reading
    // and the first of writing, for the summary after the run.
    struct HostRefusal {
        int error;           // errno
        std::string path;    // the host path, below HostDirectory()
        std::string detail;  // what of it, when more is known
    };
    const std::optional<HostRefusal>& ReadRefusal() const { return readRefusal_; }
    const std::optional<HostRefusal>& WriteRefusal() const { return writeRefusal_; }
    // An injected failure for DOS function `function` on `path`, if any.
    std::optional<uint16_t> InjectedFailure(uint8_t function, const std::string& path) const;
    bool ReadOnlyVolume() const { return readOnlyVolume_; }
    // Whether `path` here and `otherPath` on `other` hold the same bytes: two
    // drives on one host directory, or a link inside a drive, give one file
    // several names.
    bool SameFile(const std::string& path, Volume& other, const std::string& otherPath);

    // ---- Setting a drive up and looking at it; these bypass every fault. ----
    void PutFile(const std::string& dosPath, std::vector<uint8_t> bytes);
    void PutFile(const std::string& dosPath, const std::string& text);
    void PutDirectory(const std::string& dosPath);
    // Whether `dosPath` names a directory here: a start directory's check.
    bool DirectoryExists(const std::string& dosPath);
    void SetReadOnlyVolume(bool readOnly) { readOnlyVolume_ = readOnly; }
    // A write-protected disk: refused like a read-only volume, with the DOS
    // error of a write-protected disk. DOS's critical-error question is not
    // asked: each write fails as if it had been answered with Fail.
    void SetWriteProtected() {
        readOnlyVolume_ = true;
        refusedWrite_ = DosError::WriteProtected;
    }

    // ---- For tests: what a drive holds, and faults made on purpose. ----
    std::optional<std::vector<uint8_t>> GetFile(const std::string& dosPath);
    bool Exists(const std::string& dosPath);
    std::vector<VolumeEntry> Entries(const std::string& dosDirectory);
    void SetReadOnlyFile(const std::string& dosPath, bool readOnly);
    // The disk is full once `bytes` more bytes have been stored; nullopt
    // lifts the limit.
    void SetCapacity(std::optional<uint64_t> bytes) { capacity_ = bytes; }
    // DOS function `dosFunction` (one of DosFunction) fails with `dosError`
    // on the name given (any name when empty; a last component such as
    // "VX3.DAT" or a whole path "\VT3\VX3.DAT").
    void FailOperation(uint8_t dosFunction, std::string nameOrEmpty, uint16_t dosError);
    void ClearFailures() { failures_.clear(); }

  protected:
    virtual void DoHold(const std::string& directory) { (void)directory; }
    virtual void DoRelease(const std::string& directory) { (void)directory; }
    virtual uint16_t DoFind(const std::string& path, VolumeEntry& entry) = 0;
    virtual std::vector<VolumeEntry> DoList(const std::string& directory) = 0;
    // By default the whole directory, sifted; a store can look only at the
    // names that match.
    virtual std::vector<VolumeEntry> DoListMatching(const std::string& directory,
                                                    const std::string& pattern);
    virtual std::vector<VolumeEntry> DoListNames(const std::string& directory,
                                                 const std::string& pattern) {
        return DoListMatching(directory, pattern);
    }
    // A file opened to be read only; by default as for reading and writing.
    virtual uint16_t DoOpenForReading(const std::string& path, std::unique_ptr<VolumeFile>& file) {
        return DoOpen(path, false, file);
    }
    virtual uint16_t DoMakeDirectory(const std::string& path) = 0;
    virtual uint16_t DoDelete(const std::string& path) = 0;
    virtual uint16_t DoOpen(const std::string& path, bool create,
                            std::unique_ptr<VolumeFile>& file) = 0;
    // What tells the stored file apart from every other, if it exists.
    virtual std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& path) = 0;
    // Whether the backing store itself marks the file read-only.
    virtual bool StoredReadOnly(const std::string& path) {
        (void)path;
        return false;
    }

    // Writing aside: a file no DOS name shows, which DoPutInPlace makes the
    // file `path` names. A store that cannot answers InvalidFunction, and
    // the target is then made at once under its name.
    virtual uint16_t DoCreateAside(const std::string& path, std::unique_ptr<VolumeFile>& file);
    virtual uint16_t DoPutInPlace(VolumeFile& file, const std::string& path);
    // Copies `count` bytes of `source` from `from` to `target` at `at`; by
    // default through a large buffer.
    virtual uint64_t DoCopy(VolumeFile& source, uint64_t from, VolumeFile& target, uint64_t at,
                            uint64_t count, bool& full, uint16_t& error);

    bool MarkedReadOnly(const std::string& path);
    // Kept when `error` is the host's refusal rather than an answer DOS
    // gives as well (a missing name, a name taken).
    void NoteHostError(int error, bool writing, const std::string& path);
    // The host's refusal behind a failed write or resize of `file`, if any.
    void NoteWriteError(const VolumeFile& file) {
        if (file.HostWriteError()) NoteHostError(file.HostWriteError(), true, "");
    }
    // A write the host failed that stopped the run: kept whatever came before.
    void NoteHostFailure(int error, const std::string& path, const std::string& detail) {
        writeRefusal_ = HostRefusal{error, path, detail};
    }

  private:
    struct Failure {
        uint8_t function;
        std::string name;
        uint16_t error;
    };
    bool readOnlyVolume_ = false;
    uint16_t refusedWrite_ = DosError::AccessDenied;  // what a write to a read-only volume gets
    std::optional<uint64_t> capacity_;
    std::set<std::string> readOnlyFiles_;
    std::vector<Failure> failures_;
    std::optional<HostRefusal> readRefusal_, writeRefusal_;
};
