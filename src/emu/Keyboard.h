// The keyboard buffer: (character, scan code) pairs, fed by a front end or a
// test, read through the DOS direct console services.
#pragma once

#include <stdint.h>

#include <deque>

#include "pc/Machine.h"

class PcHooks;

struct KeyStroke {
    uint8_t ch;    // 0 for an extended key
    uint8_t scan;
};

class Keyboard {
public:
    void Push(KeyStroke key) { buffer_.push_back(key); }
    bool Empty() const { return buffer_.empty(); }

private:
    std::deque<KeyStroke> buffer_;
};
