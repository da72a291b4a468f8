#include "emu/dos/interpreter/BuiltInShell.h"

#include "emu/EmulatedPc.h"
#include "emu/dos/interpreter/CommandInterpreter.h"
#include "emu/dos/interpreter/CommandLine.h"

namespace {

// What COMMAND.COM keeps of itself while it runs: its resident part, about 3 KB.
constexpr uint16_t ResidentParagraphs = 0xC0;

// The copy of the environment DOS gives each child: the strings, the empty
// one, the count word and the program's path.
uint16_t EnvironmentCopyParagraphs(const DosKernel& dos) {
    const size_t path = 2 + std::string_view(DosKernel::ShellPath).size() + 1;  // "Z:\..."
    uint32_t bytes = 1 + 2 + path;
    for (const auto& [name, value] : dos.Environment()) bytes += name.size() + value.size() + 2;
    return static_cast<uint16_t>((bytes + 15) / 16);
}

// The memory one interpreter holds while it runs, given back however it ends.
class ShellMemory {
  public:
    explicit ShellMemory(DosKernel& dos)
        : dos_(dos), paragraphs_(ResidentParagraphs + EnvironmentCopyParagraphs(dos)) {
        claimed_ = dos_.ClaimChild(paragraphs_);
        if (claimed_) ++dos_.shellDepth;
    }
    ~ShellMemory() {
        if (!claimed_) return;
        dos_.ReleaseChild(paragraphs_);
        if (--dos_.shellDepth == 0) dos_.batchJobEnded = false;
    }
    bool Claimed() const { return claimed_; }

  private:
    DosKernel& dos_;
    uint16_t paragraphs_;
    bool claimed_;
};

}  // namespace

bool IsBuiltInShell(const DosKernel& dos, const DosPath& program) {
    return program.drive == DosKernel::ShellDrive && program.path == DosKernel::ShellPath &&
           dos.IsShellVolume(dos.VolumeOf(program.drive));
}

bool HandedCommandLine(std::string_view tail, std::string& line) {
    const std::string rest = TrimLeading(tail);
    if (rest.size() < 2 || rest[0] != '/' || (rest[1] != 'C' && rest[1] != 'c')) return false;
    line = TrimLeading(std::string_view(rest).substr(2));
    return true;
}

std::optional<uint16_t> RunIfBuiltInShell(DosKernel& dos, const DosPath& program,
                                          std::string_view tail, bool report) {
    if (!IsBuiltInShell(dos, program)) return std::nullopt;
    ShellMemory memory(dos);
    if (!memory.Claimed()) return DosError::InsufficientMemory;
    CommandInterpreter shell(dos);
    std::string line;
    if (HandedCommandLine(tail, line)) {
        if (report) dos.pc().hooks().CommandHanded(line);
        shell.RunLine(line);
    } else {
        shell.RunInteractive();
    }
    return 0;
}
