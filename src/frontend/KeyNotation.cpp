/*
 * Turns a written key sequence into keystrokes, reading from left to right. A '<' starts a named
 * key, printable ASCII stands for itself, and other characters are decoded from UTF-8 and looked
 * up in the PC character set. The first part that fits none of these ends the parse: its text goes
 * into error and the keys gathered so far are dropped.
 */
#include "frontend/KeyNotation.h"

#include <algorithm>
#include <cctype>

#include "emu/KeyCodes.h"
#include "frontend/Glyphs.h"

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Takes the name without its brackets, in upper or lower case. The table is tried first, then the
// function keys, then Ctrl and Alt.
std::optional<KeyStroke> NamedKey(const std::string& name) {
    const std::string n = Lower(name);
    struct Named {
        const char* name;
        KeyStroke key;
    };
    static const Named table[] = {
        {"enter", Keys::Enter},    {"esc", Keys::Esc},
        {"tab", Keys::Tab},        {"backspace", Keys::Backspace},
        {"up", Keys::Up},          {"down", Keys::Down},
        {"left", Keys::Left},      {"right", Keys::Right},
        {"home", Keys::Home},      {"end", Keys::End},
        {"pgup", Keys::PgUp},      {"pgdn", Keys::PgDn},
        {"ins", Keys::Ins},        {"del", Keys::Del},
        {"<", Keys::CharKey('<')},
    };
    for (const Named& entry : table)
        if (n == entry.name) return entry.key;
    // Checking for digits and at most three characters first keeps stoi from throwing. "f01" gives
    // F1, while "f13" matches nothing and ends as nullopt.
    if (n.size() >= 2 && n[0] == 'f' && std::all_of(n.begin() + 1, n.end(), ::isdigit) &&
        n.size() <= 3) {
        const int number = std::stoi(n.substr(1));
        if (number >= 1 && number <= 12) return Keys::F(number);
    }
    // Wants exactly one letter after the prefix: "ctrl+c" gives 'c', but "ctrl+1" and "ctrl+cc"
    // give 0.
    const auto letterAfter = [&](const std::string& prefix) -> char {
        if (n.size() == prefix.size() + 1 && n.compare(0, prefix.size(), prefix) == 0 &&
            std::isalpha(static_cast<unsigned char>(n.back())))
            return n.back();
        return 0;
    };
    if (const char c = letterAfter("ctrl+")) return Keys::Ctrl(c);
    if (const char c = letterAfter("alt+")) return Keys::Alt(c);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<KeyStroke>> ParseKeyNotation(const std::string& text,
                                                       std::string& error) {
    std::vector<KeyStroke> keys;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '<') {
            // "<<>" is the one name that holds a '<' or a '>'.
            const size_t close = text.compare(at, 3, "<<>") == 0 ? at + 2 : text.find('>', at + 1);
            // Without a closing bracket the whole rest of the text is reported.
            if (close == std::string::npos) {
                error = text.substr(at);
                return std::nullopt;
            }
            const auto key = NamedKey(text.substr(at + 1, close - at - 1));
            if (!key) {
                error = text.substr(at, close - at + 1);
                return std::nullopt;
            }
            keys.push_back(*key);
            at = close + 1;
            continue;
        }
        const uint8_t b = static_cast<uint8_t>(text[at]);
        if (b >= 0x20 && b < 0x7F) {
            keys.push_back(Keys::CharKey(static_cast<char>(b)));
            ++at;
            continue;
        }
        // The start is kept because NextUtf8 moves on, and the error has to show the full
        // sequence.
        const size_t from = at;
        const char32_t c = NextUtf8(text, at);
        const auto code = PcCodeOf(c);
        // The test below 80h refuses control bytes and 7Fh, even if the character set has a glyph
        // for them. U+FFFD marks bytes that are not valid UTF-8.
        if (b < 0x80 || !code || c == 0xFFFD) {
            error = text.substr(from, at - from);
            return std::nullopt;
        }
        keys.push_back(KeyStroke{*code, 0});
    }
    return keys;
}
