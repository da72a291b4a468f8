// Puts the user's terminal back as it was on every way out: a normal end, an
// error, a signal that ends the process, a crash. Everything reachable from a
// signal handler here is async-signal-safe.
#pragma once

#include <csignal>
#include <string>

namespace TerminalRestore {

// Remembers the terminal's modes as the user had them (call before anything
// changes them) and installs the signal handlers.
void Begin(int fd);
// The modes and the byte sequences of the running screen, for coming back
// after a suspension: `enter` switches to it, `leave` back to the shell's.
void SetRunning(const std::string& enter, const std::string& leave);
// The original modes, the shell's screen and a visible cursor, now.
void Restore();
// Stops handling signals (after the terminal is back).
void End();

// Set by the handlers; cleared by the reader.
extern volatile std::sig_atomic_t Resized;
extern volatile std::sig_atomic_t Resumed;

}  // namespace TerminalRestore
