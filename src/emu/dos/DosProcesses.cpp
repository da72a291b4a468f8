// The kernel's memory and processes: the program's PSP, environment and
// memory blocks as DOS lays them out, resizing, the memory a child takes,
// and starting and ending programs.
#include <string>
#include <vector>

#include "emu/EmulatedPc.h"
#include "emu/dos/DosKernel.h"
#include "emu/dos/interpreter/BuiltInShell.h"
#include "emu/dos/interpreter/CommandInterpreter.h"
#include "emu/dos/interpreter/CommandLine.h"

namespace {

// Vectors the program saves and puts back; DOS's own handlers live in its
// segment, which the program never enters.
void SetDosVectors(Memory& m) {
    const uint16_t dosSegment = 0x0070;
    m.SetVector(0x22, FarPointer{0x0100, dosSegment});
    m.SetVector(0x23, FarPointer{0x0110, dosSegment});
    m.SetVector(0x24, FarPointer{0x0120, dosSegment});
    const FarPointer division = m.Vector(0x00);
    if (division.offset == 0 && division.segment == 0)
        m.SetVector(0x00, FarPointer{0x0130, dosSegment});
}

constexpr uint16_t EnvironmentParagraphs =
    DosKernel::ProgramSegment - DosKernel::EnvironmentSegment - 1;

// The memory block headers in front of the environment and the program, as
// DOS keeps them: kind, owner, size in paragraphs (the program's size is set
// with its PSP).
void PutBlockHeaders(Memory& m) {
    const uint16_t environment = DosKernel::EnvironmentSegment - 1;
    const uint16_t program = DosKernel::ProgramSegment - 1;
    m.SetByte(environment, 0, 'M');
    m.SetWord(environment, 1, DosKernel::ProgramSegment);
    m.SetWord(environment, 3, EnvironmentParagraphs);
    m.SetByte(program, 0, 'Z');
    m.SetWord(program, 1, DosKernel::ProgramSegment);
}

// The environment block: NAME=VALUE strings, an empty one, then the count
// word and the program's own path.
void PutEnvironment(Memory& m, const std::vector<std::pair<std::string, std::string>>& variables,
                    const std::string& self) {
    const uint16_t segment = DosKernel::EnvironmentSegment;
    const uint16_t room = static_cast<uint16_t>(EnvironmentParagraphs * 16);
    uint16_t at = 0;
    auto put = [&](const std::string& s) {
        for (char c : s)
            if (at + 1 < room) m.SetByte(segment, at++, static_cast<uint8_t>(c));
        if (at < room) m.SetByte(segment, at++, 0);
    };
    for (const auto& [name, value] : variables) put(name + "=" + value);
    put("");
    m.SetWord(segment, at, 1);
    at = static_cast<uint16_t>(at + 2);
    put(self);
}

}  // namespace

void DosKernel::BuildProgramMemory() {
    Memory& m = pc_.memory();
    SetDosVectors(m);
    PutBlockHeaders(m);
    PutEnvironment(
        m, environment_,
        std::string(1, currentDrive_) + ":" + JoinPath(directories_[currentDrive_], "VT3.COM"));

    // The PSP.
    const uint16_t psp = ProgramSegment;
    const uint16_t top = static_cast<uint16_t>(pc_.config().memoryKb * 64u - 1);
    for (uint16_t i = 0; i < 0x100; ++i) m.SetByte(psp, i, 0);
    m.SetByte(psp, 0x00, 0xCD);
    m.SetByte(psp, 0x01, 0x20);
    m.SetWord(psp, 0x02, top);
    m.SetByte(psp, 0x05, 0x9A);  // the far call into DOS of CP/M days
    m.SetWord(psp, 0x06, 0xFEF0);
    m.SetWord(psp, 0x08, 0xF01D);
    for (int v = 0; v < 3; ++v) {
        const FarPointer saved = m.Vector(static_cast<uint8_t>(0x22 + v));
        m.SetWord(psp, static_cast<uint16_t>(0x0A + v * 4), saved.offset);
        m.SetWord(psp, static_cast<uint16_t>(0x0C + v * 4), saved.segment);
    }
    m.SetWord(psp, 0x16, 0x0060);  // the parent: the shell that started the program
    const uint8_t jft[HandleLimit] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < HandleLimit; ++i) m.SetByte(psp, static_cast<uint16_t>(0x18 + i), jft[i]);
    m.SetWord(psp, 0x2C, EnvironmentSegment);
    m.SetWord(psp, 0x32, HandleLimit);
    m.SetWord(psp, 0x34, 0x0018);
    m.SetWord(psp, 0x36, psp);
    m.SetByte(psp, 0x50, 0xCD);
    m.SetByte(psp, 0x51, 0x21);
    m.SetByte(psp, 0x52, 0xCB);
    for (uint16_t fcb : {static_cast<uint16_t>(0x5C), static_cast<uint16_t>(0x6C)})
        for (uint16_t i = 1; i <= 11; ++i) m.SetByte(psp, static_cast<uint16_t>(fcb + i), ' ');
    m.SetByte(psp, 0x80, 0);
    m.SetByte(psp, 0x81, 0x0D);
    programParagraphs = static_cast<uint16_t>(top - psp);
    m.SetWord(ProgramSegment - 1, 3, programParagraphs);
}

DosResult DosKernel::ResizeMemory(uint16_t segment, uint16_t paragraphs) {
    if (segment != ProgramSegment) return DosFail(DosError::InvalidMemoryBlock);
    uint16_t top = pc_.PeekWord(ProgramSegment, 0x02);
    if (paragraphs > top - ProgramSegment) return DosFail(DosError::InsufficientMemory);
    programParagraphs = paragraphs;
    pc_.memory().SetWord(ProgramSegment - 1, 3, paragraphs);
    return DosOk(segment);
}

uint16_t DosKernel::FreeParagraphs() const {
    const uint32_t top = pc_.memory().Word(ProgramSegment, 0x02);
    const uint32_t used = uint32_t{ProgramSegment} + programParagraphs + childParagraphs_;
    return used >= top ? 0 : static_cast<uint16_t>(top - used);
}

bool DosKernel::ClaimChild(uint16_t paragraphs) {
    if (paragraphs > FreeParagraphs()) return false;
    childParagraphs_ += paragraphs;
    return true;
}

void DosKernel::ReleaseChild(uint16_t paragraphs) {
    childParagraphs_ -= std::min<uint32_t>(paragraphs, childParagraphs_);
}

DosResult DosKernel::Execute(std::string_view path, const uint8_t* commandTail) {
    uint16_t deviceError = 0;
    if (DeviceIn(path, deviceError))
        return DosFail(deviceError ? deviceError : DosError::AccessDenied);
    DosPath p = Normalise(path);
    if (p.error) return DosFail(p.error);
    if (auto e = Injected(DosFunction::Execute, p)) return DosFail(*e);
    VolumeEntry entry;
    if (uint16_t e = VolumeOf(p.drive)->Find(p.path, entry)) return DosFail(e);
    if (entry.directory) return DosFail(DosError::AccessDenied);

    std::string tail;
    if (commandTail) tail.assign(reinterpret_cast<const char*>(commandTail + 1), commandTail[0]);
    size_t cr = tail.find('\r');
    if (cr != std::string::npos) tail.resize(cr);

    if (auto started = RunIfBuiltInShell(*this, p, tail, true))
        return *started ? DosFail(*started) : DosOk();
    std::string name = LastComponent(p.path);
    std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    if (ext != ".COM" && ext != ".EXE") return DosFail(DosError::InvalidFormat);
    // A command line handed over with /C is listed whoever carries it out:
    // the built-in interpreter, or a DOS program that COMSPEC names.
    std::string line;
    if (HandedCommandLine(tail, line)) pc_.hooks().CommandHanded(line);
    CommandInterpreter(*this).RunProgram(p, TrimLeading(tail));
    return DosOk();
}

void DosKernel::Terminate(uint8_t code) {
    for (auto& h : handles_) h.reset();
    throw RunStop{RunOutcome{RunOutcome::How::Exited, code}};
}
