#include "emu/dos/interpreter/BuiltInShell.h"

#include "emu/EmulatedPc.h"
#include "emu/dos/interpreter/CommandInterpreter.h"
#include "emu/dos/interpreter/CommandLine.h"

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

bool RunIfBuiltInShell(DosKernel& dos, const DosPath& program, std::string_view tail, bool report) {
    if (!IsBuiltInShell(dos, program)) return false;
    CommandInterpreter shell(dos);
    std::string line;
    if (HandedCommandLine(tail, line)) {
        if (report) dos.pc().hooks().CommandHanded(line);
        shell.RunLine(line);
    } else {
        shell.RunInteractive();
    }
    return true;
}
