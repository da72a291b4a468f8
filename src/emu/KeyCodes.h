// Keys as the BIOS delivers them: a character code and a scan code (US
// layout). Extended keys carry character 0 and are told apart by the scan code.
#pragma once

#include <stdint.h>

struct KeyStroke {
    uint8_t ch;  // 0 for an extended key
    uint8_t scan;
};

constexpr bool operator==(KeyStroke a, KeyStroke b) {
    return a.ch == b.ch && a.scan == b.scan;
}

namespace Keys {

inline constexpr KeyStroke Enter{0x0D, 0x1C};
inline constexpr KeyStroke Esc{0x1B, 0x01};
inline constexpr KeyStroke Backspace{0x08, 0x0E};
inline constexpr KeyStroke Tab{0x09, 0x0F};
inline constexpr KeyStroke Space{0x20, 0x39};
inline constexpr KeyStroke Up{0, 0x48};
inline constexpr KeyStroke Down{0, 0x50};
inline constexpr KeyStroke Left{0, 0x4B};
inline constexpr KeyStroke Right{0, 0x4D};
inline constexpr KeyStroke Home{0, 0x47};
inline constexpr KeyStroke End{0, 0x4F};
inline constexpr KeyStroke PgUp{0, 0x49};
inline constexpr KeyStroke PgDn{0, 0x51};
inline constexpr KeyStroke Ins{0, 0x52};
inline constexpr KeyStroke Del{0, 0x53};

// Scan code of a letter key (either case); 0 for anything else.
constexpr uint8_t LetterScan(char letter) {
    constexpr uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (letter >= 'a' && letter <= 'z') return scans[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return scans[letter - 'A'];
    return 0;
}

// F1..F12; F11 and F12 came later than the rest and sit apart in the codes.
constexpr KeyStroke F(int n) {
    return KeyStroke{0, static_cast<uint8_t>(n <= 10 ? 0x3A + n : 0x85 + (n - 11))};
}

// Ctrl+A..Ctrl+Z: codes 1..26 on the letter's key. Ctrl+C is an ordinary byte 3.
constexpr KeyStroke Ctrl(char letter) {
    uint8_t upper = static_cast<uint8_t>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
    return KeyStroke{static_cast<uint8_t>(upper - 'A' + 1), LetterScan(letter)};
}

// Alt+A..Alt+Z: extended keys whose scan code is the letter's.
constexpr KeyStroke Alt(char letter) {
    return KeyStroke{0, LetterScan(letter)};
}

// The key that types `c` on a US keyboard (shifted or not). Control codes map
// to the keys that produce them; bytes of 128 and above (typed with Alt and
// the keypad) carry scan code 0.
constexpr KeyStroke CharKey(char c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b == 0x0D) return Enter;
    if (b == 0x1B) return Esc;
    if (b == 0x08) return Backspace;
    if (b == 0x09) return Tab;
    if (b >= 1 && b <= 26) return KeyStroke{b, LetterScan(static_cast<char>('A' + b - 1))};
    if (LetterScan(c)) return KeyStroke{b, LetterScan(c)};
    if (b >= '1' && b <= '9') return KeyStroke{b, static_cast<uint8_t>(0x02 + (b - '1'))};
    switch (c) {
        case '0':
        case ')':
            return KeyStroke{b, 0x0B};
        case '!':
            return KeyStroke{b, 0x02};
        case '@':
            return KeyStroke{b, 0x03};
        case '#':
            return KeyStroke{b, 0x04};
        case '$':
            return KeyStroke{b, 0x05};
        case '%':
            return KeyStroke{b, 0x06};
        case '^':
            return KeyStroke{b, 0x07};
        case '&':
            return KeyStroke{b, 0x08};
        case '*':
            return KeyStroke{b, 0x09};
        case '(':
            return KeyStroke{b, 0x0A};
        case '-':
        case '_':
            return KeyStroke{b, 0x0C};
        case '=':
        case '+':
            return KeyStroke{b, 0x0D};
        case '[':
        case '{':
            return KeyStroke{b, 0x1A};
        case ']':
        case '}':
            return KeyStroke{b, 0x1B};
        case ';':
        case ':':
            return KeyStroke{b, 0x27};
        case '\'':
        case '"':
            return KeyStroke{b, 0x28};
        case '`':
        case '~':
            return KeyStroke{b, 0x29};
        case '\\':
        case '|':
            return KeyStroke{b, 0x2B};
        case ',':
        case '<':
            return KeyStroke{b, 0x33};
        case '.':
        case '>':
            return KeyStroke{b, 0x34};
        case '/':
        case '?':
            return KeyStroke{b, 0x35};
        case ' ':
            return Space;
        default:
            return KeyStroke{b, 0};
    }
}

}  // namespace Keys

// The plain spelling used by tests.
constexpr KeyStroke CharKey(char c) {
    return Keys::CharKey(c);
}
