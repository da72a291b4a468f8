// The 1 MB real-mode memory image. Addresses wrap at 1 MB, as with the A20
// line off.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "pc/Machine.h"

class Memory {
  public:
    static constexpr uint32_t Size = 0x100000;

    // From calloc: the pages come zeroed from the system and are touched
    // only where the machine uses them, not all at its start.
    Memory() : bytes_(static_cast<uint8_t*>(std::calloc(Size, 1))) {
        if (!bytes_) throw std::bad_alloc();
    }

    static uint32_t Linear(uint16_t segment, uint16_t offset) {
        return ((uint32_t{segment} << 4) + offset) & (Size - 1);
    }
    uint8_t& operator[](uint32_t linear) { return bytes_[Map(linear)]; }
    uint8_t Byte(uint16_t segment, uint16_t offset) const {
        return bytes_[Map(Linear(segment, offset))];
    }
    void SetByte(uint16_t segment, uint16_t offset, uint8_t v) {
        bytes_[Map(Linear(segment, offset))] = v;
    }
    uint16_t Word(uint16_t segment, uint16_t offset) const {
        return static_cast<uint16_t>(Byte(segment, offset) |
                                     (Byte(segment, static_cast<uint16_t>(offset + 1)) << 8));
    }
    void SetWord(uint16_t segment, uint16_t offset, uint16_t v) {
        SetByte(segment, offset, static_cast<uint8_t>(v));
        SetByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
    }

    // The interrupt vector table at 0000:0000, four bytes a vector.
    FarPointer Vector(uint8_t number) const {
        const uint16_t at = static_cast<uint16_t>(number * 4);
        return FarPointer{Word(0, at), Word(0, static_cast<uint16_t>(at + 2))};
    }
    void SetVector(uint8_t number, FarPointer handler) {
        const uint16_t at = static_cast<uint16_t>(number * 4);
        SetWord(0, at, handler.offset);
        SetWord(0, static_cast<uint16_t>(at + 2), handler.segment);
    }

    // Sets the bytes from `linear` up to `end` (outside the mirrored area),
    // at once rather than byte by byte: the firmware fills 192 KB per machine.
    void Fill(uint32_t linear, uint32_t end, uint8_t v) {
        std::fill(bytes_.get() + Map(linear), bytes_.get() + Map(linear) + (end - linear), v);
    }

    // An MDA decodes only 12 address lines: its 4 KB show throughout
    // B0000h-B7FFFh.
    void MirrorMonochromeMemory(bool on) { mirrorMono_ = on; }

  private:
    uint32_t Map(uint32_t linear) const {
        linear &= Size - 1;
        if (mirrorMono_ && linear >= 0xB0000 && linear < 0xB8000)
            linear = 0xB0000 | (linear & 0xFFF);
        return linear;
    }

    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t[], Free> bytes_;
    bool mirrorMono_ = false;
};
