// Puts the user's terminal back as it was on every way out: a normal end, an
// error, any signal whose default action ends the process, a crash (also by
// stack overflow: the handlers run on a stack of their own). Everything
// reachable from a signal handler here is async-signal-safe.
#pragma once

#include <csignal>
#include <string>

namespace TerminalRestore {

// Remembers the modes of the terminal on `fd` as the user had them (call
// before anything changes them) and installs the signal handlers; the screen
// is on `output`.
void Begin(int fd, int output);
// The modes and the byte sequences of the running screen, for coming back
// after a suspension: `enter` switches to it, `leave` back to the shell's.
void SetRunning(const std::string& enter, const std::string& leave);
// The original modes, the shell's screen and a visible cursor, now.
void Restore();
// The original modes back, and the signals no longer handled; for when the
// screen has been given back already.
void End();

// Set by the handlers; cleared by the reader.
extern volatile std::sig_atomic_t Resized;
extern volatile std::sig_atomic_t Resumed;
// Readable after a handler set one of the flags above, so that a reader
// blocked in poll() wakes; -1 before Begin.
int WakeFd();
// Empties the wake-up pipe.
void DrainWake();

}  // namespace TerminalRestore
