/*
 * Hands out queued keys a byte at a time and asks the hooks for more when the queue is empty. Take
 * removes the front key, reports it and parks an extended key's scan code, which both read methods
 * deliver before they look at the queue.
 */
#include "emu/Keyboard.h"

#include <algorithm>

#include "emu/Hooks.h"

uint8_t Keyboard::Take(PcHooks& hooks) {
    // The buffer must not be empty here; the callers check that first.
    KeyStroke key = buffer_.front();
    buffer_.pop_front();
    if (key.ch == 0) {
        scanPending_ = true;
        pendingScan_ = key.scan;
        hooks.KeyTaken({0, key.scan});
    } else {
        hooks.KeyTaken({key.ch});
    }
    return key.ch;
}

ConsoleInput Keyboard::ReadNoWait(PcHooks& hooks) {
    if (scanPending_) {
        scanPending_ = false;
        return ConsoleInput{true, pendingScan_};
    }
    if (buffer_.empty()) hooks.KeyWanted(*this, false);
    if (buffer_.empty()) return ConsoleInput{false, 0};
    return ConsoleInput{true, Take(hooks)};
}

uint8_t Keyboard::ReadWait(PcHooks& hooks) {
    if (scanPending_) {
        scanPending_ = false;
        return pendingScan_;
    }
    while (buffer_.empty()) hooks.KeyWanted(*this, true);
    return Take(hooks);
}

bool Keyboard::CtrlCWaiting() const {
    return !scanPending_ && !buffer_.empty() && buffer_.front().ch == 3;
}

void Keyboard::ConsumeCtrlC(PcHooks& hooks) {
    if (CtrlCWaiting()) Take(hooks);
}

bool Keyboard::TakeBreak(PcHooks& hooks) {
    hooks.PollKeys(*this);
    if (scanPending_) return false;
    auto at = std::find_if(buffer_.begin(), buffer_.end(), [](KeyStroke k) { return k.ch == 3; });
    if (at == buffer_.end()) return false;
    // This puts the Ctrl+C at the front for Take, so the hooks hear of it but not of the dropped
    // keys.
    buffer_.erase(buffer_.begin(), at);
    Take(hooks);
    return true;
}
