// The character devices DOS knows by name in every directory and with any
// extension: NUL, CON, AUX, PRN, COM1-COM4 and LPT1-LPT3. They live in the
// kernel, never in a volume, so no host file of such a name is ever made.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>

#include "pc/Machine.h"

class DosKernel;

struct DosDevice {
    enum class Kind : uint8_t { Nul, Console, Serial, Printer };
    Kind kind;
    std::string name;  // "PRN", "COM1"
};

// The device a typed name stands for: its last component, with or without
// an extension and with one colon after it allowed ("CON:", "A:\X\NUL.TXT").
std::optional<DosDevice> DeviceNamed(std::string_view text);
// `text` without the colon a device name may carry ("CON:" is "CON").
std::string WithoutDeviceColon(std::string_view text);

// The device information word IOCTL 4400h gives for a handle on the device:
// bit 7 marks a device, bits 0 and 1 the standard input and output, bit 2
// NUL. These are the words DOSBox 0.74 answers.
uint16_t DeviceInformation(DosDevice::Kind kind);

// A device opened through a handle, read and written as DOS's drivers do:
// NUL reads as empty and takes every byte, CON reads typed lines and shows
// what is written, and the ports, with nothing attached, fail through DOS's
// critical-error question.
class DeviceHandle {
  public:
    explicit DeviceHandle(DosDevice device) : device_(std::move(device)) {}
    const DosDevice& Device() const { return device_; }
    DosResult Read(DosKernel& dos, uint8_t* buffer, uint16_t count);
    DosResult Write(DosKernel& dos, const uint8_t* buffer, uint16_t count);

  private:
    void ReadConsoleLine(DosKernel& dos);
    DosResult Fault(DosKernel& dos, bool writing, uint16_t count);

    DosDevice device_;
    std::string typed_;   // a console line not yet read
    bool ended_ = false;  // Ctrl+Z was typed: the console reads as at its end
};
