// The user's terminal as the PC's screen and keyboard: video memory drawn
// with ncurses on the alternate screen, input bytes decoded into PC keys,
// and the host key taken out of them.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/Keyboard.h"
#include "frontend/ScreenView.h"
#include "host/HostKey.h"

struct TerminalInput {
    std::vector<KeyStroke> keys;        // for the PC
    std::vector<HostCommand> commands;  // for vt3, from the host key
    bool Empty() const { return keys.empty() && commands.empty(); }
};

class Terminal {
  public:
    // Takes over the terminal on standard input and output; throws
    // std::runtime_error when there is none, or one that cannot place the
    // cursor.
    Terminal();
    ~Terminal();
    // The same refusals, with nothing changed: before anything is made.
    static void Check();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Draws what changed since the last call and shows it; false when
    // nothing had changed.
    bool Draw(const ScreenView& view);
    // Keys typed; waits up to `timeoutMs` for the first (-1: until one
    // comes), sleeping in poll() all the while.
    TerminalInput ReadKeys(int timeoutMs);
    void Bell();
    // Stops vt3 as SIGTSTP does, the terminal given back meanwhile.
    void Suspend();
    // Hands the terminal to another program for a while, and takes it back;
    // keys typed meanwhile are not kept. With `watch` (a program in a window
    // of its own) vt3 keeps reading the terminal, unechoed, for the host key.
    void Leave(bool watch = false);
    void Return();
    // While left with `watch`: whether the host key's Quit has been typed
    // since the last call; every other key is dropped.
    bool QuitTypedAway();

  private:
    void HandleEvents();
    void DrawAll();
    void TakeKeys(bool settled, TerminalInput& input);
    short PairOf(int foreground, int background) const;
    struct CellRun;  // what a blank takes over from the cell before it
    // The notice in place of the screen; whether it was drawn just now.
    bool ShowTooSmall(const ScreenView& view);
    void DrawCell(int row, int column, uint8_t ch, uint8_t attribute, CellRun& run) const;

    std::string titleOn_, titleOff_;  // the terminal's title set, and put back
    bool utf8_ = true;
    bool colour_ = false;
    int foregrounds_ = 8;  // colour pairs per background: 8, or 16 with bright colours
    bool bigEnough_ = true;
    int top_ = 0, left_ = 0;           // where the 80 x 25 screen starts in a larger terminal
    std::optional<ScreenView> shown_;  // what the terminal holds
    ScreenView wanted_;                // what it should hold
    bool haveWanted_ = false;
    bool awayPrefix_ = false;  // away, the last byte read was the host key's prefix
    std::string pending_;      // input bytes of a key still arriving
    std::chrono::steady_clock::time_point pendingSince_;
};
