// DOS names and paths: the one normaliser every DOS path goes through, and
// the 8.3 wildcard match.
#pragma once

#include <stdint.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DosError {
constexpr uint16_t InvalidFunction = 0x01;
constexpr uint16_t FileNotFound = 0x02;
constexpr uint16_t PathNotFound = 0x03;
constexpr uint16_t TooManyOpenFiles = 0x04;
constexpr uint16_t AccessDenied = 0x05;
constexpr uint16_t InvalidHandle = 0x06;
constexpr uint16_t InsufficientMemory = 0x08;
constexpr uint16_t InvalidMemoryBlock = 0x09;
constexpr uint16_t InvalidFormat = 0x0B;
constexpr uint16_t InvalidAccessCode = 0x0C;
constexpr uint16_t InvalidDrive = 0x0F;
constexpr uint16_t NoMoreFiles = 0x12;
constexpr uint16_t WriteProtected = 0x13;
constexpr uint16_t SectorNotFound = 0x1B;
constexpr uint16_t WriteFault = 0x1D;
constexpr uint16_t ReadFault = 0x1E;
constexpr uint16_t GeneralFailure = 0x1F;
constexpr uint16_t FileExists = 0x50;
}  // namespace DosError

// The int 21h functions a failure can be injected into (Volume::FailOperation).
namespace DosFunction {
constexpr uint8_t MakeDirectory = 0x39;
constexpr uint8_t ChangeDirectory = 0x3B;
constexpr uint8_t CreateFile = 0x3C;
constexpr uint8_t OpenFile = 0x3D;
constexpr uint8_t CloseFile = 0x3E;
constexpr uint8_t ReadFile = 0x3F;
constexpr uint8_t WriteFile = 0x40;
constexpr uint8_t DeleteFile = 0x41;
constexpr uint8_t Execute = 0x4B;
constexpr uint8_t FindFirst = 0x4E;
constexpr uint8_t CreateNewFile = 0x5B;
}  // namespace DosFunction

// The longest path DOSBox takes from its root, "\" included. Deeper than
// DOS's own 64 bytes: a current directory longer than 63 bytes comes back
// from 47h cut to fit its 64-byte buffer.
constexpr size_t DosPathLimit = 79;

// A path made absolute on its drive: "\" for the root, "\GAMES\VX3.DAT"
// below it; upper case, every component a valid 8.3 name.
struct DosPath {
    uint16_t error = 0;  // the DOS error code when the text is refused
    char drive = 0;      // 'A'..'Z'
    std::string path;
};

// The current directory of a drive, or nothing when the drive does not exist.
using CurrentDirectoryOf = std::function<std::optional<std::string>(char drive)>;

// Upper-cases, reads / as \, resolves . and .. (clamped at the root), cuts
// each component to 8.3 and refuses characters DOS refuses, and a path
// longer than DosPathLimit. `wildcards`
// admits * and ? (in the last component only).
DosPath NormaliseDosPath(std::string_view text, char currentDrive,
                         const CurrentDirectoryOf& currentDirectory, bool wildcards = false);

// A path on a volume without drive or current directory (the test-facing
// calls take these): "VT3\VX3.DAT" and "\VT3\VX3.DAT" alike.
std::optional<std::string> NormaliseVolumePath(std::string_view text);

// One component cut to 8.3; nothing when DOS refuses it.
std::optional<std::string> ShortName(std::string_view component, bool wildcards = false);

// Whether a host name is one DOS could have made (8.3, no refused
// characters, no cutting needed); the upper-case form is the DOS name.
bool IsValidShortName(std::string_view hostName);
// The same test, and the DOS name (the upper-case form) into `dosName`.
bool DosNameOfHost(std::string_view hostName, std::string& dosName);

// The 8.3 match as DOS does it on the 11-character form: * fills the rest
// of its part with ?, ? matches one character or the padding.
bool MatchesPattern(std::string_view name, std::string_view pattern);
// The same against a pattern's FcbForm made once (for a valid host name, the
// same answer as for its DOS name).
bool MatchesFcbPattern(std::string_view name, std::string_view fcbPattern);

// The 11-character directory-entry form of a name or pattern: the name and
// the extension padded with blanks, a * turned into ? up to the end of its part.
std::string FcbForm(std::string_view text);
std::string TrimTrailingBlanks(std::string s);
bool HasWildcards(std::string_view text);

std::vector<std::string> SplitPath(const std::string& path);
std::string JoinPath(const std::string& directory, const std::string& name);
std::string ParentPath(const std::string& path);
std::string LastComponent(const std::string& path);
std::string UpperCase(std::string_view text);
