/*
 * Turns the terminal's raw bytes into key strokes. DecodeKeys calls DecodeOne again and again,
 * each time on what is left, and DecodeOne chooses by the first byte between an escape sequence, a
 * UTF-8 character and a single byte. No state is kept between calls: bytes not counted in `used`
 * have to be passed in again, together with those that follow them.
 */
#include "host/KeyDecoder.h"

#include <optional>
#include <string>

#include "emu/KeyCodes.h"
#include "frontend/Glyphs.h"

namespace {

constexpr uint8_t EscByte = 0x1B;

// The keys of "ESC [ n ~", by n.
std::optional<KeyStroke> TildeKey(int n) {
    // The numbers skip 16 and 22, so the offset grows at each gap: 15 is F5, 17 is F6, 21 is F10
    // and 23 is F11.
    switch (n) {
        case 1:
        case 7:
            return Keys::Home;
        case 2:
            return Keys::Ins;
        case 3:
            return Keys::Del;
        case 4:
        case 8:
            return Keys::End;
        case 5:
            return Keys::PgUp;
        case 6:
            return Keys::PgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return Keys::F(n - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return Keys::F(n - 11);
        case 23:
        case 24:
            return Keys::F(n - 12);
        default:
            return std::nullopt;
    }
}

// The final letter of "ESC [ x", "ESC [ 1 ; m x" and "ESC O x".
std::optional<KeyStroke> LetterKey(char final) {
    switch (final) {
        case 'A':
            return Keys::Up;
        case 'B':
            return Keys::Down;
        case 'C':
            return Keys::Right;
        case 'D':
            return Keys::Left;
        case 'H':
            return Keys::Home;
        case 'F':
            return Keys::End;
        case 'P':
            return Keys::F(1);
        case 'Q':
            return Keys::F(2);
        case 'R':
            return Keys::F(3);
        case 'S':
            return Keys::F(4);
        case 'Z':
            return Keys::Tab;  // Shift+Tab
        default:
            return std::nullopt;
    }
}

// "ESC O x" in the keypad's application mode.
std::optional<KeyStroke> KeypadKey(char final) {
    if (final >= 'p' && final <= 'y') return Keys::CharKey(static_cast<char>('0' + (final - 'p')));
    switch (final) {
        case 'M':
            return Keys::Enter;
        case 'j':
            return Keys::CharKey('*');
        case 'k':
            return Keys::CharKey('+');
        case 'm':
            return Keys::CharKey('-');
        case 'n':
            return Keys::CharKey('.');
        case 'o':
            return Keys::CharKey('/');
        default:
            return LetterKey(final);
    }
}

std::optional<KeyStroke> ByteKey(uint8_t b) {
    switch (b) {
        case 0x7F:
            return Keys::Backspace;
        case 0x1C:
            return KeyStroke{0x1C, 0x2B};
        case 0x1D:
            return KeyStroke{0x1D, 0x1B};
        case 0x1E:
            return KeyStroke{0x1E, 0x07};
        case 0x1F:
            return KeyStroke{0x1F, 0x0C};
        case 0x00:
            return std::nullopt;
        default:
            return Keys::CharKey(static_cast<char>(b));
    }
}

// `length` and `key` count only when the state is Done. NotOne means that ESC is followed by
// something other than O or [, which DecodeOne reads as Alt and a letter, or as Esc alone.
struct Sequence {
    enum { Done, Incomplete, NotOne } state;
    size_t length = 0;
    std::optional<KeyStroke> key = std::nullopt;  // none: a sequence of no interest, dropped
};

// An escape sequence at the start of `s` (which begins with ESC).
Sequence ReadSequence(std::string_view s) {
    if (s.size() < 2) return {Sequence::Incomplete};
    const char second = s[1];
    if (second == 'O') {
        if (s.size() < 3) return {Sequence::Incomplete};
        return {Sequence::Done, 3, KeypadKey(s[2])};
    }
    if (second != '[') return {Sequence::NotOne};
    if (s.size() < 3) return {Sequence::Incomplete};
    // Tested before the general scan, which would take the second [ for the final letter and leave
    // the A to E behind it to be typed as a character.
    if (s[2] == '[') {  // the Linux console's F1..F5
        if (s.size() < 4) return {Sequence::Incomplete};
        std::optional<KeyStroke> key;
        if (s[3] >= 'A' && s[3] <= 'E') key = Keys::F(s[3] - 'A' + 1);
        return {Sequence::Done, 4, key};
    }
    size_t end = 2;
    // Skips the parameters up to the final byte. In "ESC [ 1 5 ~" `end` stops at 4, `first`
    // becomes 15, and the result is F5 with a length of 5.
    while (end < s.size() && static_cast<uint8_t>(s[end]) >= 0x20 &&
           static_cast<uint8_t>(s[end]) <= 0x3F)
        ++end;
    if (end == s.size()) return {Sequence::Incomplete};
    const char final = s[end];
    // Only the first parameter names the key; the modifiers after ';' are
    // dropped, since the PC codes of modified keys are not wanted here.
    int first = 0;
    // A number longer than any key's is no key (and must not overflow).
    for (size_t i = 2; i < end && s[i] >= '0' && s[i] <= '9'; ++i)
        first = first > 999 ? 1000 : first * 10 + (s[i] - '0');
    Sequence seq{Sequence::Done, end + 1, std::nullopt};
    if (final == '~')
        seq.key = TildeKey(first);
    else if (static_cast<uint8_t>(final) >= 0x40 && static_cast<uint8_t>(final) <= 0x7E)
        seq.key = LetterKey(final);
    return seq;
}

// A byte that cannot lead a longer character counts as 1, so DecodeOne does not wait for more
// after it.
size_t Utf8Length(uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Decodes the key at the start of `rest` into `keys`; gives the bytes used,
// 0 when the key is still arriving.
size_t DecodeOne(std::string_view rest, bool settled, std::vector<KeyStroke>& keys) {
    // `rest` must not be empty; both callers see to that.
    const uint8_t b = static_cast<uint8_t>(rest[0]);
    if (b == EscByte) {
        const Sequence seq = ReadSequence(rest);
        if (seq.state == Sequence::Done) {
            if (seq.key) keys.push_back(*seq.key);
            return seq.length;
        }
        // When settled, a sequence cut short falls through to the Alt and Esc cases below, and the
        // bytes after those are decoded in the next rounds.
        if (seq.state == Sequence::Incomplete && !settled) return 0;
        if (rest.size() >= 2 && Keys::LetterScan(rest[1])) {
            keys.push_back(Keys::Alt(rest[1]));
            return 2;
        }
        keys.push_back(Keys::Esc);
        return 1;
    }
    if (b >= 0x80) {
        const size_t length = Utf8Length(b);
        if (rest.size() < length && !settled) return 0;
        size_t next = 0;
        const std::string one(rest.substr(0, length));
        const char32_t c = NextUtf8(one, next);
        // U+FFFD, the replacement character, and characters without a PC code type nothing. The
        // others get scan code 0, as they come from no particular key.
        if (const auto code = PcCodeOf(c); code && c != 0xFFFD) keys.push_back({*code, 0});
        return next;
    }
    if (const auto key = ByteKey(b)) keys.push_back(*key);
    return 1;
}

}  // namespace

// `used` also moves past bytes that gave no key, such as a dropped sequence, so it may grow while
// `keys` stays empty.
KeyDecoding DecodeKeys(std::string_view bytes, bool settled) {
    KeyDecoding out;
    while (out.used < bytes.size()) {
        const size_t used = DecodeOne(bytes.substr(out.used), settled, out.keys);
        if (used == 0) break;
        out.used += used;
    }
    return out;
}

// Runs the same decoder and discards its keys, so both functions agree on where a key ends.
size_t FirstKeyLength(std::string_view bytes, bool settled) {
    std::vector<KeyStroke> keys;
    return bytes.empty() ? 0 : DecodeOne(bytes, settled, keys);
}
