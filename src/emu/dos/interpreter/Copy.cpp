#include "emu/dos/interpreter/Copy.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/dos/DosDevices.h"
#include "emu/dos/DosKernel.h"
#include "emu/dos/interpreter/CommandLine.h"

namespace {

// The files a source names, and how each is shown as it is copied.
struct Sources {
    char drive = 0;
    std::shared_ptr<Volume> volume;
    std::string directory;
    std::vector<std::string> names;
    bool listNames = false;  // a pattern or a directory: each name is shown
    std::string shownPrefix;
    bool device = false;  // a device, read until it has no more
};

// Where they go: a directory (the names kept), a wildcard name, or one file.
struct Target {
    char drive = 0;
    std::shared_ptr<Volume> volume;
    std::string directory;
    std::string name;     // empty: into the directory under the sources' names
    bool device = false;  // a device, written through a handle
};

void Copied(DosKernel& dos, unsigned count) {
    char text[40];
    std::snprintf(text, sizeof text, "%9u file(s) copied", count);
    Line(dos, text);
}

// The name a wildcard target gives a source file: ? takes the source's
// character at that place, as DOS does on the 11-character form.
std::string RenamedBy(const std::string& name, const std::string& pattern) {
    const std::string n = FcbForm(name), p = FcbForm(pattern);
    std::string r(11, ' ');
    for (size_t i = 0; i < 11; ++i) r[i] = p[i] == '?' ? n[i] : p[i];
    const std::string base = TrimTrailingBlanks(r.substr(0, 8)),
                      ext = TrimTrailingBlanks(r.substr(8));
    return ext.empty() ? base : base + "." + ext;
}

std::string TargetName(const std::string& name, const Target& target) {
    if (target.name.empty()) return name;
    return HasWildcards(target.name) ? RenamedBy(name, target.name) : target.name;
}

// The source's files; false when there are none, with the reason shown.
bool FindSources(DosKernel& dos, const std::string& typed, Sources& sources) {
    if (auto device = DeviceNamed(typed)) {
        // A device is no directory entry: it is read under its own name.
        DosPath at = dos.Normalise(WithoutDeviceColon(typed));
        sources.drive = at.error ? dos.CurrentDrive() : at.drive;
        sources.volume = dos.VolumeOf(sources.drive);
        sources.directory = at.error ? std::string("\\") : ParentPath(at.path);
        sources.names = {device->name};
        sources.device = true;
        return true;
    }
    DosPath source = dos.Normalise(typed, true);
    if (source.error == DosError::InvalidDrive) {
        Line(dos, InvalidDriveMessage);
        return false;
    }
    const std::string notFound = "File not found - " + typed;
    if (source.error) {
        Line(dos, notFound);
        return false;
    }
    sources.drive = source.drive;
    sources.volume = dos.VolumeOf(source.drive);

    // The names are shown as typed, up to the last backslash or the drive's colon.
    sources.directory = ParentPath(source.path);
    std::string pattern = LastComponent(source.path);
    size_t cut = typed.find_last_of("\\:");
    if (cut != std::string::npos) sources.shownPrefix = typed.substr(0, cut + 1);
    sources.listNames = HasWildcards(pattern);
    VolumeEntry entry;
    if (!sources.listNames && source.path != "\\" &&
        sources.volume->Find(source.path, entry) == 0 && entry.directory) {
        sources.directory = source.path;
        pattern = "*.*";
        sources.listNames = true;
        sources.shownPrefix = typed + (typed.back() == '\\' || typed.back() == ':' ? "" : "\\");
    } else if (source.path == "\\") {
        sources.directory = "\\";
        pattern = "*.*";
        sources.listNames = true;
        sources.shownPrefix = typed;
    }
    for (const auto& e : sources.volume->ListNames(sources.directory, pattern))
        if (!e.directory) sources.names.push_back(e.name);
    if (sources.names.empty()) Line(dos, notFound);
    return !sources.names.empty();
}

// The target; false when it cannot be, with the reason shown.
bool FindTarget(DosKernel& dos, const std::string& typed, Target& target) {
    DosPath where = dos.Normalise(WithoutDeviceColon(typed), true);
    if (where.error) {
        Line(dos,
             where.error == DosError::InvalidDrive ? InvalidDriveMessage : "Invalid directory");
        return false;
    }
    target.drive = where.drive;
    target.volume = dos.VolumeOf(where.drive);
    target.directory = where.path;
    target.device = DeviceNamed(typed).has_value();
    VolumeEntry entry;
    bool isDirectory =
        where.path == "\\" || (target.volume->Find(where.path, entry) == 0 && entry.directory);
    if (!isDirectory) {
        target.directory = ParentPath(where.path);
        target.name = LastComponent(where.path);
    }
    return true;
}

// What one handle read or write moves when a device is copied.
constexpr size_t CopyChunk = 32768;

// Faulted: a device failed, and the user has answered DOS's question about it.
enum class Transfer { Done, DiskFull, ReadFailed, Faulted };

// A file is read until a read comes back short; a device until it gives nothing.
Transfer Pour(DosKernel& dos, uint16_t in, uint16_t out, bool device) {
    std::vector<uint8_t> buffer(CopyChunk);
    for (;;) {
        DosResult r = dos.Read(in, buffer.data(), static_cast<uint16_t>(buffer.size()));
        if (r.carry) return r.ax == DosError::ReadFault ? Transfer::Faulted : Transfer::ReadFailed;
        if (r.ax == 0) return Transfer::Done;
        DosResult w = dos.Write(out, buffer.data(), r.ax);
        if (w.carry && w.ax == DosError::WriteFault) return Transfer::Faulted;
        if (w.carry || w.ax < r.ax) return Transfer::DiskFull;
        if (!device && r.ax < buffer.size()) return Transfer::Done;
    }
}

// What became of one file: not opened (or its target not made), copied
// into `out`, or lost on the way, `out` dropped.
enum class Outcome { Skipped, Copied, Lost };

// Copies `from` into the open handle `out`, or into `to` created first
// when `out` is NoHandle: the road of a device, which has no volume entry.
constexpr int NoHandle = -1;

Outcome CopyThroughHandles(DosKernel& dos, const std::string& from, const std::string& to,
                           bool device, int& out) {
    DosResult in = dos.Open(from, 0);
    if (in.carry) return Outcome::Skipped;
    if (out == NoHandle) {
        DosResult made = dos.Create(to, 0x20);
        if (made.carry) {
            dos.Close(in.ax);
            Line(dos, "File creation error");
            return Outcome::Skipped;
        }
        out = made.ax;
    }
    Transfer done = Pour(dos, in.ax, static_cast<uint16_t>(out), device);
    dos.Close(in.ax);
    if (done == Transfer::Done) return Outcome::Copied;
    // A partial copy is not left behind.
    dos.Close(static_cast<uint16_t>(out));
    dos.Delete(to);
    out = NoHandle;
    if (done != Transfer::Faulted)
        Line(dos, done == Transfer::DiskFull ? "Insufficient disk space" : "Read error");
    return Outcome::Lost;
}

// Copies `in`, open on `from`, onto the end of `out`, which is made aside
// for `to` first when it is not open yet. The target's name keeps its old
// file until the new one is complete, whatever happens to the copy or to vt3.
Outcome CopyOne(DosKernel& dos, Volume& sources, const std::string& from, VolumeFile& in,
                Volume& targets, const std::string& to, AsideFile& out) {
    if (!out.file &&
        (targets.InjectedFailure(DosFunction::CreateFile, to) || targets.CreateAside(to, out))) {
        Line(dos, "File creation error");
        return Outcome::Skipped;
    }
    const bool readFailed = sources.InjectedFailure(DosFunction::ReadFile, from).has_value();
    bool full = false;
    uint16_t error = 0;
    if (!readFailed) {
        if (targets.InjectedFailure(DosFunction::WriteFile, to) && in.Size() > 0)
            full = true;
        else
            targets.CopyInto(in, 0, out, full, error);
    }
    // A source that could not be read to its end (a damaged disk) is a read error too.
    const bool unread = readFailed || in.ReadError();
    if (!unread && !full && !error) return Outcome::Copied;
    targets.Discard(out);
    Line(dos, unread ? "Read error" : "Insufficient disk space");
    return Outcome::Lost;
}

// A copy from or to a device, through the kernel's handles; the count of
// files copied (a join counts once).
unsigned CopyWithDevice(DosKernel& dos, const Sources& sources, const Target& target) {
    const bool joining = !target.name.empty() && !HasWildcards(target.name) && sources.listNames;
    unsigned count = 0;
    int out = NoHandle;  // kept open from file to file while joining
    for (const auto& name : sources.names) {
        const std::string fromPath = JoinPath(sources.directory, name);
        const std::string toPath = JoinPath(target.directory, TargetName(name, target));
        if (sources.listNames) Line(dos, sources.shownPrefix + name);
        const std::string from = std::string(1, sources.drive) + ":" + fromPath;
        const std::string to = std::string(1, target.drive) + ":" + toPath;
        if (CopyThroughHandles(dos, from, to, sources.device, out) != Outcome::Copied) continue;
        if (joining) {
            if (count == 0) count = 1;
        } else {
            dos.Close(static_cast<uint16_t>(out));
            out = NoHandle;
            ++count;
        }
    }
    if (out != NoHandle) dos.Close(static_cast<uint16_t>(out));
    return count;
}

// Copies every source file; the count of files copied (a join counts once).
unsigned CopyAll(DosKernel& dos, const Sources& sources, const Target& target) {
    if (sources.device || target.device) return CopyWithDevice(dos, sources, target);
    const bool joining = !target.name.empty() && !HasWildcards(target.name) && sources.listNames;
    Volume& targets = *target.volume;
    unsigned count = 0;
    AsideFile out;  // kept open from file to file while joining
    for (size_t i = 0; i < sources.names.size(); ++i) {
        const std::string& name = sources.names[i];
        const std::string from = JoinPath(sources.directory, name);
        const std::string to = JoinPath(target.directory, TargetName(name, target));
        if (sources.listNames) Line(dos, sources.shownPrefix + name);
        // Opened first, so that the test below and the target's creation
        // follow each other with nothing in between.
        std::unique_ptr<VolumeFile> in;
        if (sources.volume->InjectedFailure(DosFunction::OpenFile, from) ||
            sources.volume->Open(from, false, in))
            in.reset();
        if (sources.volume->SameFile(from, targets, to)) {
            if (!joining) {
                Line(dos, "File cannot be copied onto itself");
                break;
            }
            if (i > 0) {
                // DOS empties the target before it comes to this source; the
                // join is given up instead, and the target keeps its bytes.
                Line(dos, "Content of destination lost before copy");
                targets.Discard(out);
                count = 0;
                break;
            }
            // The target is the first source: the others are appended to it.
        }
        if (!in || CopyOne(dos, *sources.volume, from, *in, targets, to, out) != Outcome::Copied)
            continue;
        if (joining) {
            if (count == 0) count = 1;
        } else if (targets.PutInPlace(out) == 0) {
            ++count;
            dos.pc().hooks().DriveChanged(target.drive);
        } else {
            Line(dos, "File creation error");
        }
    }
    if (out.file && targets.PutInPlace(out) != 0) {
        Line(dos, "File creation error");
        count = 0;
    } else if (count > 0 && joining) {
        dos.pc().hooks().DriveChanged(target.drive);
    }
    return count;
}

}  // namespace

void CopyCommand(DosKernel& dos, const std::string& arguments) {
    std::vector<std::string> words = Operands(arguments);
    if (words.empty()) {
        Line(dos, "Required parameter missing");
        Copied(dos, 0);
        return;
    }
    Sources sources;
    Target target;
    if (!FindSources(dos, TypedPath(words[0]), sources) ||
        !FindTarget(dos, words.size() > 1 ? words[1] : std::string("."), target)) {
        Copied(dos, 0);
        return;
    }
    // Each directory is resolved once for the whole command, not for each file.
    std::optional<Volume::DirectoryHold> reading, writing;
    if (!sources.device && sources.volume) reading.emplace(*sources.volume, sources.directory);
    if (!target.device && target.volume) writing.emplace(*target.volume, target.directory);
    Copied(dos, CopyAll(dos, sources, target));
}
