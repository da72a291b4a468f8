// Texts: byte strings of 0 to 255 bytes in the PC character set, held in a
// fixed buffer (the program uses no heap). A 0 byte is kept after the last
// character so a text can be handed to DOS as a name.
#pragma once

#include <stdint.h>

struct Text {
    uint8_t length = 0;
    char bytes[256] = {};

    Text() = default;
    Text(const char* s) { Assign(s); }  // NOLINT: texts are written as literals

    void Clear() {
        length = 0;
        bytes[0] = 0;
    }
    void Assign(const char* s) {
        Clear();
        Append(s);
    }
    // Bytes beyond 255 are dropped, as a fixed text cannot hold them.
    void Append(char c) {
        if (length == 255) return;
        bytes[length++] = c;
        bytes[length] = 0;
    }
    void Append(const char* s) {
        while (*s) Append(*s++);
    }
    void Append(const Text& t) {
        for (uint8_t i = 0; i < t.length; ++i) Append(t.bytes[i]);
    }
    uint8_t operator[](uint8_t i) const { return static_cast<uint8_t>(bytes[i]); }
    const char* Chars() const { return bytes; }
    bool Empty() const { return length == 0; }
    bool operator==(const char* s) const {
        uint8_t i = 0;
        for (; s[i]; ++i)
            if (i >= length || bytes[i] != s[i]) return false;
        return i == length;
    }
    bool operator==(const Text& t) const {
        if (t.length != length) return false;
        for (uint8_t i = 0; i < length; ++i)
            if (bytes[i] != t.bytes[i]) return false;
        return true;
    }
};

// The integer form written to files and shown in reports: a blank (or "-"),
// the decimal digits without leading zeros, one trailing blank.
void AppendNumber(Text& out, int32_t value);
