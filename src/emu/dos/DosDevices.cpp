/*
 * Recognises the names DOS reserves for devices and answers reads and writes on handles opened to
 * them. A typed name loses its optional colon and its path, and ByName then matches what is left
 * without regard to extension. DeviceHandle chooses by the kind it finds: the console goes through
 * a line buffer filled from the keyboard, while failing transfers to or from a port go to Fault,
 * which asks the user how to go on. typed_ and ended_ carry the console's state from one Read to
 * the next.
 */
#include "emu/dos/DosDevices.h"

#include <algorithm>

#include "emu/EmulatedPc.h"
#include "emu/dos/DosPath.h"

namespace {

constexpr uint8_t CtrlZ = 0x1A;

// The last component of a typed name, and where it starts.
size_t LastComponentStart(std::string_view text) {
    size_t cut = text.find_last_of("\\/");
    // With no slash, a drive's colon ends the path part, so the component of "C:NUL" starts at 2.
    if (cut == std::string_view::npos) cut = text.size() >= 2 && text[1] == ':' ? 1 : cut;
    return cut == std::string_view::npos ? 0 : cut + 1;
}

// Cuts at the first dot and drops trailing blanks, so "nul.txt" and "CON " both match. The digit
// must directly follow the three letters: COM4 is a device, while COM5 and COM10 are ordinary file
// names.
std::optional<DosDevice> ByName(std::string_view component) {
    std::string base = UpperCase(component.substr(0, component.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    using Kind = DosDevice::Kind;
    if (base == "NUL") return DosDevice{Kind::Nul, base};
    if (base == "CON") return DosDevice{Kind::Console, base};
    if (base == "AUX") return DosDevice{Kind::Serial, base};
    if (base == "PRN") return DosDevice{Kind::Printer, base};
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '4' && base.compare(0, 3, "COM") == 0)
        return DosDevice{Kind::Serial, base};
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '3' && base.compare(0, 3, "LPT") == 0)
        return DosDevice{Kind::Printer, base};
    return std::nullopt;
}

}  // namespace

std::string WithoutDeviceColon(std::string_view text) {
    std::string out(text);
    // The colon goes only when a device name stands before it. The length test leaves a drive such
    // as "A:" alone.
    if (out.size() > 2 && out.back() == ':') {
        std::string_view before = std::string_view(out).substr(0, out.size() - 1);
        if (ByName(before.substr(LastComponentStart(before)))) out.pop_back();
    }
    return out;
}

std::optional<DosDevice> DeviceNamed(std::string_view text) {
    // Kept in a local because the view passed to ByName points into it; the device returned holds
    // a string of its own.
    const std::string name = WithoutDeviceColon(text);
    return ByName(std::string_view(name).substr(LastComponentStart(name)));
}

uint16_t DeviceInformation(DosDevice::Kind kind) {
    switch (kind) {
        case DosDevice::Kind::Console:
            // Bits 0 and 1 are set here for the console alone, and bit 2 below for NUL alone; the
            // ports have none of the three.
            return 0x80D3;
        case DosDevice::Kind::Nul:
            return 0x8084;
        case DosDevice::Kind::Serial:
        case DosDevice::Kind::Printer:
            break;
    }
    return 0x80A0;
}

// Called by Read only when nothing is left in typed_, so replacing the buffer loses no input.
void DeviceHandle::ReadConsoleLine(DosKernel& dos) {
    Keyboard& keyboard = dos.pc().keyboard();
    PcHooks& hooks = dos.pc().hooks();
    std::string line;
    for (;;) {
        const uint8_t ch = keyboard.ReadWait(hooks);
        if (ch == 0) {
            keyboard.ReadWait(hooks);  // the scan code of an extended key
        } else if (ch == '\r') {
            dos.Print("\r\n");
            break;
        } else if (ch == 8) {
            if (!line.empty()) {
                line.pop_back();
                dos.Print("\b \b");
            }
        } else if (ch == CtrlZ) {
            line += static_cast<char>(ch);
            dos.Print("^Z");
        } else if (ch >= 0x20 && line.size() < 127) {
            line += static_cast<char>(ch);
            dos.Print(ch);
        }
    }
    // What follows a Ctrl+Z is never read: the console has ended.
    const size_t end = line.find(static_cast<char>(CtrlZ));
    if (end != std::string::npos) {
        // "AB", Ctrl+Z, "CD" leaves just AB, without CR LF. Read returns those two bytes, and from
        // then on 0 without waiting for a key.
        typed_ = line.substr(0, end);
        ended_ = true;
    } else {
        // The CR LF also makes an empty line two bytes long, so a reader does not take it for the
        // end of the input.
        typed_ = line + "\r\n";
    }
}

// The question DOS asks when a device fails and the program has no handler
// of its own. Abort ends the program; inside the interpreter it ends only
// the command, as COMMAND.COM's own handler does.
DosResult DeviceHandle::Fault(DosKernel& dos, bool writing, uint16_t count) {
    Keyboard& keyboard = dos.pc().keyboard();
    PcHooks& hooks = dos.pc().hooks();
    for (;;) {
        dos.Print(std::string(writing ? "Write fault error writing device "
                                      : "Read fault error reading device ") +
                  device_.name + "\r\n");
        dos.Print("Abort, Retry, Ignore, Fail?");
        uint8_t answer = 0;
        // Any key but the four letters is ignored without an echo, and an extended key's scan code
        // is read away so it cannot pass for an answer.
        while (answer == 0) {
            const uint8_t ch = keyboard.ReadWait(hooks);
            if (ch == 0) {
                keyboard.ReadWait(hooks);
                continue;
            }
            const uint8_t upper = ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 0x20) : ch;
            if (upper == 'A' || upper == 'R' || upper == 'I' || upper == 'F') {
                answer = upper;
                dos.Print(ch);
                dos.Print("\r\n\r\n");
            }
        }
        if (answer == 'R') continue;
        // Ignore pretends success: a write reports all its bytes as taken, a read gives none.
        if (answer == 'I') return DosResult{writing ? count : uint16_t{0}, false};
        if (answer == 'A' && dos.shellDepth == 0) dos.Terminate(0);
        return DosResult{writing ? DosError::WriteFault : DosError::ReadFault, true};
    }
}

DosResult DeviceHandle::Read(DosKernel& dos, uint8_t* buffer, uint16_t count) {
    switch (device_.kind) {
        case DosDevice::Kind::Nul:
        case DosDevice::Kind::Printer:  // a printer gives nothing back
            return DosResult{0, false};
        case DosDevice::Kind::Serial:
            return Fault(dos, false, count);
        case DosDevice::Kind::Console:
            break;
    }
    // Waits for a line only when the last one is used up. Of "HELLO" and its CR LF, a read of 4
    // bytes takes HELL, and the next gets the other three at once.
    if (typed_.empty() && !ended_) ReadConsoleLine(dos);
    const size_t n = std::min<size_t>(count, typed_.size());
    std::copy_n(typed_.begin(), n, buffer);
    typed_.erase(0, n);
    return DosResult{static_cast<uint16_t>(n), false};
}

DosResult DeviceHandle::Write(DosKernel& dos, const uint8_t* buffer, uint16_t count) {
    switch (device_.kind) {
        case DosDevice::Kind::Nul:
            return DosResult{count, false};
        case DosDevice::Kind::Console:
            for (uint16_t i = 0; i < count; ++i) dos.Print(buffer[i]);
            return DosResult{count, false};
        case DosDevice::Kind::Serial:
        case DosDevice::Kind::Printer:
            break;
    }
    // Writing nothing to a port cannot fail, so no question is asked.
    return count == 0 ? DosResult{0, false} : Fault(dos, true, count);
}
