// The command tail of a helper program (its length at PSP:80h, the text from
// 81h), with blanks and the closing CR left out, as one 0-terminated word.
#pragma once

#include "pc/Machine.h"

template <unsigned Size>
uint8_t ReadCommandTail(Machine& pc, char (&word)[Size]) {
    const uint16_t psp = pc.ProgramSegment();
    const uint8_t length = pc.PeekByte(psp, 0x80);
    uint8_t n = 0;
    for (uint8_t i = 0; i < length && n + 1u < Size; ++i) {
        const char c = static_cast<char>(pc.PeekByte(psp, static_cast<uint16_t>(0x81 + i)));
        if (c != ' ' && c != '\r') word[n++] = c;
    }
    word[n] = 0;
    return n;
}
