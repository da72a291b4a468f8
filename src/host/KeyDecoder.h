// Terminal input bytes into PC keys (character code and scan code), for the
// xterm family and the Linux console alike.
#pragma once

#include <stddef.h>

#include <string_view>
#include <vector>

#include "emu/Keyboard.h"

struct KeyDecoding {
    std::vector<KeyStroke> keys;
    // Bytes taken; the rest is the start of a sequence still arriving.
    size_t used = 0;
};

// `settled` says that no byte followed within the escape timeout, so an ESC
// at the end is the Esc key itself, and a sequence cut short is taken as the
// keys it spells.
KeyDecoding DecodeKeys(std::string_view bytes, bool settled);

// The bytes of the first key in `bytes`; 0 while it is still arriving.
size_t FirstKeyLength(std::string_view bytes, bool settled);
